/*
 * Turns file names, as the dialogs, the user or the system give them, into the paths the editor
 * opens and saves, and into text fit for messages. Each function works on its arguments alone and
 * shares no state, so they can be called in any order.
 */
#include "file_names.h"

#include "platform/encoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace Module1 {

QString FileExtension(const QString &path)
{
    // Worked: for "/a/b.txt", p is 3 and dot is 4, so p becomes 5 and "txt" is returned. For
    // "/a/", p is 3, the size, so mid gives empty text.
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
    // A three-letter name is found only at 0, 3 or 6. Otherwise, "sph" is found at 4 and gives 2,
    // and "TXT" is not found (-1) and gives 2. A shorter extension matches wherever it falls: "h"
    // is found at 6 and gives 1.
    const qsizetype at = QStringLiteral("txtasphtm").indexOf(extension.left(3));
    return (at == 0 || at == 3 || at == 6) ? 1 : 2;
}

QStringList SplitFileList(const QString &result)
{
    // With no NUL, the result is one path, or no path when it is empty.
    if (!result.contains(QChar(0)))
        return result.isEmpty() ? QStringList() : QStringList{result};
    // Worked: "/d\0a.txt\0b.txt" splits into three parts and gives "/d/a.txt" and "/d/b.txt". A
    // directory that already ends in "/", such as the root, gets no second one.
    const QStringList parts = result.split(QChar(0));
    QString directory = parts.first();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i)
        paths << directory + parts[i];
    return paths;
}

std::optional<QString> FromNative(const QByteArray &bytes)
{
    QString name = QFile::decodeName(bytes);
    // Re-encoding the decoded text and comparing it with the input catches bytes that decoding
    // changed.
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

QString Displayable(const QByteArray &bytes)
{
    QByteArray shown;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = 0;
        // A length of 0 or less is taken as no character at i. That one byte becomes two
        // upper-case hex digits (0x5 as "\x05"), and the scan moves on by one byte.
        const int length = Encoding::decodeUtf8(p + i, n - i, &c);
        if (length > 0) {
            shown.append(bytes.constData() + i, length);
            i += length;
        } else {
            shown += "\\x" + QByteArray::number(p[i], 16).toUpper().rightJustified(2, '0');
            ++i;
        }
    }
    return QString::fromUtf8(shown);
}

QString AbsoluteName(const QString &name, const QString &directory)
{
    // An absolute name ignores the directory.
    const bool relative = !directory.isEmpty() && QDir::isRelativePath(name);
    const QString joined = relative ? directory + QLatin1Char('/') + name : name;
    // The system takes a ".." after following the links before it: where the folder
    // exists, it is resolved as the system resolves it, so that the name shown is the
    // file that is opened and saved. The file's own name stays, a link included.
    const QFileInfo info(joined);
    const QString file = info.fileName();
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    // Only the parent is canonicalised. When the parent does not exist, canonicalFilePath is empty
    // and the text-only cleanup below is used instead. A last part of "." or ".." also goes that
    // way.
    if (!folder.isEmpty() && !file.isEmpty() && file != QLatin1String(".")
        && file != QLatin1String(".."))
        return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + file;
    QString path = QDir::cleanPath(joined);
    // The text keeps ".." steps above the root; the system takes them as the root.
    const QLatin1String up("/..");
    // Worked: "/../../etc" loses "/.." twice and becomes "/etc". "/.." alone becomes empty, which
    // the return turns into "/".
    while (path.startsWith(up)
           && (path.size() == up.size() || path.at(up.size()) == QLatin1Char('/')))
        path.remove(0, up.size());
    return path.isEmpty() && !name.isEmpty() ? QStringLiteral("/") : path;
}

QString BrokenLinkReason(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink() || info.exists())
        return QString();
    // symLinkTarget gives an absolute path, so relative targets resolve from the link's folder.
    // After 40 steps, a chain that is still on a link is reported with the system's text for
    // ELOOP.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    if (info.isSymLink())
        return QString::fromLocal8Bit(std::strerror(ELOOP));
    return QStringLiteral("It is a link to %1, which does not exist.").arg(info.filePath());
}

} // namespace FileNames
