#include "change_case.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "platform/wait_cursor.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace CaseConversion {

namespace {

bool separatesWords(char32_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}

// Byte tables for one encoding's single-byte characters: ASCII in UTF-8, every byte in
// Windows-1252.
struct ByteTables
{
    std::array<uchar, 256> upper{}, lower{};
};

const ByteTables &windows1252Tables()
{
    static const ByteTables tables = [] {
        ByteTables t;
        for (int b = 0; b < 256; ++b) {
            const char32_t c = Encoding::windows1252ToUnicode(uchar(b));
            const int upper = Encoding::unicodeToWindows1252(QChar::toUpper(c));
            const int lower = Encoding::unicodeToWindows1252(QChar::toLower(c));
            t.upper[b] = uchar(upper < 0 ? b : upper);
            t.lower[b] = uchar(lower < 0 ? b : lower);
        }
        return t;
    }();
    return tables;
}

const ByteTables &asciiTables()
{
    static const ByteTables tables = [] {
        ByteTables t;
        for (int b = 0; b < 256; ++b) {
            t.upper[b] = uchar(b >= 'a' && b <= 'z' ? b - 32 : b);
            t.lower[b] = uchar(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
        return t;
    }();
    return tables;
}

// The characters whose upper case is more than one character (ß to SS, the ligatures,
// Greek with iota subscript) and İ, whose lower case is i with a dot above.
bool hasSpecialCasing(char32_t c)
{
    return c == 0xDF || c == 0x130 || c == 0x149 || c == 0x1F0 || c == 0x390 || c == 0x3B0
           || c == 0x587 || (c >= 0x1E96 && c <= 0x1E9A) || (c >= 0x1F50 && c <= 0x1FFC)
           || (c >= 0xFB00 && c <= 0xFB17);
}

// Writes the UTF-8 form of character c in the other case to dst (room for 16 bytes) and
// returns its length.
int writeConverted(char32_t c, bool upper, char *dst)
{
    if (hasSpecialCasing(c)) { // at most three characters
        const QString s = QString::fromUcs4(&c, 1);
        const QByteArray converted = (upper ? s.toUpper() : s.toLower()).toUtf8();
        std::memcpy(dst, converted.constData(), converted.size());
        return int(converted.size());
    }
    return Encoding::writeUtf8(upper ? QChar::toUpper(c) : QChar::toLower(c), dst);
}

QByteArray convertWindows1252(QByteArrayView bytes, int mode)
{
    const ByteTables &t = windows1252Tables();
    QByteArray out(bytes.size(), Qt::Uninitialized);
    char *dst = out.data();
    bool wordStart = true;
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        const bool upper = mode == Upper || (mode == Proper && wordStart);
        *dst++ = char(upper ? t.upper[b] : t.lower[b]);
        wordStart = separatesWords(b);
    }
    return out;
}

QByteArray convertUtf8(QByteArrayView bytes, int mode)
{
    const ByteTables &ascii = asciiTables();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    // Written through a pointer. Every byte copied takes one byte; a converted character
    // may be longer than the original, so the buffer grows when it might not fit.
    QByteArray out(n + 16, Qt::Uninitialized);
    char *dst = out.data();
    qsizetype o = 0;
    bool wordStart = true;
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        const bool upper = mode == Upper || (mode == Proper && wordStart);
        if (b < 0x80) {
            dst[o++] = char(upper ? ascii.upper[b] : ascii.lower[b]);
            wordStart = separatesWords(b);
            ++i;
            continue;
        }
        wordStart = false;
        char32_t c = 0;
        const int len = Encoding::decodeUtf8(p + i, n - i, &c);
        if (len == 0) { // not a character: the byte stays as it is
            dst[o++] = char(b);
            ++i;
            continue;
        }
        i += len;
        // Room for the longest conversion and, as for every byte written, the rest.
        if (o + 16 + (n - i) > out.size()) {
            out.resize(std::max(out.size() * 3 / 2, o + 16 + (n - i)));
            dst = out.data();
        }
        o += writeConverted(c, upper, dst + o);
    }
    out.truncate(o);
    return out;
}

} // namespace

QByteArray Convert(QByteArrayView bytes, int mode, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? convertUtf8(bytes, mode)
                                          : convertWindows1252(bytes, mode);
}

} // namespace CaseConversion

namespace Module1 {

void ChangeCase(frmParent &frame, std::int16_t mode)
{
    frmChild *window = frame.ActiveDocument();
    if (!window || mode < CaseConversion::Upper || mode > CaseConversion::Proper)
        return;
    TextEditor &Text1 = *window->Text1;
    WaitCursor hourglass; // a large selection takes a while
    if (Text1.SelLength() == 0)
        Text1.SelectCaretStepRight(); // one whole character
    const QByteArray selected = Text1.SelText();
    if (selected.isEmpty())
        return; // at the end of the text
    Text1.SetSelText(CaseConversion::Convert(selected, mode, Text1.Encoding()));
}

} // namespace Module1
