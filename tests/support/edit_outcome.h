#pragma once

#include <QByteArray>
#include <QString>

class TextEditor;

// What an edit of a command left in the editor, for holding a command's fast form against
// its step-by-step form: the text, the selection, and where the caret stands once the
// edit is undone.
struct EditOutcome
{
    QByteArray text;
    qsizetype selStart = 0;
    qsizetype selLength = 0;
    qsizetype caretAfterUndo = 0; // once everything was undone
    bool operator==(const EditOutcome &) const = default;
};

// Reads the outcome, then undoes the edit: with oneStep one Undo must give back original
// (the text then says when it does not); otherwise every step is undone.
EditOutcome outcomeOf(TextEditor &editor, const QByteArray &original, bool oneStep);
// The outcome for a failure message; long texts are shortened.
QString describe(const EditOutcome &outcome);
