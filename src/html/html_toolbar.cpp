/*
 * Builds the HTML toolbar's buttons, each with a key, a tooltip and a small drawn or lettered
 * icon, and turns a click on one of them, found by its key string, into an edit of the active
 * document. Build only registers keys and pictures, in toolbar order. ButtonClick reads the
 * selection once and then takes one of three paths: it hands the simple wrapping buttons to
 * Module1::InsertTag, it opens the heading or tag-name prompt, or it builds a replacement string
 * plus a caret offset itself. Lists and tables go through ListTableBuilders, and optional end tags
 * come from HtmlText::WithEndTags, which reads the frame's setting at the time of the click.
 */
#include "html_toolbar.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "frmheading.h"
#include "insert_tag.h"
#include "list_table_builders.h"
#include "platform/pictures.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "platform/wait_cursor.h"

namespace HtmlToolbar {

namespace {

using Pictures::drawn;
using Pictures::lettered;
using Pictures::Lettering;

// Used by Ahref and by every lettering made through tagLetters, so those tag buttons share one
// ink.
const QColor kTagInk(0x1a, 0x5f, 0xb4);
// Shared by the TR and TD icons, so their marked cells look the same.
const QColor kCellFill(0xff, 0xd8, 0x7a);

QIcon imagePicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
        p.setBrush(QColor(0xcf, 0xe8, 0xff));
        // The half-pixel offsets put the 1-pixel outline on pixel centres, so each edge is not
        // smeared over two rows.
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x8b, 0x57));
        const QPointF hill[] = {{2, 13}, {7, 6}, {10, 10}, {12, 8}, {14, 13}};
        p.drawPolygon(hill, 5);
        p.setBrush(QColor(0xf5, 0xc2, 0x11));
        p.drawEllipse(QPointF(11, 5.5), 1.5, 1.5);
    });
}

QIcon rulePicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
    });
}

QIcon centerPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.4));
        // Each line is centred on x = 8: the 8-wide line runs from 4 to 12. The lines sit 3.3
        // apart, at y 3, 6.3, 9.6 and 12.9.
        const double widths[] = {12, 8, 12, 6};
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8 - widths[i] / 2, 3 + i * 3.3),
                       QPointF(8 + widths[i] / 2, 3 + i * 3.3));
    });
}

QIcon listPicture(bool numbered)
{
    return drawn([numbered](QPainter &p) {
        Pictures::lines(p, 3, 6, 3.5, 15, 4.5);
        if (numbered) {
            // The digits step 4.5 down, the same spacing as the bullets at y 3.5, 8 and 12.5 in
            // the other branch.
            for (int i = 0; i < 3; ++i)
                Pictures::letter(p,
                                 QRectF(0, i * 4.5, 5, 7),
                                 QString::number(i + 1),
                                 {QColor(0xc0, 0x1c, 0x28), true, false, false, 6});
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xc0, 0x1c, 0x28));
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QPointF(2.5, 3.5 + i * 4.5), 1.5, 1.5);
        }
    });
}

QIcon itemPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc0, 0x1c, 0x28));
        p.drawEllipse(QPointF(3, 8), 2, 2);
        Pictures::lines(p, 1, 7, 8, 15, 0);
    });
}

// Table passes -1 for both indices, TH passes row 0 with column -1, TR passes row 1 with -1, and
// TD passes row 1, column 1. The four icons differ only in these indices and the fill.
QIcon tablePicture(int highlightRow, int highlightColumn, const QColor &fill)
{
    return drawn(
            [=](QPainter &p) { Pictures::grid(p, 3, 3, fill, highlightRow, highlightColumn); });
}

// Only the pixel size varies between its callers: Empty uses 10, Aname 12, H and P 13, BR 14.
Lettering tagLetters(int pixelSize = 10)
{
    return {kTagInk, true, false, false, pixelSize};
}

} // namespace

