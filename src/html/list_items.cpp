#include "list_items.h"

#include "platform/encoding.h"

#include <QFile>

#include <algorithm>

ListItems ListItems::FromBytes(QByteArrayView bytes)
{
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    ListItems items;
    if (Encoding::isValidUtf8(bytes)) {
        if (bytes.startsWith(kByteOrderMark))
            bytes = bytes.sliced(3);
        items.m_text = Encoding::decode(bytes, TextEncoding::Utf8);
    } else {
        items.m_text = Encoding::decode(bytes, TextEncoding::Windows1252);
    }

    const QString &text = items.m_text;
    const qsizetype n = text.size();
    qsizetype start = 0;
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
    // Room for what the file holds, up to the limit; the limit where the system tells no
    // size.
    const qint64 size = file.size();
    QByteArray bytes(size > 0 ? std::min<qint64>(size, kMaxFileBytes) : kMaxFileBytes,
                     Qt::Uninitialized);
    const qint64 read = file.read(bytes.data(), bytes.size());
    if (read < 0) {
        *error = file.errorString();
        return false;
    }
    bytes.truncate(read);
    if (read == kMaxFileBytes && !Encoding::isValidUtf8(bytes)) {
        // The bound may have cut the last UTF-8 character: without it, the rest may be
        // valid UTF-8 after all.
        for (qsizetype cut = 1; cut <= 3; ++cut) {
            const QByteArrayView kept(bytes.constData(), read - cut);
            const uchar first = uchar(bytes.at(read - cut));
            if ((first & 0xC0) == 0xC0 && Encoding::isValidUtf8(kept)) {
                bytes.truncate(read - cut);
                break;
            }
            if ((first & 0xC0) != 0x80)
                break; // not inside a sequence
        }
    }
    *items = FromBytes(bytes);
    return true;
}

QString ListItems::Item(qsizetype i) const
{
    return m_text.sliced(m_starts.at(i), m_ends.at(i) - m_starts.at(i));
}

QString ListItems::Display(qsizetype i) const
{
    const qsizetype length = m_ends.at(i) - m_starts.at(i);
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
