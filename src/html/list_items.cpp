/*
 * Splits a list file's text into items held as one string plus two parallel lists of start and end
 * offsets. FromBytes chooses the encoding and finds the line bounds. Read wraps it with file,
 * memory and item-count checks. Item and Display slice the shared text by index.
 */
#include "list_items.h"

#include "platform/encoding.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <new>
#include <unistd.h>

ListItems ListItems::FromBytes(QByteArrayView bytes)
{
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    ListItems items;
    if (Encoding::isValidUtf8(bytes)) {
        // The order mark is looked for only in valid UTF-8, so a Windows-1252 file starting with
        // those bytes keeps them as characters.
        if (bytes.startsWith(kByteOrderMark))
            bytes = bytes.sliced(3);
        items.m_text = Encoding::decode(bytes, TextEncoding::Utf8);
    } else {
        items.m_text = Encoding::decode(bytes, TextEncoding::Windows1252);
    }

    const QString &text = items.m_text;
    const qsizetype n = text.size();
    qsizetype start = 0;
    // "a\r\nb\rc\n" gives the items "a", "b" and "c\n". "a\r\n" stops with start equal to n, so no
    // empty item follows. Empty input gives no items.
    while (start < n) {
        qsizetype end = text.indexOf(QLatin1Char('\r'), start);
        if (end < 0)
            end = n;
        items.m_starts.append(start);
        items.m_ends.append(end);
        start = end + 1;
        if (start < n && text.at(start) == QLatin1Char('\n'))
            ++start;
    }
    return items;
}

ListItems ListItems::FromLines(const QStringList &lines)
{
    ListItems items;
    for (const QString &line : lines) {
        // The items are joined with no separator; only the offsets keep them apart.
        items.m_starts.append(items.m_text.size());
        items.m_text += line;
        items.m_ends.append(items.m_text.size());
    }
    return items;
}

bool ListItems::Read(const QString &path, ListItems *items, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    const auto tooLarge = [error, size] {
        *error = QStringLiteral("There is not enough memory to read its %L1 bytes.").arg(size);
        return false;
    };
    // The bytes and their text (two bytes a character) are held at once; where the
    // machine has not that much memory, the file is refused before any of it is read.
    const qint64 memory = qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    // The bytes plus their text at two bytes a character need about three times the size. A failed
    // sysconf gives -1, and a non-positive product skips the check.
    if (memory > 0 && size > memory / 3)
        return tooLarge();
    try {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            *error = file.errorString();
            return false;
        }
        ListItems read = FromBytes(bytes);
        if (read.Count() > std::numeric_limits<int>::max()) {
            *error = QStringLiteral("It holds %L1 items, more than a list can show (%L2).")
                             .arg(read.Count())
                             .arg(std::numeric_limits<int>::max());
            return false;
        }
        *items = std::move(read);
    } catch (const std::bad_alloc &) {
        return tooLarge();
    }
    return true;
}

QString ListItems::Item(qsizetype i) const
{
    return m_text.sliced(m_starts.at(i), m_ends.at(i) - m_starts.at(i));
}

QString ListItems::Display(qsizetype i) const
{
    const qsizetype length = m_ends.at(i) - m_starts.at(i);
    // A 500-character item shows 300 characters followed by an ellipsis.
    QString shown = m_text.sliced(m_starts.at(i), std::min(length, kMaxDisplayLength));
    for (QChar &c : shown) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    if (length > kMaxDisplayLength)
        shown += QChar(0x2026);
    return shown;
}
