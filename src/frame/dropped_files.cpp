/*
 * Turns dropped data into its local file paths, skipping every URL that names no local file.
 */
#include "dropped_files.h"

#include <QMimeData>
#include <QUrl>

namespace DroppedFiles {

QStringList Paths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace DroppedFiles
