/*
 * Builds the main window's toolbar and dispatches its clicks. Build adds the buttons in order
 * under string keys, with placeholders between groups, and draws each picture in code through
 * Pictures::drawn and lettered. ButtonClick compares the same keys to reach the document, editing,
 * font and window commands, so a key changed in Build must change there as well. LayoutChanged
 * ties the buttons that need a document to whether any document is open.
 */
#include "main_toolbar.h"

#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "editing/change_case.h"
#include "editing/clipboard_text.h"
#include "editing/edit_commands.h"
#include "editing/font_commands.h"
#include "editing/window_commands.h"
#include "frame/frmparent.h"
#include "platform/pictures.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"

#include <QPainterPath>

namespace MainToolbar {

namespace {

using Pictures::drawn;
using Pictures::lettered;

// Shapes sit on half coordinates so that a one-unit pen falls on whole pixels and draws sharp.
QIcon newPicture()
{
    return drawn([](QPainter &p) { Pictures::page(p, QRectF(3.5, 1.5, 9, 13)); });
}

// The same page as newPicture, with "<>" lettered across its lower part.
QIcon newHtmlPicture()
{
    return drawn([](QPainter &p) {
        Pictures::page(p, QRectF(3.5, 1.5, 9, 13));
        Pictures::letter(p,
                         QRectF(2, 5, 12, 9),
                         QStringLiteral("<>"),
                         {QColor(0x1a, 0x5f, 0xb4), true, false, false, 7});
    });
}

QIcon openPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x8a, 0x6d, 0x1e), 1));
        p.setBrush(QColor(0xe8, 0xc0, 0x4a));
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.setBrush(QColor(0xf6, 0xd8, 0x6b));
        QPainterPath lid;
        lid.moveTo(3.5, 7.5);
        lid.lineTo(15.5, 7.5);
        lid.lineTo(13.5, 13.5);
        lid.lineTo(1.5, 13.5);
        lid.closeSubpath();
        p.drawPath(lid);
    });
}

// The body first, then the white shutter and the grey label over it; drawn in the other order the
// body would hide them.
QIcon saveAsPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x1c, 0x2f, 0x6b), 1));
        p.setBrush(QColor(0x3a, 0x5f, 0xc8));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0xdd, 0xdd, 0xdd));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
    });
}

// Two crossing blades, then two rings as handles; NoBrush keeps the rings open whatever brush the
// painter holds.
QIcon cutPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1.3));
        p.drawLine(QPointF(4, 1.5), QPointF(10, 10));
        p.drawLine(QPointF(12, 1.5), QPointF(6, 10));
        p.setPen(QPen(QColor(0xc0, 0x1c, 0x28), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
    });
}

// The second page is drawn last so it lies over the first, tinted to tell the two apart.
QIcon copyPicture()
{
    return drawn([](QPainter &p) {
        Pictures::page(p, QRectF(1.5, 1.5, 8, 10));
        Pictures::page(p, QRectF(6.5, 4.5, 8, 10), QColor(0xe8, 0xf0, 0xff));
    });
}

// A board with a clip over its top edge and a page lying over its lower right.
QIcon pastePicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x5c, 0x3b, 0x12), 1));
        p.setBrush(QColor(0xb5, 0x83, 0x3a));
        p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(0x88, 0x88, 0x88));
        p.drawRect(QRectF(5.5, 1.5, 4, 3));
        Pictures::page(p, QRectF(7.5, 6.5, 7, 8));
    });
}

// Two panes stacked when horizontally is true, else side by side; the first ends at 7.5 and the
// second starts at 8.5, leaving a one-unit gap.
QIcon tilePicture(bool horizontally)
{
    return drawn([horizontally](QPainter &p) {
        p.setPen(QPen(QColor(0x33, 0x33, 0x66), 1));
        p.setBrush(QColor(0xd6, 0xe4, 0xff));
        if (horizontally) {
            p.drawRect(QRectF(1.5, 1.5, 13, 6));
            p.drawRect(QRectF(1.5, 8.5, 13, 6));
        } else {
            p.drawRect(QRectF(1.5, 1.5, 6, 13));
            p.drawRect(QRectF(8.5, 1.5, 6, 13));
        }
    });
}

} // namespace

