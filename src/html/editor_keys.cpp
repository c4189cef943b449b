#include "editor_keys.h"

#include "documents/busy.h"
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "editing/change_case.h"
#include "editing/edit_commands.h"
#include "editing/paragraph_wrap.h"
#include "frame/frmparent.h"
#include "html/tag_lists.h"
#include "insert_tag.h"
#include "platform/encoding.h"
#include "platform/text_editor.h"
#include "search/search_commands.h"

#include <QAction>
#include <QMdiArea>

namespace EditorKeys {

namespace {

// The combination number: key code + 1000 x modifier mask.
constexpr int combination(int modifiers, int keyCode)
{
    return keyCode + 1000 * modifiers;
}
constexpr int Shift = 1, Ctrl = 2, Alt = 4;

// Replaces the selection by before + selection + after; the caret ends after them.
void surround(TextEditor &Text1, const QByteArray &before, const QByteArray &after)
{
    Text1.SetSelText(before + Text1.SelText() + after);
}

bool isLineEnd(uchar c)
{
    return c == '\r' || c == '\n';
}

// Alt+Enter: "<P>" alone on its line, the caret at the start of the next line. A CR LF, a
// bare LF and a lone CR all end a line; the line breaks added are CR LF. At the very start
// of the text the first character decides, as the caret has nothing before it.
void paragraphTag(TextEditor &Text1)
{
    Text1.BeginUndoAction(); // one undo step for both edits
    const qsizetype start = Text1.SelStart();
    const bool atLineStart = isLineEnd(Text1.CharAt(start == 0 ? 0 : start - 1));
    Text1.SetSelText(atLineStart ? QByteArray("<P>") : QByteArray("\r\n<P>"));
    const qsizetype caret = Text1.SelStart();
    if (Text1.CharAt(caret) == '\r' && Text1.CharAt(caret + 1) == '\n')
        Text1.SetSelStart(caret + 2);
    else if (isLineEnd(Text1.CharAt(caret)))
        Text1.SetSelStart(caret + 1);
    else
        Text1.SetSelText("\r\n");
    Text1.EndUndoAction();
}

void previousTagBoundary(frmChild &window)
{
    frmParent &frame = window.Frame();
    TextEditor &Text1 = *window.Text1;
    // A boundary counts only before the caret: no need to copy the text after it.
    const QByteArray text = Text1.TextRange(0, Text1.SelStart() + 1);
    Module1::SetBusy(frame, -1);
    qsizetype found = 0, last = 0; // 1-based, 0 for none
    do {
        frame.busy().LetEventsThrough();
        if (frame.busy().CancelRequested)
            break;
        last = found;
        found = text.indexOf("><", found) + 1;
    } while (found != 0 && found < Text1.SelStart());
    Module1::SetBusy(frame, 0);
    if (last == 0)
        return;
    if (Text1.Find("><", last - 1) >= 0)
        Text1.SetSelStart(Text1.SelStart() + 1);
}

void nextTagBoundary(TextEditor &Text1)
{
    if (Text1.Find("><", Text1.SelStart()) >= 0)
        Text1.SetSelStart(Text1.SelStart() + 1);
}

// Insert: asks before the control switches to overtype; switching back asks nothing.
bool overtypePrompt(frmChild &window)
{
    bool &overtype = window.Overtype;
    if (overtype) {
        overtype = false;
        return true;
    }
    overtype = window.Frame().prompts().MsgBox(QStringLiteral("Switch to overtype mode?"),
                                               Prompts::OKCancel)
               == Prompts::OK;
    window.Text1->SetFocus();
    return overtype;
}

// The code of the character after the caret: its Windows-1252 code, whatever the
// document's encoding, so that the same character reads alike in both. A UTF-8 character
// that code page lacks reads as its code point ("U+4E2D"); a byte that begins no UTF-8
// character reads as its value.
QString characterCodeAt(const TextEditor &Text1, qsizetype p)
{
    const uchar byte = Text1.CharAt(p);
    if (Text1.Encoding() != TextEncoding::Utf8 || byte < 0x80)
        return QString::number(byte);
    const QByteArray bytes = Text1.TextRange(p, std::min(p + 4, Text1.Length()));
    char32_t c = 0;
    if (Encoding::decodeUtf8(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), &c)
        == 0)
        return QString::number(byte);
    const int code = Encoding::unicodeToWindows1252(c);
    if (code >= 0)
        return QString::number(code);
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

void characterCode(frmChild &window)
{
    const TextEditor &Text1 = *window.Text1;
    const qsizetype p = Text1.SelStart();
    window.menus->mnuChar->setText(p >= Text1.Length()
                                           ? QStringLiteral("EOF")
                                           : QStringLiteral("Char ") + characterCodeAt(Text1, p));
}

// F6: this window goes behind the other document windows.
void sendBehind(frmChild &window)
{
    QMdiArea *area = window.Frame().mdiArea();
    if (area->subWindowList().size() > 1)
        area->activateNextSubWindow();
    window.lower();
}

} // namespace

void KeyDown(frmChild &window, int &keyCode, int shift)
{
    frmParent &frame = window.Frame();
    TextEditor &Text1 = *window.Text1;
    const qsizetype start = Text1.SelStart();
    bool swallow = true;
    switch (combination(shift, keyCode)) {
    case 45:
        swallow = !overtypePrompt(window);
        break;
    case 46:
        EditCommands::Delete(window);
        break;
    case combination(Shift, 45): // Paste and Cut keys of a plain edit control
        EditCommands::Paste(window);
        break;
    case combination(Shift, 46):
        EditCommands::Cut(window);
        break;
    case 113:
        characterCode(window);
        swallow = false;
        break;
    case 117:
    case combination(Ctrl, 117):
        sendBehind(window);
        swallow = false;
        break;
    case combination(Shift, 13):
        Text1.SetSelText("<BR>\r\n");
        break;
    case combination(Ctrl, 13):
        Text1.SetSelText("<BR>");
        break;
    case combination(Ctrl, 32):
        Text1.SetSelText("&nbsp;");
        break;
    case combination(Ctrl, 'A'):
        EditCommands::SelectAll(window);
        break;
    case combination(Ctrl, 'B'):
        Module1::InsertTag(frame, "B/", {});
        swallow = false;
        break;
    case combination(Ctrl, 'C'):
        EditCommands::Copy(window);
        break;
    case combination(Ctrl, 'E'):
        Module1::InsertTag(frame, "CENTER/", {});
        break;
    case combination(Ctrl, 'I'):
        Module1::InsertTag(frame, "I/", {});
        break;
    case combination(Ctrl, 'L'):
        surround(Text1, "<A href=>", "</A>");
        Text1.SetSelStart(start + 8);
        swallow = false;
        break;
    case combination(Ctrl, 'U'):
        Module1::InsertTag(frame, "U/", {});
        swallow = false;
        break;
    case combination(Ctrl, 'V'):
        EditCommands::Paste(window);
        break;
    case combination(Ctrl, 'W'):
        Text1.SetSelText("Response.Write");
        swallow = false;
        break;
    case combination(Ctrl, 'X'):
        EditCommands::Cut(window);
        break;
    case combination(Ctrl, 'Z'):
        EditCommands::Undo(window);
        break;
    case combination(Ctrl, 97):
    case combination(Ctrl, 98):
    case combination(Ctrl, 99):
    case combination(Ctrl, 100):
    case combination(Ctrl, 101):
    case combination(Ctrl, 102):
        Module1::InsertTag(frame, "H" + QByteArray::number(keyCode - 96) + "/", {});
        break;
    case combination(Ctrl, 110):
        surround(Text1, "<LI>", HtmlText::WithEndTags(frame, "</LI>"));
        Text1.SetSelStart(start + 4);
        swallow = false;
        break;
    case combination(Ctrl, 187):
        surround(Text1, "<%=", "%>");
        Text1.SetSelStart(Text1.SelStart() - 2);
        break;
    case combination(Ctrl, 192):
        surround(Text1, "<%", "%>");
        Text1.SetSelStart(Text1.SelStart() - 2);
        swallow = false;
        break;
    case combination(Ctrl | Shift, 32):
        Text1.SetSelText(HtmlText::NoBreakSpace(Text1));
        swallow = false;
        break;
    case combination(Ctrl | Shift, 'C'):
        Module1::InsertAttribute(frame, "class=");
        swallow = false;
        break;
    case combination(Ctrl | Shift, 'L'):
        Module1::ChangeCase(frame, 2);
        break;
    case combination(Ctrl | Shift, 'P'):
        Module1::ChangeCase(frame, 3);
        swallow = false;
        break;
    case combination(Ctrl | Shift, 'S'):
        Module1::InsertAttribute(frame, "style=");
        swallow = false;
        break;
    case combination(Ctrl | Shift, 'U'):
        Module1::ChangeCase(frame, 1);
        swallow = false;
        break;
    case combination(Alt, 13):
        paragraphTag(Text1);
        break;
    case combination(Ctrl, 54):
        ParagraphWrap::Wrap(window);
        break;
    case combination(Ctrl, 45):
        TagLists::ShowPicker(frame, QStringLiteral("att"));
        break;
    case combination(Alt, 45):
        TagLists::ShowPicker(frame, QStringLiteral("tag"));
        break;
    case combination(Ctrl, 114):
        SearchCommands::FindNextWithOptions(window, true);
        break;
    case combination(Alt, 114):
        SearchCommands::FindNextWithOptions(window, false);
        break;
    case combination(Alt, 37):
        previousTagBoundary(window);
        swallow = false;
        break;
    case combination(Alt, 39):
        nextTagBoundary(Text1);
        swallow = false;
        break;
    default:
        swallow = false;
        break;
    }
    if (swallow)
        keyCode = 0;
}

} // namespace EditorKeys
