#include "text_search.h"

#include <QChar>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // The characters of one or two bytes in UTF-8 (Latin, Greek, Cyrillic, Hebrew, Arabic
    // and more) from a table, the others from Qt.
    using Table = std::array<char32_t, 0x800>;
    static const Table table = [] {
        Table folded{};
        for (char32_t k = 0; k < folded.size(); ++k)
            folded[k] = QChar::toCaseFolded(k);
        return folded;
    }();
    return c < table.size() ? table[c] : QChar::toCaseFolded(c);
}

const ByteKeys &byteKeys(TextEncoding encoding)
{
    static const ByteKeys utf8 = [] {
        ByteKeys keys{};
        for (int b = 0; b < 256; ++b)
            keys[b] = b < 0x80 ? fold(char32_t(b)) : kByteKey + char32_t(b);
        return keys;
    }();
    static const ByteKeys windows1252 = [] {
        ByteKeys keys{};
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

// Bytes compared by their keys, for a search by bytes: each byte mapped to the first
// byte with its key, so that bytes compare equal exactly when their keys do; and the
// bytes with each byte's key, when two at most (a letter's two cases, or the byte
// twice when it is alone; more would leave the search to Horspool alone).
struct ByteClasses
{
    std::array<uchar, 256> fold;
    std::array<std::optional<std::array<uchar, 2>>, 256> cases;
};

const ByteClasses &byteClasses(TextEncoding encoding)
{
    const auto make = [](TextEncoding encoding) {
        const CaseFold::ByteKeys &keys = CaseFold::byteKeys(encoding);
        ByteClasses classes{};
        QHash<char32_t, uchar> firstWith;
        std::array<uchar, 256> lastWith{}; // by first byte
        std::array<int, 256> count{};      // by first byte
        for (int b = 0; b < 256; ++b) {
            const uchar first = firstWith.value(keys[b], uchar(b));
            firstWith.insert(keys[b], first);
            classes.fold[b] = first;
            lastWith[first] = uchar(b);
            ++count[first];
        }
        for (int b = 0; b < 256; ++b) {
            const uchar first = classes.fold[b];
            if (count[first] <= 2)
                classes.cases[b] = std::array<uchar, 2>{first, lastWith[first]};
        }
        return classes;
    };
    static const ByteClasses utf8 = make(TextEncoding::Utf8);
    static const ByteClasses windows1252 = make(TextEncoding::Windows1252);
    return encoding == TextEncoding::Utf8 ? utf8 : windows1252;
}

// The characters beyond ASCII whose folded form is an ASCII character: ſ (the long s)
// folds to s, the Kelvin sign to k. There are no others (the tests hold every character
// of the Basic Multilingual Plane against the fold; characters beyond it fold among
// themselves); naming them spares a look through all characters at the first search.
constexpr char32_t kFoldingToAscii[] = {0x017F, 0x212A};

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Where the first of the characters begins in hay[from, end), or end. They are characters
// beyond ASCII, given as their UTF-8 bytes (four at most, the first with its high bit set).
qsizetype firstOf(const QList<QByteArray> &chars,
                  const uchar *hay,
                  qsizetype size,
                  qsizetype from,
                  qsizetype end)
{
    qsizetype longest = 0;
    for (const QByteArray &bytes : chars)
        longest = std::max(longest, bytes.size());
    qsizetype pos = from;
#ifdef __SSE2__
    // Sixteen places at a time, each character's bytes compared at once.
    struct Pattern
    {
        __m128i bytes[4];
        qsizetype length;
    };
    QVarLengthArray<Pattern, 2> patterns;
    for (const QByteArray &bytes : chars) {
        Pattern pattern{{}, bytes.size()};
        for (qsizetype k = 0; k < bytes.size(); ++k)
            pattern.bytes[k] = _mm_set1_epi8(bytes[k]);
        patterns.append(pattern);
    }
    for (; pos < end && pos + 16 + longest - 1 <= size; pos += 16) {
        __m128i at[4];
        at[0] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + pos));
        if (_mm_movemask_epi8(at[0]) == 0)
            continue; // ASCII: none begins here
        for (qsizetype k = 1; k < longest; ++k)
            at[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + pos + k));
        unsigned bits = 0;
        for (const Pattern &pattern : patterns) {
            __m128i same = _mm_cmpeq_epi8(at[0], pattern.bytes[0]);
            for (qsizetype k = 1; k < pattern.length; ++k)
                same = _mm_and_si128(same, _mm_cmpeq_epi8(at[k], pattern.bytes[k]));
            bits |= unsigned(_mm_movemask_epi8(same));
        }
        if (bits)
            return std::min(end, pos + std::countr_zero(bits));
    }
