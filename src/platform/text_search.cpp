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

namespace CaseFold {

char32_t fold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

const std::array<char32_t, 256> &byteKeys(TextEncoding encoding)
{
    using Keys = std::array<char32_t, 256>;
    static const Keys utf8 = [] {
        Keys keys{};
        for (int b = 0; b < 256; ++b)
            keys[b] = b < 0x80 ? fold(char32_t(b)) : kByteKey + char32_t(b);
        return keys;
    }();
    static const Keys windows1252 = [] {
        Keys keys{};
        for (int b = 0; b < 256; ++b)
            keys[b] = fold(Encoding::windows1252ToUnicode(uchar(b)));
        return keys;
    }();
    return encoding == TextEncoding::Utf8 ? utf8 : windows1252;
}

Unit utf8UnitAt(const uchar *p, qsizetype n)
{
    char32_t c = 0;
    const int length = Encoding::decodeUtf8(p, n, &c);
    if (length == 0)
        return {kByteKey + p[0], 1};
    return {fold(c), length};
}

} // namespace CaseFold

namespace {

// For a search by bytes: each byte mapped to the first byte with the same key, so that
// bytes compare equal exactly when their keys do.
const std::array<uchar, 256> &byteFold(TextEncoding encoding)
{
    using Table = std::array<uchar, 256>;
    const auto make = [](TextEncoding encoding) {
        const std::array<char32_t, 256> &keys = CaseFold::byteKeys(encoding);
        Table table{};
        for (int b = 0; b < 256; ++b) {
            int first = 0;
            while (keys[first] != keys[b])
                ++first;
            table[b] = uchar(first);
        }
        return table;
    };
    static const Table utf8 = make(TextEncoding::Utf8);
    static const Table windows1252 = make(TextEncoding::Windows1252);
    return encoding == TextEncoding::Utf8 ? utf8 : windows1252;
}

// The characters beyond ASCII whose folded form is an ASCII character (ſ folds to s, the
// Kelvin sign to k), found once. Characters beyond the Basic Multilingual Plane fold among
// themselves.
const QList<char32_t> &foldingToAscii()
{
    static const QList<char32_t> chars = [] {
        QList<char32_t> found;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c) && CaseFold::fold(c) < 0x80)
                found.append(c);
        }
        return found;
    }();
    return chars;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// The text is gone through in blocks of this many bytes where a search by bytes needs
// a look for other characters first: the bytes are still in the cache when it reads them.
constexpr qsizetype kBlock = 64 * 1024;

} // namespace

TextMatcher::TextMatcher(QByteArrayView needle, TextEncoding encoding, bool matchCase)
    : m_needle(needle.toByteArray())
{
    if (matchCase || m_needle.isEmpty())
        return;
    const auto *bytes = reinterpret_cast<const uchar *>(needle.data());
    if (encoding == TextEncoding::Utf8) {
        for (qsizetype i = 0; i < needle.size();) {
            const CaseFold::Unit unit = CaseFold::utf8UnitAt(bytes + i, needle.size() - i);
            m_foldedCodePoints.append(unit.key);
            i += unit.length;
        }
    }
    if (encoding == TextEncoding::Utf8 && !isAscii(needle)) {
        m_mode = Mode::FoldedCodePoints;
        // An ASCII character folds only with ASCII ones and those beyond ASCII that fold
        // to it; any other character may fold with characters of any lead byte.
        const char32_t first = m_foldedCodePoints.first();
        const std::array<char32_t, 256> &keys = CaseFold::byteKeys(encoding);
        for (int b = 0; b < 256; ++b)
            m_firstByte[b]
                    = keys[b] == first || (b >= 0xC2 && b <= 0xF4 && first < CaseFold::kByteKey);
        return;
    }
    m_mode = Mode::FoldedBytes;
    m_fold = byteFold(encoding);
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
    if (encoding == TextEncoding::Utf8) {
        for (const char32_t c : foldingToAscii()) {
            if (m_foldedCodePoints.contains(CaseFold::fold(c))) {
                char bytes[4];
                m_wideFellows.append(QByteArray(bytes, Encoding::writeUtf8(c, bytes)));
            }
        }
    }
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
        return findFolded(reinterpret_cast<const uchar *>(hay), size, from, matchLength);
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

// A match of an ASCII needle in UTF-8 may hold ſ for s or the Kelvin sign for k, which
// are longer than their letters. The first such character in a match lies within the
// needle's length from its start (everything before it is ASCII), and a match of ASCII
// bytes never reaches over one. So the text is searched by bytes up to the next of these
// characters, and the starts from which a match could reach it are tried by characters.
qsizetype TextMatcher::findFolded(const uchar *hay,
                                  qsizetype size,
                                  qsizetype from,
                                  qsizetype *matchLength) const
{
    if (m_wideFellows.isEmpty())
        return findFoldedBytes(hay, size, from);
    const qsizetype m = m_needle.size();
    const qsizetype block = std::max(kBlock, 2 * m);
    for (qsizetype pos = from; pos < size;) {
        const qsizetype end = std::min(size, pos + block);
        const qsizetype wide = nextWideFellow(hay, size, pos, end);
        const qsizetype hit = findFoldedBytes(hay, wide, pos);
        if (hit >= 0)
            return hit;
        if (wide == end) { // none in this block: every match that starts before end - m is known
            if (end == size)
                return -1;
            pos = end - m + 1;
            continue;
        }
        for (qsizetype start = std::max(pos, wide - m + 1); start <= wide; ++start) {
            const qsizetype length = matchAt(hay, size, start);
            if (length >= 0) {
                *matchLength = length;
                return start;
            }
        }
        pos = wide + 1;
    }
    return -1;
}

qsizetype TextMatcher::findFoldedBytes(const uchar *hay, qsizetype size, qsizetype from) const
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

// Where the first of the wide fellows begins in hay[from, end), or end.
qsizetype TextMatcher::nextWideFellow(const uchar *hay,
                                      qsizetype size,
                                      qsizetype from,
                                      qsizetype end) const
{
    qsizetype first = end;
    for (const QByteArray &bytes : m_wideFellows) {
        for (qsizetype at = from; at < first;) {
            const auto *lead = static_cast<const uchar *>(
                    std::memchr(hay + at, bytes[0], size_t(first - at)));
            if (!lead)
                break;
            at = lead - hay;
            if (size - at >= bytes.size()
                && std::memcmp(lead, bytes.constData(), bytes.size()) == 0)
                first = at;
            ++at;
        }
    }
    return first;
}

qsizetype TextMatcher::findCodePoints(const uchar *hay,
                                      qsizetype size,
                                      qsizetype from,
                                      qsizetype *matchLength) const
{
    for (qsizetype pos = from; pos < size; ++pos) {
        if (!m_firstByte[hay[pos]])
            continue;
        const qsizetype length = matchAt(hay, size, pos);
        if (length >= 0) {
            *matchLength = length;
            return pos;
        }
    }
    return -1;
}

qsizetype TextMatcher::matchAt(const uchar *hay, qsizetype size, qsizetype pos) const
{
    qsizetype at = pos;
    for (const char32_t want : m_foldedCodePoints) {
        if (at >= size)
            return -1;
        const CaseFold::Unit unit = CaseFold::unitAt(hay + at, size - at, TextEncoding::Utf8);
        if (unit.key != want)
            return -1;
        at += unit.length;
    }
    return at - pos;
}
