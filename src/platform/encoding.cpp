/*
 * Converts between document bytes and Qt strings for UTF-8 and Windows-1252. validPrefix checks
 * UTF-8 one run at a time, and Utf8Validator feeds it block after block, carrying a sequence cut
 * off at a block's end in m_tail until the next block completes it. decodeUtf8 and writeUtf8
 * handle one character each. In the Windows-1252 mapping, only bytes 0x80 to 0x9F differ from
 * their code point, and those bytes index kHigh1252. encode, decode and recode build on these
 * functions, and foldWindows1252 gives the lower-case byte for comparisons that ignore case.
 */
#include "encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Encoding {

namespace {

// Entry i holds the character of byte 0x80 + i.
const std::array<char16_t, 32> kHigh1252
        = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
           0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the prefix of p made of complete valid sequences; *bad is set when an
// invalid sequence begins at the returned offset (as opposed to one cut off by the end).
qsizetype validPrefix(const uchar *p, qsizetype n, bool *bad)
{
    qsizetype i = 0;
    while (i < n) {
        // Eight bytes with no high bit set are all ASCII and are skipped at once; memcpy reads
        // them without needing alignment.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        uchar lo = 0x80, hi = 0xBF; // allowed range of the second byte
        // Lead bytes 80 to C1 and F5 to FF reach the last branch: continuation bytes cannot lead,
        // C0 and C1 give only overlong forms, and F5 upward lie past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90; // overlong
            if (c == 0xF4)
                hi = 0x8F; // beyond U+10FFFF
        } else {
            *bad = true;
            return i;
        }
        for (int k = 1; k < len; ++k) {
            if (i + k >= n)
                return i; // cut off: decided by the next block
            const uchar b = p[i + k];
            // Only the second byte has the narrowed range. For E0 that range starts at A0, because
            // E0 9F BF would be an overlong form of a two-byte character.
            const bool ok = k == 1 ? (b >= lo && b <= hi) : (b & 0xC0) == 0x80;
            if (!ok) {
                *bad = true;
                return i;
            }
        }
        i += len;
    }
    return i;
}

} // namespace

void Utf8Validator::feed(QByteArrayView block)
{
    // Once the input is invalid, later blocks are ignored and finish stays false.
    if (!m_valid || block.isEmpty())
        return;
    // Example: with tail E2 82 and a block starting AC F0, take is 2 and joined is E2 82 AC F0.
    // done is 3, so the block resumes at index 1, where F0 is checked again as part of the block.
    if (!m_tail.isEmpty()) {
        // Complete the cut-off sequence with the first bytes of this block.
        const qsizetype take = std::min<qsizetype>(4 - m_tail.size(), block.size());
        QByteArray joined = m_tail + block.first(take).toByteArray();
        bool bad = false;
        const qsizetype done = validPrefix(
                reinterpret_cast<const uchar *>(joined.constData()), joined.size(), &bad);
        if (bad) {
            m_valid = false;
            return;
        }
        // A sequence is at most four bytes, so it can still be incomplete only when the block ran
        // out before take reached four; keeping all of joined then loses nothing.
        if (done <= m_tail.size()) { // still incomplete: the block was tiny
            m_tail = joined;
            return;
        }
        block = block.sliced(done - m_tail.size());
        m_tail.clear();
    }
    bool bad = false;
    const qsizetype done
            = validPrefix(reinterpret_cast<const uchar *>(block.data()), block.size(), &bad);
    // Bytes after done are a sequence cut off by the block's end, kept for the next feed; finish
    // counts a leftover tail as invalid.
    if (bad)
        m_valid = false;
    else
        m_tail = block.sliced(done).toByteArray();
}

bool isValidUtf8(QByteArrayView bytes)
{
    Utf8Validator v;
    v.feed(bytes);
    return v.finish();
}

int decodeUtf8(const uchar *p, qsizetype n, char32_t *c)
{
    if (n <= 0)
        return 0;
    const uchar lead = p[0];
    if (lead < 0x80) {
        *c = lead;
        return 1;
    }
    int len = 0;
    char32_t value = 0;
    uchar lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0; // overlong
        if (lead == 0xED)
            hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90; // overlong
        if (lead == 0xF4)
            hi = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // The second byte is checked against the narrowed range before the loop. A cut-off sequence,
    // where n is less than len, returns 0 the same as an invalid one.
    if (n < len || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = value << 6 | (p[k] & 0x3F);
    }
    *c = value;
    return len;
}

