#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one message a second start sends to the running copy: a fixed header, the length
// of the rest, then the sender's working directory and its command line in UTF-8,
// separated by a NUL.
namespace HandoffMessage {

struct Content
{
    QString workingDirectory;
    QString commandLine;
};

constexpr qsizetype kHeaderSize = 12;       // 8-byte magic + 4-byte big-endian length
constexpr qsizetype kLargestBody = 1 << 20; // far more than any command line

QByteArray Encode(const Content &content);

// How many bytes the whole message has, judged from its header; nullopt when the header
// is not ours or announces an absurd length. Needs kHeaderSize bytes.
std::optional<qsizetype> MessageSize(const QByteArray &header);

// The content of a complete message; nullopt for anything not well-formed.
std::optional<Content> Decode(const QByteArray &message);

} // namespace HandoffMessage
