#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A document's bytes are either UTF-8 or Windows-1252, one character per byte. The
// encoding is chosen when a file is read and used wherever text crosses into Qt.
enum class TextEncoding { Utf8, Windows1252 };

namespace Encoding {

// Checks UTF-8 validity block by block, so a file can be checked while it is read.
class Utf8Validator
{
public:
    void feed(QByteArrayView block);
    // True when everything fed so far forms complete, valid UTF-8 sequences.
    bool finish() const { return m_valid && m_tail.isEmpty(); }

private:
    bool m_valid = true;
    QByteArray m_tail; // an incomplete sequence at the end of the last block
};

bool isValidUtf8(QByteArrayView bytes);

// The valid UTF-8 sequence that begins at p (n bytes available): its length, 1 to 4, with
// its character in *c; 0 when p[0] begins none (a byte that is not a character, or a
// sequence cut off by n). Overlong forms, surrogates and values beyond U+10FFFF are not
// characters.
int decodeUtf8(const uchar *p, qsizetype n, char32_t *c);
// Writes the UTF-8 form of c (1 to 4 bytes) to dst and returns its length.
int writeUtf8(char32_t c, char *dst);

// Bytes in the document's encoding. With ok given, it says whether every character
// could be represented (Windows-1252 writes '?' for the others).
QByteArray encode(QStringView text, TextEncoding encoding, bool *ok = nullptr);
QString decode(QByteArrayView bytes, TextEncoding encoding);

// Document bytes in one encoding as bytes in another. Only characters are converted: in
// UTF-8, bytes that form no valid character (a stray Windows-1252 byte, part of a cut
// sequence) are copied as they are. With ok given, it says whether every character could
// be represented (Windows-1252 writes '?' for the others).
QByteArray recode(QByteArrayView bytes, TextEncoding from, TextEncoding to, bool *ok = nullptr);

// The Unicode character of one Windows-1252 byte; the five unassigned bytes map to the
// C1 control of the same value, so every byte survives a round trip.
char16_t windows1252ToUnicode(uchar byte);
// The Windows-1252 byte of a character, or -1 when the encoding has none.
int unicodeToWindows1252(char32_t c);

// Lower-case form of a Windows-1252 byte, for comparisons that ignore case.
uchar foldWindows1252(uchar byte);

} // namespace Encoding
