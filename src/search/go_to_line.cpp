/*
 * Asks for a line number and moves the caret to the start of that line, counting lines the way a
 * user does so that a trailing line end adds no line.
 */
#include "go_to_line.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"

#include <algorithm>

namespace GoToLine {

namespace {

// The number of lines a user counts: a line end that ends the text begins none.
int lineCount(TextEditor &editor)
{
    const qsizetype length = editor.Length();
    int last = editor.GetLineFromChar(length);
    if (length > 0 && (editor.CharAt(length - 1) == '\n' || editor.CharAt(length - 1) == '\r'))
        --last;
    return std::max(last, 0) + 1;
}

} // namespace

void CaretToLine(TextEditor &editor, int line)
{
    // Lines are 1-based. A number of 0 or less goes to the first line, and a number past the count
    // goes to the last.
    const int target = std::clamp(line - 1, 0, lineCount(editor) - 1);
    editor.SetSelStart(editor.positionFromLineIndex(target, 0));
}

void Ask(frmChild &window)
{
    TextEditor &editor = *window.Text1;
    const int lines = lineCount(editor);
    const int current = editor.GetLineFromChar(editor.SelStart()) + 1;
    Prompts &prompts = window.Frame().prompts();
    const QString answer = prompts.InputBox(QStringLiteral("Line number (1 to %1):").arg(lines),
                                            QStringLiteral("Go to Line"),
                                            QString::number(std::min(current, lines)))
                                   .trimmed();
    if (answer.isEmpty())
        return;
    bool ok = false;
    // Read as a 64-bit number so that a huge answer is capped at lines rather than overflowing
    // int.
    const qlonglong line = answer.toLongLong(&ok);
    if (!ok || line < 1) {
        prompts.MsgBox(QStringLiteral("\"%1\" is no line number: type a number from 1 to %2.")
                               .arg(answer)
                               .arg(lines),
                       Prompts::Exclamation);
        return;
    }
    CaretToLine(editor, int(std::min<qlonglong>(line, lines)));
}

} // namespace GoToLine
