/*
 * Records an editor's text and selection after an edit, then undoes it and records the caret;
 * describe renders such an outcome as one line, text in hex.
 */
#include "edit_outcome.h"

#include "platform/text_editor.h"

EditOutcome outcomeOf(TextEditor &editor, const QByteArray &original, bool oneStep)
{
    EditOutcome o;
    o.text = editor.Text();
    o.selStart = editor.SelStart();
    o.selLength = editor.SelLength();
    if (oneStep) {
        editor.Undo();
        // One Undo must restore the original with nothing left to undo, else the text becomes a
        // marker.
        if (editor.Text() != original || editor.CanUndo())
            o.text = "<not one undo step>";
    } else {
        while (editor.CanUndo())
            editor.Undo();
    }
    o.caretAfterUndo = editor.SelStart();
    return o;
}

QString describe(const EditOutcome &o)
{
    // Over 64 bytes keeps the first and last 30, e.g. 100 bytes become 63.
    const QByteArray text
            = o.text.size() > 64 ? o.text.left(30) + "..." + o.text.right(30) : o.text;
    return QStringLiteral("selection %1+%2, undone to %3, text %4")
            .arg(o.selStart)
            .arg(o.selLength)
            .arg(o.caretAfterUndo)
            .arg(QString::fromLatin1(text.toHex(' ')));
}
