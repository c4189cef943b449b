#include "handoff_message.h"

#include "platform/encoding.h"

#include <QtEndian>

namespace HandoffMessage {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QLXHAND1");

} // namespace

QByteArray Encode(const Content &content)
{
    const QByteArray body = content.workingDirectory.toUtf8() + '\0' + content.commandLine.toUtf8();
    QByteArray message = kMagic;
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    message.append(length, 4);
    return message + body;
}

std::optional<qsizetype> MessageSize(const QByteArray &header)
{
    if (header.size() < kHeaderSize || !header.startsWith(kMagic))
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(header.constData() + kMagic.size());
    if (length > kLargestBody)
        return std::nullopt;
    return kHeaderSize + qsizetype(length);
}

std::optional<Content> Decode(const QByteArray &message)
{
    const auto size = MessageSize(message);
    if (!size || message.size() != *size)
        return std::nullopt;
    const QByteArray body = message.mid(kHeaderSize);
    const qsizetype nul = body.indexOf('\0');
    if (nul < 0 || body.indexOf('\0', nul + 1) >= 0 || !Encoding::isValidUtf8(body))
        return std::nullopt;
    return Content{QString::fromUtf8(body.left(nul)), QString::fromUtf8(body.mid(nul + 1))};
}

} // namespace HandoffMessage
