#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class TextEditor;
class frmParent;

namespace Module1 {

// Wraps the selection of the active document in "<tag text>" + separator and, when the
// tag text ends with "/", separator + "</tag text>" (the "/" itself is not written).
// The text that was selected is selected again in its new place.
void InsertTag(frmParent &frame, QByteArray tagText, const QByteArray &separator);

// Replaces the selection by the attribute with the blanks it needs: one in front unless
// a blank or the start of the text is there, one after unless a blank or ">" follows. An
// attribute ending in "=" leaves the caret after the "=", ready for the value.
void InsertAttribute(frmParent &frame, const QByteArray &attribute);

} // namespace Module1

namespace HtmlText {

// An end tag (or any text) that is written only while "Include Optional End Tags" is on.
QByteArray WithEndTags(frmParent &frame, const QByteArray &text);

// The no-break space, U+00A0, in the document's encoding.
QByteArray NoBreakSpace(const TextEditor &editor);
// Text the user gave (a tag name, a list item) as the document's bytes for writing into
// it. When the document's encoding (Windows-1252) cannot hold a character of it, a
// message says so, naming it as `what`, and nothing is given: the document never gets a
// '?' in place of what it cannot hold.
std::optional<QByteArray> BytesToInsert(frmParent &frame,
                                        const TextEditor &editor,
                                        const QString &text,
                                        const QString &what);

} // namespace HtmlText