// The keys given here are the strings ButtonClick compares against, so renaming one needs the same
// change there.
void Build(Toolbar &toolbar)
{
    toolbar.AddButton(
            QStringLiteral("Comment"),
            QStringLiteral("<!--# --> (remove # for comment)"),
            lettered(QStringLiteral("<!"), {QColor(0x3d, 0x8b, 0x3d), true, false, false, 10}));
    toolbar.AddButton(QStringLiteral("Ahref"),
                      QStringLiteral("<A href=\"\"> (Ctrl+L)"),
                      lettered(QStringLiteral("a"), {kTagInk, true, false, true, 13}));
    toolbar.AddButton(QStringLiteral("Aname"),
                      QStringLiteral("<A name=\"\">"),
                      lettered(QStringLiteral("#"), tagLetters(12)));
    toolbar.AddButton(QStringLiteral("IMG"), QStringLiteral("<IMG src=>"), imagePicture());
    toolbar.AddSeparator();
    toolbar.AddButton(QStringLiteral("H"),
                      QStringLiteral("<H1..6>"),
                      lettered(QStringLiteral("H"), tagLetters(13)));
    toolbar.AddButton(
            QStringLiteral("Font"),
            QStringLiteral("<FONT color=> or <FONT size=> with Ctrl"),
            lettered(QStringLiteral("F"), {QColor(0xd0, 0x40, 0x10), true, true, false, 13}));
    toolbar.AddButton(QStringLiteral("B"),
                      QStringLiteral("<B> (Ctrl+B)"),
                      lettered(QStringLiteral("B"), {Qt::black, true, false, false, 13}));
    toolbar.AddButton(
            QStringLiteral("I"),
            QStringLiteral("<I> (Ctrl+I)"),
            lettered(QStringLiteral("I"),
                     {Qt::black, false, true, false, 13, QStringLiteral("DejaVu Serif")}));
    toolbar.AddButton(QStringLiteral("U"),
                      QStringLiteral("<U> (Ctrl+U)"),
                      lettered(QStringLiteral("U"), {Qt::black, false, false, true, 13}));
    toolbar.AddButton(
            QStringLiteral("Center"), QStringLiteral("<CENTER> (Ctrl+E)"), centerPicture());
    toolbar.AddSeparator();
    toolbar.AddButton(QStringLiteral("HR"), QStringLiteral("<HR>"), rulePicture());
    toolbar.AddButton(QStringLiteral("P"),
                      QStringLiteral("<P> (Alt+Enter)"),
                      lettered(QStringLiteral("¶"), tagLetters(13)));
    toolbar.AddButton(QStringLiteral("BR"),
                      QStringLiteral("<BR> (Shift+Enter)"),
                      lettered(QStringLiteral("↵"), tagLetters(14)));
    toolbar.AddSeparator();
    toolbar.AddButton(QStringLiteral("UL"), QStringLiteral("<UL>"), listPicture(false));
    toolbar.AddButton(
            QStringLiteral("LI"), QStringLiteral("<LI> (Ctrl+period/del)"), itemPicture());
    toolbar.AddButton(QStringLiteral("OL"), QStringLiteral("<OL>"), listPicture(true));
    toolbar.AddSeparator();
    toolbar.AddButton(QStringLiteral("Table"),
                      QStringLiteral("<TABLE>"),
                      tablePicture(-1, -1, QColor(0xf4, 0xf4, 0xf4)));
    toolbar.AddButton(QStringLiteral("TH"),
                      QStringLiteral("<TH>"),
                      tablePicture(0, -1, QColor(0x8a, 0xa8, 0xd8)));
    toolbar.AddButton(
            QStringLiteral("TR"), QStringLiteral("<TR><TD>"), tablePicture(1, -1, kCellFill));
    toolbar.AddButton(QStringLiteral("TD"), QStringLiteral("<TD>"), tablePicture(1, 1, kCellFill));
    toolbar.AddSeparator();
    toolbar.AddButton(
            QStringLiteral("Script"),
            QStringLiteral("<SCRIPT>"),
            lettered(QStringLiteral("{}"), {QColor(0x80, 0x30, 0xa0), true, false, false, 11}));
    toolbar.AddButton(QStringLiteral("Empty"),
                      QStringLiteral("Other tag: < ... ></ ... >"),
                      lettered(QStringLiteral("<>"), tagLetters(10)));
}

