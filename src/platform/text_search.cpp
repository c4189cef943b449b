#include "text_search.h"

#include <QChar>

#include <algorithm>
#include <cstring>

bool isWordCodePoint(char32_t cp)
{
    if (cp == '_')
        return true;
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

namespace Utf8 {

char32_t decode(const uchar *p, qsizetype n, int *len)
{
    char32_t c = 0;
    *len = Encoding::decodeUtf8(p, n, &c);
    if (*len > 0)
        return c;
    *len = 1; // a byte that is not a character stands for itself
    return p[0];
}

} // namespace Utf8

namespace {

bool isWordCharAt(const uchar *text, qsizetype size, qsizetype pos, TextEncoding encoding)
{
    if (pos < 0 || pos >= size)
        return false;
    if (encoding == TextEncoding::Windows1252)
        return isWordCodePoint(Encoding::windows1252ToUnicode(text[pos]));
    int len = 1;
    return isWordCodePoint(Utf8::decode(text + pos, std::min<qsizetype>(4, size - pos), &len));
}

bool isWordCharBefore(const uchar *text, qsizetype size, qsizetype pos, TextEncoding encoding)
{
    if (pos <= 0)
        return false;
    qsizetype start = pos - 1;
    if (encoding == TextEncoding::Utf8) {
        // Back to the lead byte of the character that ends at pos (at most four bytes).
        while (start > 0 && pos - start < 4 && (text[start] & 0xC0) == 0x80)
            --start;
    }
    return isWordCharAt(text, size, start, encoding);
}

} // namespace

bool splitsWord(const uchar *text, qsizetype size, qsizetype pos, TextEncoding encoding)
{
    return isWordCharBefore(text, size, pos, encoding) && isWordCharAt(text, size, pos, encoding);
}

namespace {

char32_t foldCodePoint(char32_t cp)
{
    return QChar::toCaseFolded(cp);
}

void addFirstBytes(std::array<bool, 256> &set, char32_t cp)
{
    const QByteArray bytes = QString::fromUcs4(&cp, 1).toUtf8();
    if (!bytes.isEmpty())
        set[uchar(bytes[0])] = true;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

TextMatcher::TextMatcher(QByteArrayView needle, TextEncoding encoding, bool matchCase)
    : m_needle(needle.toByteArray())
{
    if (matchCase || m_needle.isEmpty())
        return;
    if (encoding == TextEncoding::Utf8 && !isAscii(needle)) {
        m_mode = Mode::FoldedCodePoints;
        const QString text = QString::fromUtf8(needle);
        for (const char32_t cp : text.toUcs4()) {
            const char32_t folded = foldCodePoint(cp);
            if (m_foldedCodePoints.isEmpty()) {
                // Any multi-byte character may fold to the first one (the Kelvin sign
                // to k, capital sharp s to ß), so every lead byte is a candidate.
                addFirstBytes(m_firstByte, cp);
                for (const char32_t v : {folded, QChar::toUpper(folded), QChar::toLower(folded)})
                    addFirstBytes(m_firstByte, v);
                for (int b = 0xC2; b <= 0xF4; ++b)
                    m_firstByte[b] = true;
            }
            m_foldedCodePoints.append(folded);
        }
        return;
    }
    m_mode = Mode::FoldedBytes;
    for (int b = 0; b < 256; ++b) {
        if (encoding == TextEncoding::Windows1252)
            m_fold[b] = Encoding::foldWindows1252(uchar(b));
        else
            m_fold[b] = (b >= 'A' && b <= 'Z') ? uchar(b + 32) : uchar(b);
    }
    for (char &c : m_needle)
        c = char(m_fold[uchar(c)]);
    // Horspool shifts, indexed by the raw byte so the loop folds nothing it skips.
    const qsizetype m = m_needle.size();
    std::array<qsizetype, 256> foldedSkip;
    foldedSkip.fill(m);
    for (qsizetype i = 0; i + 1 < m; ++i)
        foldedSkip[uchar(m_needle[i])] = m - 1 - i;
    for (int b = 0; b < 256; ++b)
        m_skip[b] = foldedSkip[m_fold[b]];
}

qsizetype TextMatcher::findIn(const char *hay,
                              qsizetype size,
                              qsizetype from,
                              qsizetype *matchLength) const
{
    *matchLength = m_needle.size();
    if (m_needle.isEmpty() || from < 0 || from >= size)
        return -1;
    switch (m_mode) {
    case Mode::Exact:
        return findExact(hay, size, from);
    case Mode::FoldedBytes:
        return findFolded(reinterpret_cast<const uchar *>(hay), size, from);
    case Mode::FoldedCodePoints:
        return findCodePoints(reinterpret_cast<const uchar *>(hay), size, from, matchLength);
    }
    return -1;
}

qsizetype TextMatcher::findExact(const char *hay, qsizetype size, qsizetype from) const
{
    const void *hit
            = memmem(hay + from, size_t(size - from), m_needle.constData(), m_needle.size());
    return hit ? static_cast<const char *>(hit) - hay : -1;
}

qsizetype TextMatcher::findFolded(const uchar *hay, qsizetype size, qsizetype from) const
{
    const qsizetype m = m_needle.size();
    const auto *needle = reinterpret_cast<const uchar *>(m_needle.constData());
    const uchar last = needle[m - 1];
    for (qsizetype pos = from; pos + m <= size;) {
        const uchar b = hay[pos + m - 1];
        if (m_fold[b] == last) {
            qsizetype i = 0;
            while (i < m - 1 && m_fold[hay[pos + i]] == needle[i])
                ++i;
            if (i == m - 1)
                return pos;
        }
        pos += m_skip[b];
    }
    return -1;
}

qsizetype TextMatcher::findCodePoints(const uchar *hay,
                                      qsizetype size,
                                      qsizetype from,
                                      qsizetype *matchLength) const
{
    for (qsizetype pos = from; pos < size; ++pos) {
        if (!m_firstByte[hay[pos]])
            continue;
        qsizetype at = pos;
        bool matched = true;
        for (const char32_t want : m_foldedCodePoints) {
            if (at >= size) {
                matched = false;
                break;
            }
            int len = 1;
            const char32_t cp = Utf8::decode(hay + at, size - at, &len);
            if (foldCodePoint(cp) != want) {
                matched = false;
                break;
            }
            at += len;
        }
        if (matched) {
            *matchLength = at - pos;
            return pos;
        }
    }
    return -1;
}
