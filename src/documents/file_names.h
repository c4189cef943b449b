#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Module1 {

// The text after the last "." of the path's last part; the whole last part when it has
// no "."; empty when the path has neither "/" nor "." ("Document1") or ends with "/".
QString FileExtension(const QString &path);

} // namespace Module1

namespace FileNames {

// The file dialogs' filter for an extension: 1 (text and HTML files) when its first three
// letters are those of txt, asp or htm (letter case counting), else 2. An empty
// extension gives 1 for Open and 2 for Save As.
int FilterIndexFor(const QString &extension, bool forSave);

// The paths of a file dialog result: one path, or a directory, a NUL and names
// separated by NULs.
QStringList SplitFileList(const QString &result);

// A file name the system gave (a program argument, a directory) as text, or nullopt when
// no text stands for its bytes: Qt hands file names to the system as UTF-8, so a name
// whose bytes are not UTF-8 would come out as the name of another file.
std::optional<QString> FromNative(const QByteArray &bytes);

// A name's bytes for a message: UTF-8 characters as they are, any other byte as \xHH.
QString Displayable(const QByteArray &bytes);

// The absolute, clean form of a file name: a relative name is taken from the directory,
// "." steps, ".." steps and doubled "/" are resolved in the text, and ".." at the root
// stays at the root as the system has it ("/../etc" is "/etc"). A relative name stays
// relative when the directory is empty.
QString AbsoluteName(const QString &name, const QString &directory);

// Why a path that is a symbolic link leads to no file: where the chain of links ends, or
// that it loops. Empty when the path is no link or leads to a file.
QString BrokenLinkReason(const QString &path);

} // namespace FileNames
