#pragma once

#include <QStringList>

class QMimeData;

namespace DroppedFiles {

// The local files of dropped data, in the order the data gives them.
QStringList Paths(const QMimeData *data);

} // namespace DroppedFiles