// Buttons appear in the order added. Each placeholder's key is its position counting from one: p5
// follows the four file buttons, p9 the three clipboard buttons.
void Build(Toolbar &toolbar)
{
    // Shared by the three case buttons, so their letters match in every setting.
    const Pictures::Lettering caseLetters{QColor(0x26, 0x26, 0x26), true, false, false, 9};
    toolbar.AddButton(QStringLiteral("new"), QStringLiteral("New File (Ctrl+N)"), newPicture());
    toolbar.AddButton(QStringLiteral("newHtml"), QStringLiteral("New Html"), newHtmlPicture());
    toolbar.AddButton(QStringLiteral("open"), QStringLiteral("Open File (Ctrl+O)"), openPicture());
    toolbar.AddButton(QStringLiteral("SaveAs"), QStringLiteral("Save As"), saveAsPicture());
    toolbar.AddPlaceholder(QStringLiteral("p5"));
    toolbar.AddButton(QStringLiteral("Cut"), QStringLiteral("Cut (Ctrl+X)"), cutPicture());
    toolbar.AddButton(QStringLiteral("Copy"), QStringLiteral("Copy (Ctrl+C)"), copyPicture());
    toolbar.AddButton(QStringLiteral("Paste"), QStringLiteral("Paste (Ctrl+V)"), pastePicture());
    toolbar.AddPlaceholder(QStringLiteral("p9"));
    toolbar.AddButton(QStringLiteral("Upper"),
                      QStringLiteral("Upper Case (Shift+Ctrl+U)"),
                      lettered(QStringLiteral("AB"), caseLetters));
    toolbar.AddButton(QStringLiteral("Lower"),
                      QStringLiteral("Lower Case (Shift+Ctrl+L)"),
                      lettered(QStringLiteral("ab"), caseLetters));
    toolbar.AddButton(QStringLiteral("Proper"),
                      QStringLiteral("Proper Case (Shift+Ctrl+P)"),
                      lettered(QStringLiteral("Ab"), caseLetters));
    toolbar.AddPlaceholder(QStringLiteral("p13"));
    // The same fields as caseLetters, with 14 in place of 9 and a named font.
    toolbar.AddButton(QStringLiteral("Font"),
                      QStringLiteral("ANSI<->ASCII (DOS) font"),
                      lettered(QStringLiteral("A"),
                               {QColor(0x8f, 0x1f, 0x8f),
                                true,
                                false,
                                false,
                                14,
                                QStringLiteral("DejaVu Serif")}));
    toolbar.AddPlaceholder(QStringLiteral("p15"));
    toolbar.AddButton(
            QStringLiteral("TileH"), QStringLiteral("Tile Horizontally"), tilePicture(true));
    toolbar.AddButton(
            QStringLiteral("TileV"), QStringLiteral("Tile Vertically"), tilePicture(false));
}

// Keys are compared exactly, case included; an unknown key does nothing.
void ButtonClick(frmParent &frame, const QString &key)
{
    if (key == QLatin1String("new")) {
        Module1::NewDocument(frame);
        return;
    }
    if (key == QLatin1String("newHtml")) {
        Module1::NewHtmlDocument(frame);
        return;
    }
    if (key == QLatin1String("open")) {
        DocumentFiles::OpenChosenFiles(frame);
        return;
    }
    // The other buttons show only while a document is open.
    frmChild *active = frame.ActiveDocument();
    if (!active)
        return;
    TextEditor &text = *active->Text1;
    // Unlike the Edit menu's, the toolbar's Cut and Copy do not empty the clipboard first.
    if (key == QLatin1String("SaveAs")) {
        // SaveDocumentAs takes the document's index in Docs, narrowed to 16 bits.
        Module1::SaveDocumentAs(frame, std::int16_t(frame.module().Docs.IndexOf(active)));
    } else if (key == QLatin1String("Cut")) {
        ClipboardText::PutSelection(text);
        // The selection is on the clipboard before it leaves the editor.
        text.SetSelText({});
    } else if (key == QLatin1String("Copy")) {
        ClipboardText::PutSelection(text);
    } else if (key == QLatin1String("Paste")) {
        // Through EditCommands, so the encoding check and its message apply to the toolbar's Paste
        // too.
        EditCommands::Paste(*active);
    } else if (key == QLatin1String("Upper")) {
        // 1, 2 and 3 are CaseConversion's Upper, Lower and Proper.
        Module1::ChangeCase(frame, 1);
    } else if (key == QLatin1String("Lower")) {
        Module1::ChangeCase(frame, 2);
    } else if (key == QLatin1String("Proper")) {
        Module1::ChangeCase(frame, 3);
    } else if (key == QLatin1String("Font")) {
        FontCommands::ToggleDosFont(frame);
    } else if (key == QLatin1String("TileH")) {
        WindowCommands::Arrange(frame, WindowCommands::TileHorizontally);
    } else if (key == QLatin1String("TileV")) {
        WindowCommands::Arrange(frame, WindowCommands::TileVertically);
    }
}

// Passes -1 while any document is open and 0 when none is; ShowDocButtons decides what each value
// shows.
void LayoutChanged(frmParent &frame)
{
    // A button off the toolbar is passed over as documents open and close, so one put back
    // keeps whatever it showed when it was taken off.
    Module1::ShowDocButtons(frame, frame.module().Docs.Count() > 0 ? -1 : 0);
}

} // namespace MainToolbar
