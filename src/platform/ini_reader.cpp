/*
 * Reads one value from an INI-format file by scanning it line by line. The bytes are decoded as
 * UTF-8 when they are valid UTF-8, else as Windows-1252. A section header turns the in-section
 * flag on or off. The first matching key inside a matching section gives the value, which
 * stripQuotes trims and unquotes.
 */
#include "ini_reader.h"

#include "encoding.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Files over 16 MiB (16 << 20 bytes) give the default without being read.
constexpr qint64 kLargestIniFile = 16 << 20;

QString stripQuotes(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

QString ReadProfileString(const QString &path,
                          const QString &section,
                          const QString &key,
                          const QString &defaultValue,
                          int bufferSize)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || QFileInfo(path).size() > kLargestIniFile
        || !file.open(QIODevice::ReadOnly))
        return defaultValue;
    const QByteArray bytes = file.readAll();
    const QString text = Encoding::decode(
            bytes, Encoding::isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252);
    bool inSection = false;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // A header without "]" ends the current section, so its keys are skipped until a
            // matching header follows.
            inSection = close > 0
                        && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive)
                                   == 0;
            continue;
        }
        if (!inSection || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // With bufferSize 5, "abcdef" becomes "abcd"; a bufferSize of 0 or less gives empty text,
        // not the default.
        return stripQuotes(line.mid(equals + 1)).left(std::max(bufferSize - 1, 0));
    }
    return defaultValue;
}
