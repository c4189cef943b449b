#pragma once

#include <QByteArray>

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

} // namespace HtmlText
