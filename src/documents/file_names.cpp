#include "file_names.h"

namespace Module1 {

QString FileExtension(const QString &path)
{
    qsizetype p = path.lastIndexOf(QLatin1Char('/')) + 1; // 1-based; 0: none
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= p)
        p = dot + 1;
    return p == 0 ? QString() : path.mid(p);
}

} // namespace Module1

namespace FileNames {

int FilterIndexFor(const QString &extension, bool forSave)
{
    if (extension.isEmpty())
        return forSave ? 2 : 1;
    const qsizetype at = QStringLiteral("txtasphtm").indexOf(extension.left(3));
    return (at == 0 || at == 3 || at == 6) ? 1 : 2;
}

QStringList SplitFileList(const QString &result)
{
    if (!result.contains(QChar(0)))
        return result.isEmpty() ? QStringList() : QStringList{result};
    const QStringList parts = result.split(QChar(0));
    QString directory = parts.first();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i)
        paths << directory + parts[i];
    return paths;
}

} // namespace FileNames