#endif
    for (; pos < end; ++pos) {
        for (const QByteArray &bytes : chars) {
            if (size - pos >= bytes.size()
                && std::memcmp(hay + pos, bytes.constData(), bytes.size()) == 0)
                return pos;
        }
    }
    return end;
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
    const bool byCharacters = encoding == TextEncoding::Utf8 && !isAscii(needle);
    if (encoding == TextEncoding::Utf8) {
        const auto *bytes = reinterpret_cast<const uchar *>(needle.data());
        for (qsizetype i = 0; i < needle.size();) {
            const CaseFold::Unit unit = CaseFold::utf8UnitAt(bytes + i, needle.size() - i);
            m_keys.append(unit.key);
            i += unit.length;
        }
        // The bytes a match may begin with: those with the first character's key, and
        // lead bytes of characters beyond ASCII that may fold to it (any, for a character
        // beyond ASCII; for an ASCII one, those of the few that fold to it).
        const char32_t first = m_keys.first();
        const CaseFold::ByteKeys &keys = CaseFold::byteKeys(encoding);
        const bool beyondAscii = first >= 0x80 && first < CaseFold::kByteKey;
        for (int b = 0; b < 256; ++b)
            m_firstByte[b] = keys[b] == first || (beyondAscii && b >= 0xC2 && b <= 0xF4);
        for (const char32_t c : kFoldingToAscii) {
            char utf8[4];
            const QByteArray fellow(utf8, Encoding::writeUtf8(c, utf8));
            m_firstByte[uchar(fellow[0])] |= CaseFold::fold(c) == first;
            if (!byCharacters && m_keys.contains(CaseFold::fold(c)))
                m_wideFellows.append(fellow);
        }
    }
    if (byCharacters) {
        m_mode = Mode::FoldedCodePoints;
        return;
    }
    m_mode = Mode::FoldedBytes;
    const ByteClasses &classes = byteClasses(encoding);
    m_fold = classes.fold;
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
    const auto &firstCases = classes.cases[uchar(m_needle.front())];
    const auto &lastCases = classes.cases[uchar(m_needle.back())];
    if (firstCases && lastCases)
        m_edgeBytes = {(*firstCases)[0], (*firstCases)[1], (*lastCases)[0], (*lastCases)[1]};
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
    const CaseFold::ByteKeys &keys = CaseFold::byteKeys(TextEncoding::Utf8);
    for (qsizetype pos = from; pos < size;) {
        const qsizetype end = std::min(size, pos + block);
        const qsizetype wide = firstOf(m_wideFellows, hay, size, pos, end);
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
            const qsizetype length = m_firstByte[hay[start]] ? matchAt(hay, size, start, keys) : -1;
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
    const auto matchesAt = [&](qsizetype pos) {
        qsizetype i = 0;
        while (i < m - 1 && m_fold[hay[pos + i]] == needle[i])
            ++i;
        return i == m - 1;
    };
    qsizetype pos = from;
#ifdef __SSE2__
    if (m_edgeBytes) {
        // Sixteen starts at a time: those whose first and last bytes are the needle's (in
        // either case) are checked one by one.
        const auto splat = [&](int k) { return _mm_set1_epi8(char((*m_edgeBytes)[k])); };
        const __m128i first1 = splat(0), first2 = splat(1), last1 = splat(2), last2 = splat(3);
        for (; pos + m - 1 + 16 <= size; pos += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + pos));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + pos + m - 1));
            const __m128i firsts
                    = _mm_or_si128(_mm_cmpeq_epi8(a, first1), _mm_cmpeq_epi8(a, first2));
            const __m128i lasts = _mm_or_si128(_mm_cmpeq_epi8(b, last1), _mm_cmpeq_epi8(b, last2));
            for (unsigned bits = unsigned(_mm_movemask_epi8(_mm_and_si128(firsts, lasts))); bits;
                 bits &= bits - 1) {
                const qsizetype at = pos + std::countr_zero(bits);
                if (matchesAt(at))
                    return at;
            }
        }
    }
#endif
    // Horspool for the rest: the last few starts, or all of them.
    const uchar last = needle[m - 1];
    while (pos + m <= size) {
        const uchar b = hay[pos + m - 1];
        if (m_fold[b] == last && matchesAt(pos))
            return pos;
        pos += m_skip[b];
    }
    return -1;
}

qsizetype TextMatcher::findCodePoints(const uchar *hay,
                                      qsizetype size,
                                      qsizetype from,
                                      qsizetype *matchLength) const
{
    const CaseFold::ByteKeys &keys = CaseFold::byteKeys(TextEncoding::Utf8);
    for (qsizetype pos = from;; ++pos) {
        // To the next byte that may begin a match, four bytes at a time.
        while (pos + 4 <= size
               && !(m_firstByte[hay[pos]] | m_firstByte[hay[pos + 1]] | m_firstByte[hay[pos + 2]]
                    | m_firstByte[hay[pos + 3]]))
            pos += 4;
        while (pos < size && !m_firstByte[hay[pos]])
            ++pos;
        if (pos == size)
            return -1;
        const qsizetype length = matchAt(hay, size, pos, keys);
        if (length >= 0) {
            *matchLength = length;
            return pos;
        }
    }
}

qsizetype TextMatcher::matchAt(const uchar *hay,
                               qsizetype size,
                               qsizetype pos,
                               const CaseFold::ByteKeys &keys) const
{
    qsizetype at = pos;
    for (const char32_t want : m_keys) {
        if (at >= size)
            return -1;
        const CaseFold::Unit unit = CaseFold::unitAt(hay + at, size - at, TextEncoding::Utf8, keys);
        if (unit.key != want)
            return -1;
        at += unit.length;
    }
    return at - pos;
}
