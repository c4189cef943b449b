/*
 * Writes large synthetic HTML-like test files. The constructor seeds a small linear congruential
 * generator and fills a pool of random lines made of words and tags, one tag in four on average.
 * NextLine picks a pool line at random and ends it with LF or CR LF according to the end-of-line
 * mode. WriteFile stops once the file reaches a byte size, and WriteLines after a line count. Both
 * stream through writeLines in blocks of about 1 MiB, so the whole file is never held in memory,
 * and the same seed and mode always produce the same text.
 */
#include "big_html.h"

#include <QFile>

#include <functional>

namespace {

constexpr const char *kWords[] = {
        "lorem",  "ipsum", "dolor",   "sit",    "amet",       "consectetur", "adipiscing", "elit",
        "sed",    "do",    "eiusmod", "tempor", "incididunt", "ut",          "labore",     "et",
        "dolore", "magna", "aliqua",  "Table",  "Paragraph",  "Header"};
constexpr const char *kTags[] = {"<p>",
                                 "</p>",
                                 "<b>",
                                 "</b>",
                                 "<a href=\"x.html\">",
                                 "</a>",
                                 "<br>",
                                 "<li>",
                                 "<td>",
                                 "&nbsp;",
                                 "&amp;"};
constexpr std::uint32_t kWordCount = std::size(kWords);
constexpr std::uint32_t kTagCount = std::size(kTags);

// Writes lines while more() says so, in blocks.
QString writeLines(const QString &path,
                   const std::function<bool(qint64 size, qint64 lines)> &more,
                   const std::function<QByteArray()> &next)
{
    QFile file(path);
    // Returns the error text on failure; an empty string means the file was written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    QByteArray block;
    qint64 size = 0;
    // more() is asked before each line, so WriteFile overshoots its size by up to one line: at
    // size 90 with a limit of 100, a 40-byte line still goes in, giving 130.
    for (qint64 lines = 0; more(size, lines); ++lines) {
        const QByteArray line = next();
        block += line;
        size += line.size();
        if (block.size() >= (1 << 20)) {
            if (file.write(block) != block.size())
                return file.errorString();
            block.clear();
        }
    }
    // Writes the final partial block, which may be empty, and reports a failed write or flush.
    if (file.write(block) != block.size() || !file.flush())
        return file.errorString();
    return {};
}

} // namespace

BigHtml::BigHtml(Eol eol, std::uint32_t seed)
    : m_eol(eol)
    , m_state(seed & 0x7FFFFFFF)
{
    for (QByteArray &line : m_pool) {
        // Each line aims for 20 to 119 characters; the last token can push it past the target.
        const std::uint32_t want = 20 + random(100);
        std::uint32_t length = 0;
        while (length < want) {
            const char *token
                    = random(4) == 0 ? kTags[random(kTagCount)] : kWords[random(kWordCount)];
            if (!line.isEmpty())
                line += ' ';
            line += token;
            length += std::uint32_t(qstrlen(token)) + 1;
        }
    }
}

std::uint32_t BigHtml::random(std::uint32_t n)
{
    m_state = (1103515245u * m_state + 12345u) & 0x7FFFFFFF;
    // The low 8 bits are dropped before the modulo, which returns a value in 0 to n-1.
    return (m_state >> 8) % n;
}

QByteArray BigHtml::NextLine()
{
    const bool lf = m_eol == Lf || (m_eol == Mixed && m_line % 3 == 0);
    ++m_line;
    return m_pool[random(kPoolSize)] + (lf ? "\n" : "\r\n");
}

QString BigHtml::WriteFile(const QString &path, qint64 bytes, Eol eol)
{
    BigHtml text(eol);
    return writeLines(
            path,
            [bytes](qint64 size, qint64) { return size < bytes; },
            [&] { return text.NextLine(); });
}

QString BigHtml::WriteLines(const QString &path, qint64 count, Eol eol, const QByteArray &prefix)
{
    BigHtml text(eol);
    return writeLines(
            path,
            [count](qint64, qint64 lines) { return lines < count; },
            [&] { return prefix + text.NextLine(); });
}
