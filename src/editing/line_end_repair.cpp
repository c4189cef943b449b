#include "line_end_repair.h"

#include "documents/busy.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"

#include <QByteArray>

#include <cstring>

namespace LineEndRepair {

namespace {

// The text is read and repaired in windows of this many bytes: each window with a bare
// line feed is one replacement, from its first bare line feed to its last.
constexpr qsizetype kWindow = 1 << 20;

// Copies the bytes from..to of the text into buffer, run by run.
void copyRange(const TextEditor &editor, qsizetype from, qsizetype to, QByteArray &buffer)
{
    buffer.resize(to - from);
    for (qsizetype pos = from; pos < to;) {
        const QByteArrayView run = editor.RunAt(pos, to);
        std::memcpy(buffer.data() + (pos - from), run.data(), run.size());
        pos += run.size();
    }
}

} // namespace

qint64 Repair(TextEditor &editor, const std::function<bool()> &carryOn)
{
    qint64 count = 0;
    bool grouped = false;
    // The last line feed found, where it is now: whether a carriage return stands before
    // it, and whether it was repaired.
    qsizetype found = -1;
    bool paired = false;
    bool repaired = false;
    bool stopped = false;
    char before = 0; // the byte before the window
    // The window is copied out of the control, since carryOn may let events through.
    QByteArray window;
    QByteArray out;
    for (qsizetype pos = 0; !stopped && pos < editor.Length();) {
        copyRange(editor, pos, std::min(pos + kWindow, editor.Length()), window);
        const char *bytes = window.constData();
        const qsizetype n = window.size();
        if (out.size() < 2 * n) // room for a window of bare line feeds only
            out.resize(2 * n);
        char *dst = out.data();
        qsizetype first = -1; // the window's first bare line feed
        qsizetype copied = 0; // the window's bytes before this are in out
        qsizetype added = 0;  // carriage returns put into the window
        for (const char *lf = static_cast<const char *>(std::memchr(bytes, '\n', n)); lf;
             lf = static_cast<const char *>(std::memchr(lf + 1, '\n', bytes + n - (lf + 1)))) {
            const qsizetype i = lf - bytes;
            found = pos + i + added;
            paired = (i > 0 ? bytes[i - 1] : before) == '\r';
            repaired = false;
            if (!carryOn()) {
                stopped = true;
                break;
            }
            if (paired)
                continue;
            if (first < 0)
                first = copied = i;
            std::memcpy(dst, bytes + copied, i - copied);
            dst += i - copied;
            *dst++ = '\r';
            *dst++ = '\n';
            copied = i + 1;
            ++added;
            ++found; // after the carriage return put before it
            repaired = true;
        }
        if (first >= 0) {
            qsizetype from = pos + first;
            qsizetype to = pos + copied;
            QByteArrayView repairedBytes(out.constData(), dst - out.constData());
            if (!grouped) {
                editor.BeginUndoAction();
                grouped = true;
                // Undo leaves the caret after what the step's first edit replaced: a
                // first edit of the first line feed alone puts it there, as undoing each
                // repair in turn would.
                editor.ReplaceRange(from, from + 1, repairedBytes.first(2));
                from += 2;
                to += 1;
                repairedBytes = repairedBytes.sliced(2);
            }
            if (to > from)
                editor.ReplaceRange(from, to, repairedBytes);
        }
        count += added;
        before = bytes[n - 1];
        pos += n + added;
    }
    if (grouped)
        editor.EndUndoAction();
    if (found >= 0) {
        if (repaired) {
            editor.SetSelStart(found + 1);
        } else {
            editor.SetSelStart(paired ? found - 1 : found);
            editor.SetSelLength(paired ? 2 : 1);
        }
    }
    return count;
}

void FixNewLineCharacters(frmChild &window)
{
    frmParent &frame = window.Frame();
    TextEditor &Text1 = *window.Text1;
    Module1::SetBusy(frame, -1);
    // Counted in 64 bits: the 16 bits a count of replacements once had are far too few.
    const qint64 count = Repair(Text1, [&frame] {
        frame.busy().LetEventsThrough();
        return !frame.busy().CancelRequested;
    });
    Module1::SetBusy(frame, 0);
    frame.prompts().MsgBox(QString::number(count) + QStringLiteral(" replacements made"),
                           Prompts::Information);
    Text1.SetFocus();
}

} // namespace LineEndRepair
