#include "list_table_builders.h"

#include "documents/busy.h"
#include "frame/frmparent.h"
#include "insert_tag.h"

#include <QGuiApplication>

namespace ListTableBuilders {

namespace {

// Inserts nbsp after each "<TD>" of every match of pattern, searching again from the
// match.
void fillAfterCellStarts(QByteArray &result, const QByteArray &pattern, const QByteArray &nbsp)
{
    for (qsizetype at = result.indexOf(pattern); at >= 0; at = result.indexOf(pattern, at))
        result.insert(at + 4, nbsp);
}

} // namespace

QByteArray BuildListItems(frmParent &frame, const QByteArray &text)
{
    const QByteArray end = HtmlText::WithEndTags(frame, "</LI>");
    QByteArray working = text;
    if (!working.isEmpty()) {
        const QByteArray separator = end + "\r\n<LI>";
        Module1::SetBusy(frame, -1);
        for (qsizetype from = 0;;) {
            frame.busy().LetEventsThrough();
            if (frame.busy().CancelRequested) {
                Module1::SetBusy(frame, 0);
                return text;
            }
            const qsizetype at = working.indexOf("\r\n", from);
            if (at < 0)
                break;
            working.replace(at, 2, separator);
            from = at + separator.size();
        }
        Module1::SetBusy(frame, 0);
    }
    return "<LI>" + working + end;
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
    QByteArray result;
    if (!text.isEmpty()) {
        const QByteArray newRow = cellEnd + rowEnd + "\r\n" + rowStart + "<TD>";
        const QByteArray newCell = cellEnd + "<TD>";
        Module1::SetBusy(frame, -1);
        for (const char c : text) {
            frame.busy().LetEventsThrough();
            if (frame.busy().CancelRequested) {
                Module1::SetBusy(frame, 0);
                return text;
            }
            if (c == '\n')
                result += newRow;
            else if (c == '\t')
                result += newCell;
            else if (c != '\r')
                result += c;
        }
        Module1::SetBusy(frame, 0);
    }
    result = rowStart + "<TD>" + result + cellEnd + rowEnd;
    // Alt is read now, after the build.
    if (altDown()) {
        fillAfterCellStarts(result, "<TD><TD>", nbsp);
        fillAfterCellStarts(result, "<TD>\r\n", nbsp);
        if (result.endsWith("<TD>"))
            result += nbsp;
    }
    return result;
}

} // namespace ListTableBuilders
