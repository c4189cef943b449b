/*
 * Builds and reads the hand-off message. Encode always writes the list form: magic, 4-byte
 * big-endian body length, then NUL-separated fields. MessageSize checks the magic and the
 * announced length from the first kHeaderSize bytes. Decode needs exactly that many bytes and a
 * valid UTF-8 body, then chooses decodeList or decodeJoined by magic.
 */
#include "handoff_message.h"

#include "platform/encoding.h"

#include <QtEndian>

#include <climits>

namespace HandoffMessage {

namespace {

// Both magics are 8 bytes, so the length field sits at offset 8 in either form.
const QByteArray kJoinedMagic = QByteArrayLiteral("QLXHAND1");
const QByteArray kListMagic = QByteArrayLiteral("QLXHAND2");

// A line field: decimal digits of a number from 0 to the largest int.
std::optional<int> lineField(const QByteArray &field)
{
    // Ten digits are the most INT_MAX has, and ten still fit in a long long without overflow;
    // leading zeros pass.
    if (field.isEmpty() || field.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return std::nullopt;
    return int(value);
}

std::optional<Content> decodeJoined(const QByteArray &body)
{
    const qsizetype nul = body.indexOf('\0');
    // The joined form must hold exactly one NUL.
    if (nul < 0 || body.indexOf('\0', nul + 1) >= 0)
        return std::nullopt;
    return Content{QString::fromUtf8(body.left(nul)),
                   CommandLine::FilesOf(QString::fromUtf8(body.mid(nul + 1)))};
}

std::optional<Content> decodeList(const QByteArray &body)
{
    const QList<QByteArray> fields = body.split('\0');
    // The working directory plus line/name pairs gives an odd count: "d\0 3\0 a" splits into 3
    // fields, one pair.
    if (fields.size() % 2 != 1)
        return std::nullopt;
    Content content{QString::fromUtf8(fields.first()), {}};
    for (qsizetype i = 1; i < fields.size(); i += 2) {
        const auto line = lineField(fields.at(i));
        const QByteArray &name = fields.at(i + 1);
        if (!line || name.isEmpty())
            return std::nullopt;
        content.files.append({QString::fromUtf8(name), *line});
    }
    return content;
}

} // namespace

QByteArray Encode(const Content &content)
{
    QByteArray body = content.workingDirectory.toUtf8();
    for (const CommandLine::File &file : content.files)
        body += '\0' + QByteArray::number(file.line) + '\0' + file.name.toUtf8();
    QByteArray message = kListMagic;
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    message.append(length, 4);
    return message + body;
}

std::optional<qsizetype> MessageSize(const QByteArray &header)
{
    if (header.size() < kHeaderSize
        || !(header.startsWith(kListMagic) || header.startsWith(kJoinedMagic)))
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(header.constData() + kListMagic.size());
    if (length > kLargestBody)
        return std::nullopt;
    return kHeaderSize + qsizetype(length);
}

std::optional<Content> Decode(const QByteArray &message)
{
    const auto size = MessageSize(message);
    // Bytes beyond the announced length, or too few, refuse the message.
    if (!size || message.size() != *size)
        return std::nullopt;
    const QByteArray body = message.mid(kHeaderSize);
    if (!Encoding::isValidUtf8(body))
        return std::nullopt;
    return message.startsWith(kListMagic) ? decodeList(body) : decodeJoined(body);
}

} // namespace HandoffMessage
