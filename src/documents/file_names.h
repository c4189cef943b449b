#pragma once

#include <QString>
#include <QStringList>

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

} // namespace FileNames
