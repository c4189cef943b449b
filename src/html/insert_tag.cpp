#include "insert_tag.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"

namespace Module1 {

void InsertTag(frmParent &frame, QByteArray tagText, const QByteArray &separator)
{
    frmChild *window = frame.ActiveDocument();
    if (!window)
        return;
    TextEditor &Text1 = *window->Text1;
    const bool endTag = tagText.endsWith('/');
    if (endTag)
        tagText.chop(1);
    const qsizetype length = Text1.SelLength();
    const qsizetype start = Text1.SelStart();
    QByteArray text = '<' + tagText + '>' + separator + Text1.SelText() + separator;
    if (endTag)
        text += "</" + tagText + '>';
    Text1.SetSelText(text);
    Text1.SetSelStart(start + tagText.size() + separator.size() + 2);
    Text1.SetSelLength(length);
}

void InsertAttribute(frmParent &frame, const QByteArray &attribute)
{
    frmChild *window = frame.ActiveDocument();
    if (!window)
        return;
    TextEditor &Text1 = *window->Text1;
    Text1.BeginUndoAction(); // the blank in front and the attribute are one undo step
    if (Text1.SelStart() != 0 && Text1.CharAt(Text1.SelStart() - 1) != ' ')
        Text1.SetSelText(" ");
    const uchar next = Text1.CharAt(Text1.SelStart()); // 0 at the end of the text
    const bool blankAfter = next != ' ' && next != '>';
    Text1.SetSelText(blankAfter ? attribute + ' ' : attribute);
    // An attribute ending in "=" waits for its value: the caret goes back before the
    // blank that followed it. Without that blank it already stands after the attribute
    // (after the 0 of border=0, say).
    const qsizetype caret = Text1.SelStart();
    if (blankAfter && caret > 1 && Text1.CharAt(caret - 2) == '=')
        Text1.SetSelStart(caret - 1);
    Text1.EndUndoAction();
}

} // namespace Module1

namespace HtmlText {

QByteArray WithEndTags(frmParent &frame, const QByteArray &text)
{
    return frame.module().IncludeEndTags != 0 ? text : QByteArray();
}

QByteArray NoBreakSpace(const TextEditor &editor)
{
    return editor.encode(QString(QChar(0xA0)));
}

std::optional<QByteArray> BytesToInsert(frmParent &frame,
                                        const TextEditor &editor,
                                        const QString &text,
                                        const QString &what)
{
    bool ok = true;
    QByteArray bytes = editor.encode(text, &ok);
    if (ok)
        return bytes;
    frame.prompts().MsgBox(QStringLiteral("The %1 holds characters that this document's "
                                          "encoding (Windows-1252) cannot hold; nothing was "
                                          "inserted.")
                                   .arg(what),
                           Prompts::Exclamation);
    return std::nullopt;
}

} // namespace HtmlText
