#include "difference_compare.h"

#include "platform/encoding.h"
#include "platform/text_editor.h"
#include "platform/text_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Difference {

namespace {

// A character as the comparison sees it: what it is without regard to case (its key),
// its length in bytes, and whether it is a carriage return.
struct Unit
{
    char32_t key;
    int length;
    bool cr;
};

constexpr Unit kBlank{' ', 1, false};

// How many bytes from the start a and b have in common, at most n.
qsizetype commonPrefix(const uchar *a, const uchar *b, qsizetype n)
{
    qsizetype i = 0;
    // Eight bytes at a time up to `until`; false when they differ there (i is then at the
    // first byte that differs).
    const auto words = [&](qsizetype until) {
        if constexpr (std::endian::native == std::endian::little) {
            for (; i + 8 <= until; i += 8) {
                quint64 x, y;
                std::memcpy(&x, a + i, 8);
                std::memcpy(&y, b + i, 8);
                if (x != y) {
                    i += std::countr_zero(x ^ y) / 8;
                    return false;
                }
            }
        }
        return true;
    };
    // Runs between differences are mostly short (the rest of a line): words first, and
    // blocks only for a run that goes on.
    constexpr qsizetype kShortRun = 64;
    constexpr qsizetype kBlock = 256;
    if (!words(std::min(n, kShortRun)))
        return i;
    while (n - i >= kBlock && std::memcmp(a + i, b + i, kBlock) == 0)
        i += kBlock;
    if (!words(n))
        return i;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Whether pos begins a character of UTF-8 text read by characters from `from`, which
// begins one: no character that begins in the three bytes before pos reaches over it.
// (A byte that can lead a sequence always begins a character, since a sequence goes on
// only with continuation bytes.)
bool beginsCharacter(const uchar *text, qsizetype size, qsizetype from, qsizetype pos)
{
    for (qsizetype k = 1; k <= 3 && pos - k >= from; ++k) {
        if (text[pos - k] < 0xC0)
            continue;
        char32_t c = 0;
        if (Encoding::decodeUtf8(text + pos - k, size - (pos - k), &c) > k)
            return false;
    }
    return true;
}

// One document's side of a pair of chunks: a view into its buffer.
struct Side
{
    const uchar *bytes = nullptr;
    qsizetype size = 0;  // bytes in the view: the chunk and the rest of its last character
    qsizetype chunk = 0; // positions in the chunk
};

class Comparer
{
public:
    Comparer(TextEncoding encoding1, TextEncoding encoding2)
        : m_encoding1(encoding1)
        , m_encoding2(encoding2)
        , m_keys1(CaseFold::byteKeys(encoding1))
        , m_keys2(CaseFold::byteKeys(encoding2))
    {
        if (encoding1 != encoding2)
            m_mode = Mode::Mixed;
        else
            m_mode = encoding1 == TextEncoding::Utf8 ? Mode::Utf8 : Mode::Windows1252;
    }

    // Compares one pair of chunks from i1 and i2 (offsets into the chunks, advanced to
    // where the pass stops); true at a difference.
    bool pass(const Side &a, const Side &b, qsizetype &i1, qsizetype &i2) const
    {
        // The pass goes on while neither side has reached its chunk's last position; the
        // first step is always taken.
        const qsizetype last1 = a.chunk - 1;
        const qsizetype last2 = b.chunk - 1;
        for (bool stepped = false; !stepped || (i1 < last1 && i2 < last2); stepped = true) {
            if (m_mode != Mode::Mixed) {
                // Equal bytes are equal characters: a run of them is taken at once, up to
                // a place where a character begins on both sides and not past the end of
                // the pass.
                const qsizetype most = std::min(last1 - i1, last2 - i2);
                if (most > 0 && a.bytes[i1] == b.bytes[i2]) {
                    qsizetype run = commonPrefix(a.bytes + i1, b.bytes + i2, most);
                    if (m_mode == Mode::Utf8) {
                        while (run > 0
                               && !(beginsCharacter(a.bytes, a.size, i1, i1 + run)
                                    && beginsCharacter(b.bytes, b.size, i2, i2 + run)))
                            --run;
                    }
                    if (run > 0) {
                        i1 += run;
                        i2 += run;
                        continue;
                    }
                }
            }
            const Unit x = unitAt(a, i1, m_encoding1, m_keys1);
            // Past the end of the other text (its chunk is empty) there are blanks.
            const Unit y = i2 < b.size ? unitAt(b, i2, m_encoding2, m_keys2) : kBlank;
            if (x.key == y.key) {
                i1 += x.length;
                i2 += y.length;
            } else if (!x.cr && !y.cr) {
                return true;
            } else {
                i1 += x.cr;
                i2 += y.cr;
            }
        }
        return false;
    }

private:
    enum class Mode { Windows1252, Utf8, Mixed };

    static Unit unitAt(const Side &side,
                       qsizetype i,
                       TextEncoding encoding,
                       const CaseFold::ByteKeys &keys)
    {
        const CaseFold::Unit unit = CaseFold::unitAt(side.bytes + i, side.size - i, encoding, keys);
        return {unit.key, unit.length, side.bytes[i] == '\r'};
    }

    TextEncoding m_encoding1;
    TextEncoding m_encoding2;
    const CaseFold::ByteKeys &m_keys1;
    const CaseFold::ByteKeys &m_keys2;
    Mode m_mode;
};

// The chunk of text from pos, and the bytes after it that its last character may take.
Side chunkAt(const TextEditor &text, qsizetype pos, qsizetype length, qsizetype chunkSize)
{
    constexpr qsizetype kLongestCharacter = 4;
    Side side;
    side.chunk = std::clamp<qsizetype>(length - pos, 0, chunkSize);
    if (side.chunk == 0)
        return side;
    const QByteArrayView view
            = text.RangeView(pos, std::min(length, pos + side.chunk + kLongestCharacter));
    side.bytes = reinterpret_cast<const uchar *>(view.data());
    side.size = view.size();
    return side;
}

} // namespace

Reached Compare(const TextEditor &text1,
                qsizetype p1,
                const TextEditor &text2,
                qsizetype p2,
                qsizetype limit,
                const std::function<bool()> &carryOn,
                qsizetype chunkSize)
{
    const Comparer comparer(text1.Encoding(), text2.Encoding());
    chunkSize = std::max<qsizetype>(chunkSize, 1);
    while (p1 < limit) {
        if (!carryOn())
            break;
        // The texts are read anew for each pair: events may have moved their buffers.
        const Side a = chunkAt(text1, p1, text1.Length(), chunkSize);
        if (a.chunk == 0)
            break; // the text has become shorter than the limit
        const Side b = chunkAt(text2, p2, text2.Length(), chunkSize);
        qsizetype i1 = 0, i2 = 0;
        const bool differs = comparer.pass(a, b, i1, i2);
        p1 += i1;
        p2 += i2;
        if (differs)
            break;
    }
    return {p1, p2};
}

void SelectStop(TextEditor &text, qsizetype pos)
{
    const qsizetype length = text.Length();
    if (pos > 0 && pos < length && text.CharAt(pos) == '\n' && text.CharAt(pos - 1) == '\r') {
        text.SetSelection(pos - 1, pos + 1);
        return;
    }
    text.SetSelStart(pos);
    qsizetype characterLength = 1;
    if (text.Encoding() == TextEncoding::Utf8 && pos >= 0 && pos < length) {
        const QByteArrayView bytes = text.RangeView(pos, std::min(length, pos + 4));
        int n = 1;
        Utf8::decode(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(), &n);
        characterLength = n;
    }
    text.SetSelLength(characterLength);
    if (text.SelLength() == 0)
        text.Find("\n", pos - 1, pos + 2);
}

} // namespace Difference
