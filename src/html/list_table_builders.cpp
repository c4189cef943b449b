#include "list_table_builders.h"

#include "documents/busy.h"
#include "frame/frmparent.h"
#include "insert_tag.h"
#include "platform/busy_mode.h"

#include <QGuiApplication>

#include <cstring>
#include <optional>
#include <utility>

// Each builder writes its result once, front to back, into a buffer reserved up front:
// the time is that of copying the text, however many lines and cells it has.

namespace ListTableBuilders {

namespace {

bool isCellStart(const char *p, qsizetype at, qsizetype size)
{
    return at + 4 <= size && std::memcmp(p + at, "<TD>", 4) == 0;
}

// Gives every "<TD>" that is followed by another "<TD>", by CR LF or by the end of the
// text the no-break space after it: the same as searching for "<TD><TD>" from the
// start, inserting at each match and searching again from that match, then doing the
// same for "<TD>" CR LF, then filling a final "<TD>". The inserted space holds none of
// the bytes of these patterns, so it makes no new match and splits none. busy, when
// given, has its events let through once per "<" looked at; nullopt when Esc stopped
// the fill.
std::optional<QByteArray> fillEmptyCells(const QByteArray &text,
                                         const QByteArray &nbsp,
                                         BusyMode *busy)
{
    const char *p = text.constData();
    const qsizetype size = text.size();
    QByteArray result;
    result.reserve(size + size / 8 + nbsp.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < size;) {
        const void *open = std::memchr(p + i, '<', size_t(size - i));
        if (!open)
            break;
        i = static_cast<const char *>(open) - p;
        if (busy) {
            busy->LetEventsThrough();
            if (busy->CancelRequested)
                return std::nullopt;
        }
        if (!isCellStart(p, i, size)) {
            ++i;
            continue;
        }
        i += 4;
        if (i == size || isCellStart(p, i, size)
            || (i + 2 <= size && p[i] == '\r' && p[i + 1] == '\n')) {
            result.append(p + copied, i - copied);
            result.append(nbsp);
            copied = i;
        }
    }
    result.append(p + copied, size - copied);
    return result;
}

} // namespace

QByteArray BuildListItems(frmParent &frame, const QByteArray &text)
{
    const QByteArray end = HtmlText::WithEndTags(frame, "</LI>");
    if (text.isEmpty())
        return "<LI>" + end;
    const QByteArray separator = end + "\r\n<LI>";
    qsizetype lines = 1;
    for (qsizetype at = text.indexOf("\r\n"); at >= 0; at = text.indexOf("\r\n", at + 2))
        ++lines;
    QByteArray result;
    result.reserve(4 + text.size() + (lines - 1) * (separator.size() - 2) + end.size());
    result.append("<LI>");
    BusyMode &busy = frame.busy();
    Module1::SetBusy(frame, -1);
    // One step per line, the last one (which finds no CR LF) included.
    for (qsizetype from = 0;;) {
        busy.LetEventsThrough();
        if (busy.CancelRequested) {
            Module1::SetBusy(frame, 0);
            return text;
        }
        const qsizetype at = text.indexOf("\r\n", from);
        if (at < 0) {
            result.append(text.constData() + from, text.size() - from);
            break;
        }
        result.append(text.constData() + from, at - from);
        result.append(separator);
        from = at + 2;
    }
    Module1::SetBusy(frame, 0);
    result.append(end);
    return result;
}

bool AltKeyDown()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

QByteArray BuildTableCells(frmParent &frame,
                           const QByteArray &text,
                           const QByteArray &rowStart,
                           const QByteArray &rowEnd,
                           const QByteArray &nbsp,
                           const std::function<bool()> &altDown)
{
    const QByteArray cellEnd = HtmlText::WithEndTags(frame, "</TD>");
    const QByteArray newRow = cellEnd + rowEnd + "\r\n" + rowStart + "<TD>";
    const QByteArray newCell = cellEnd + "<TD>";
    const QByteArray tail = cellEnd + rowEnd;
    const char *p = text.constData();
    const qsizetype size = text.size();

    qsizetype rows = 0, cells = 0, dropped = 0;
    for (qsizetype i = 0; i < size; ++i) {
        rows += p[i] == '\n';
        cells += p[i] == '\t';
        dropped += p[i] == '\r';
    }
    QByteArray result;
    result.reserve(rowStart.size() + 4 + size - rows - cells - dropped + rows * newRow.size()
                   + cells * newCell.size() + tail.size());
    result.append(rowStart);
    result.append("<TD>");
    if (size == 0) {
        result.append(tail);
        // Alt is read now, after the build; so little to fill needs no busy mode.
        return altDown() ? *fillEmptyCells(result, nbsp, nullptr) : result;
    }

    BusyMode &busy = frame.busy();
    Module1::SetBusy(frame, -1);
    // One step per byte; the plain bytes between two special ones are copied at once.
    qsizetype copied = 0;
    for (qsizetype i = 0; i < size; ++i) {
        busy.LetEventsThrough();
        if (busy.CancelRequested) {
            Module1::SetBusy(frame, 0);
            return text;
        }
        const char c = p[i];
        if (c != '\n' && c != '\t' && c != '\r')
            continue;
        result.append(p + copied, i - copied);
        copied = i + 1;
        if (c == '\n')
            result.append(newRow);
        else if (c == '\t')
            result.append(newCell);
    }
    result.append(p + copied, size - copied);
    result.append(tail);

    // Alt is read now, after the build. Filling a large table takes as long as building
    // it, so it stays in busy mode, and Esc gives back the text as it was.
    if (altDown()) {
        std::optional<QByteArray> filled = fillEmptyCells(result, nbsp, &busy);
        if (!filled) {
            Module1::SetBusy(frame, 0);
            return text;
        }
        result = std::move(*filled);
    }
    Module1::SetBusy(frame, 0);
    return result;
}

} // namespace ListTableBuilders
