#include "encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Encoding {

namespace {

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
    if (!m_valid || block.isEmpty())
        return;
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

char16_t windows1252ToUnicode(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char16_t(byte);
}

QByteArray encode(QStringView text, TextEncoding encoding, bool *ok)
{
    if (ok)
        *ok = true;
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i) {
            if (kHigh1252[i] == u) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            out.append('?');
            if (ok)
                *ok = false;
        } else {
            out.append(char(0x80 + found));
        }
    }
    return out;
}

QString decode(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (const char c : bytes)
        *dst++ = QChar(windows1252ToUnicode(uchar(c)));
    return out;
}

uchar foldWindows1252(uchar b)
{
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