// Without an active document nothing happens.
void ButtonClick(frmParent &frame, const QString &key, bool ctrl, bool shift)
{
    frmChild *window = frame.ActiveDocument();
    if (!window)
        return;
    TextEditor &Text1 = *window->Text1;
    // Reading and writing a large selection takes a while: the hourglass shows for both,
    // but not over the prompts some buttons show in between.
    const QByteArray s = [&Text1] {
        WaitCursor hourglass;
        return Text1.SelText();
    }();
    const QByteArray crlf = "\r\n";
    // WithEndTags is called at each use, so it gives "</TR>" or nothing depending on the setting
    // at that moment.
    const auto endTag = [&frame](const char *tag) { return HtmlText::WithEndTags(frame, tag); };
    const QByteArray nbsp = HtmlText::NoBreakSpace(Text1);
    // These are lambdas so the slow builders run only in the branches that use them, never for the
    // Ctrl variants.
    const auto list = [&] { return ListTableBuilders::BuildListItems(frame, s); };
    // Shift at the click or Alt after the build fills the empty cells.
    const auto fill = [shift] { return shift || ListTableBuilders::AltKeyDown(); };
    const auto rows = [&] {
        // Each line becomes a <TR> row; TD below passes empty row bounds, so there each line only
        // starts a new cell.
        return ListTableBuilders::BuildTableCells(frame, s, "<TR>", endTag("</TR>"), nbsp, fill);
    };

    // Buttons that wrap the selection by InsertTag, and the two prompts, end here.
    const std::pair<const char *, const char *> wrapping[]
            = {{"B", "B/"}, {"I", "I/"}, {"U", "U/"}, {"Center", "CENTER/"}};
    // A tag ending in "/" makes InsertTag write the end tag as well and select the old text again,
    // so s is not used here.
    for (const auto &[button, tag] : wrapping) {
        if (key == QLatin1String(button)) {
            Module1::InsertTag(frame, tag, {});
            return;
        }
    }
    if (key == QLatin1String("H")) {
        // exec blocks until the prompt closes; WA_DeleteOnClose makes Qt delete it then, so there
        // is no delete here.
        auto *prompt = new frmHeading(frame);
        prompt->setAttribute(Qt::WA_DeleteOnClose);
        prompt->exec();
        return;
    }
    if (key == QLatin1String("Empty")) {
        // The answer is upper-cased to match the other buttons' tags; an empty answer writes
        // nothing.
        const QString answer = frame.prompts().InputBox(QStringLiteral("Tag name?")).toUpper();
        Text1.SetFocus();
        if (answer.isEmpty())
            return;
        // A nullopt means BytesToInsert has already shown its message.
        const std::optional<QByteArray> name
                = HtmlText::BytesToInsert(frame, Text1, answer, QStringLiteral("tag name"));
        if (name)
            Module1::InsertTag(frame, *name + '/', {});
        return;
    }

    // The others give a replacement and how far after the selection's start the caret goes.
    QByteArray replacement;
    // An offset of 0 (HR, P, BR) leaves the caret wherever the write put it.
    qsizetype offset = 0;
    if (key == QLatin1String("Comment")) {
        // The offset is the byte length of the text written before the selection's copy or the
        // empty value. "<!-- " is 5, so the caret lands at the copied text. "<A href=" is 8, so it
        // stands just after "=".
        replacement = "<!-- " + s + " -->", offset = 5;
    } else if (key == QLatin1String("Ahref")) {
        replacement = "<A href=>" + s + "</A>", offset = 8;
    } else if (key == QLatin1String("Aname")) {
        replacement = "<A name=>" + s + "</A>", offset = 8;
    } else if (key == QLatin1String("IMG")) {
        replacement = "<IMG src=" + s + ">", offset = 9;
    } else if (key == QLatin1String("Font")) {
        replacement = ctrl ? "<FONT size=>" + s + "</FONT>" : "<FONT color=>" + s + "</FONT>";
        // "<FONT size=" is 11 bytes and "<FONT color=" is 12, so either way the caret follows the
        // "=".
        offset = ctrl ? 11 : 12;
    } else if (key == QLatin1String("HR") || key == QLatin1String("P")
               || key == QLatin1String("BR")) {
        // The selection is dropped and only the tag, built from the key's bytes, is written.
        replacement = '<' + key.toLatin1() + '>';
    } else if (key == QLatin1String("UL") || key == QLatin1String("OL")) {
        const QByteArray tag = key.toLatin1();
        replacement = '<' + tag + '>' + crlf + (ctrl ? s : list()) + crlf + "</" + tag + '>';
        // "<UL>" plus CR LF is 6 bytes, which puts the caret at the start of the text with Ctrl.
        // The built list starts with "<LI>", 4 bytes more, giving 10 and a caret inside the first
        // item.
        offset = ctrl ? 6 : 10;
    } else if (key == QLatin1String("LI")) {
        replacement = ctrl ? "<LI>" + s + endTag("</LI>") : list();
        offset = 4;
    } else if (key == QLatin1String("Table")) {
        replacement = "<TABLE>" + crlf + (ctrl ? s : rows()) + crlf + "</TABLE>";
        // "<TABLE>" plus CR LF is 9 bytes. The built rows add "<TR><TD>", 8 more, giving 17,
        // inside the first cell.
        offset = ctrl ? 9 : 17;
    } else if (key == QLatin1String("TH")) {
        replacement = "<TH>" + s + endTag("</TH>"), offset = 4;
    } else if (key == QLatin1String("TR")) {
        // Both forms start with "<TR><TD>", so 8 puts the caret in the first cell.
        replacement = ctrl ? "<TR><TD>" + s + endTag("</TD></TR>") : rows();
        offset = 8;
    } else if (key == QLatin1String("TD")) {
        replacement = ctrl ? "<TD>" + s + endTag("</TD>")
                           : ListTableBuilders::BuildTableCells(frame, s, {}, {}, nbsp, fill);
        offset = 4;
    } else if (key == QLatin1String("Script")) {
        replacement = "<SCRIPT type=text/javascript><!--" + crlf + s + crlf + "//--></SCRIPT>";
        // 35 is the 33 bytes up to "<!--" plus CR LF, so the caret lands at the start of the
        // script text.
        offset = 35;
    } else {
        // An unknown key does nothing.
        return;
    }
    // Taken before the write, while SelStart is still the start of the selection the replacement
    // goes in.
    const qsizetype target = Text1.SelStart() + offset;
    if (!replacement.isEmpty()) {
        // The hourglass covers only the write, not any prompt shown earlier.
        WaitCursor hourglass;
        Text1.SetSelText(replacement);
    }
    if (offset != 0)
        Text1.SetSelStart(target);
}

} // namespace HtmlToolbar
