#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The benchmark text: lines of 20 to 120 characters mixing words, tags and entities,
// the same bytes for the same arguments on every machine, so figures from different
// runs compare. The stream of lines is that of the shared make-big-html generator.
class BigHtml
{
public:
    enum Eol { CrLf, Lf, Mixed };

    explicit BigHtml(Eol eol, std::uint32_t seed = 12345);

    // The next line with its line end.
    QByteArray NextLine();

    // Lines until the file holds at least bytes bytes (it ends at the first line end at or
    // past that size). Returns an empty text, or what went wrong.
    static QString WriteFile(const QString &path, qint64 bytes, Eol eol);
    // The first count lines, each with prefix before it.
    static QString WriteLines(const QString &path, qint64 count, Eol eol, const QByteArray &prefix);

private:
    static constexpr int kPoolSize = 8192;

    std::uint32_t random(std::uint32_t n);

    Eol m_eol;
    std::uint32_t m_state;
    qint64 m_line = 0;
    std::array<QByteArray, kPoolSize> m_pool;
};
