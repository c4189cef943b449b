#pragma once

#include "command_line.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The one message a second start sends to the running copy: a fixed header (8-byte magic,
// 4-byte big-endian length of the rest), then the body in UTF-8.
//
// The body of the current form (magic QLXHAND2) is a list of fields separated by NULs:
// the sender's working directory, then for each file its line as decimal digits (0: none)
// and its name, exactly as the sender was given it. A file name holds no NUL, so any name
// goes through as it is.
//
// The earlier form (magic QLXHAND1), which older copies send, is the working directory, a
// NUL and the names joined into one command line (CommandLine::Split); it is still read.
namespace HandoffMessage {

struct Content
{
    QString workingDirectory;
    QList<CommandLine::File> files;
};

constexpr qsizetype kHeaderSize = 12;       // 8-byte magic + 4-byte big-endian length
constexpr qsizetype kLargestBody = 1 << 20; // far more than any command line

// The message in the current form.
QByteArray Encode(const Content &content);

// How many bytes the whole message has, judged from its header; nullopt when the header
// is not ours or announces an absurd length. Needs kHeaderSize bytes.
std::optional<qsizetype> MessageSize(const QByteArray &header);

// The content of a complete message of either form; nullopt for anything not well-formed.
std::optional<Content> Decode(const QByteArray &message);

} // namespace HandoffMessage