int writeUtf8(char32_t c, char *dst)
{
    // The length is chosen by the size of the value: 0xE9 needs two bytes and is written as C3 A9.
    if (c < 0x80) {
        dst[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        dst[0] = char(0xC0 | c >> 6);
        dst[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        dst[0] = char(0xE0 | c >> 12);
        dst[1] = char(0x80 | (c >> 6 & 0x3F));
        dst[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    dst[0] = char(0xF0 | c >> 18);
    dst[1] = char(0x80 | (c >> 12 & 0x3F));
    dst[2] = char(0x80 | (c >> 6 & 0x3F));
    dst[3] = char(0x80 | (c & 0x3F));
    return 4;
}

char16_t windows1252ToUnicode(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char16_t(byte);
}

int unicodeToWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    // Below 0x80, and from 0xA0 to 0xFF, a code point is its own byte. Any other code point gets a
    // byte only where it appears in the table, found by a linear search of its 32 entries.
    for (int i = 0; i < 32; ++i) {
        if (kHigh1252[i] == c)
            return 0x80 + i;
    }
    return -1;
}

QByteArray encode(QStringView text, TextEncoding encoding, bool *ok)
{
    if (ok)
        *ok = true;
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    // The loop goes by UTF-16 code unit, and each unit that has no byte becomes one '?'.
    for (const QChar ch : text) {
        const int byte = unicodeToWindows1252(ch.unicode());
        if (byte < 0) {
            out.append('?');
            if (ok)
                *ok = false;
        } else {
            out.append(char(byte));
        }
    }
    return out;
}

QString decode(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    // Windows-1252 gives exactly one QChar per byte, so the string is sized once and filled in
    // place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (const char c : bytes)
        *dst++ = QChar(windows1252ToUnicode(uchar(c)));
    return out;
}

QByteArray recode(QByteArrayView bytes, TextEncoding from, TextEncoding to, bool *ok)
{
    if (ok)
        *ok = true;
    if (from == to)
        return bytes.toByteArray();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QByteArray out;
    // from differs from to, so the source here is Windows-1252. The first pass sizes the output
    // exactly: each mapped value is below 0x10000, so a byte needs at most three UTF-8 bytes.
    if (to == TextEncoding::Utf8) { // every Windows-1252 byte is a character
        qsizetype size = 0;
        for (qsizetype i = 0; i < n; ++i)
            size += p[i] < 0x80 ? 1 : windows1252ToUnicode(p[i]) < 0x800 ? 2 : 3;
        out.resize(size);
        char *dst = out.data();
        for (qsizetype i = 0; i < n; ++i)
            dst += writeUtf8(windows1252ToUnicode(p[i]), dst);
        return out;
    }
    // Going to Windows-1252, each step writes one byte for one or more bytes read, so n bytes are
    // enough and the output is truncated to what was written; C3 A9 becomes the single byte E9.
    out.resize(n); // every character takes one byte, every other byte stays one
    char *dst = out.data();
    for (qsizetype i = 0; i < n;) {
        char32_t c = 0;
        const int len = p[i] < 0x80 ? 1 : decodeUtf8(p + i, n - i, &c);
        if (len <= 1) { // ASCII, or a byte that is not a character: it stays
            *dst++ = char(p[i++]);
            continue;
        }
        const int byte = unicodeToWindows1252(c);
        if (byte < 0 && ok)
            *ok = false;
        *dst++ = byte < 0 ? '?' : char(byte);
        i += len;
    }
    out.truncate(dst - out.constData());
    return out;
}

uchar foldWindows1252(uchar b)
{
    // ASCII capitals, and 0xC0 to 0xDE except 0xD7, lie 32 below their lower-case form, so 0xC9
    // folds to 0xE9. 0x8A, 0x8C and 0x8E lie 16 below theirs, so 0x8A folds to 0x9A.
    if (b >= 'A' && b <= 'Z')
        return b + 32;
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return b + 32;
    switch (b) {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
        return b + 16;
    case 0x9F: // Ÿ
        return 0xFF;
    default:
        return b;
    }
}

} // namespace Encoding
