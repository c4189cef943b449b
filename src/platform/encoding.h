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

// Bytes in the document's encoding. With ok given, it says whether every character
// could be represented (Windows-1252 writes '?' for the others).
QByteArray encode(QStringView text, TextEncoding encoding, bool *ok = nullptr);
QString decode(QByteArrayView bytes, TextEncoding encoding);

// The Unicode character of one Windows-1252 byte; the five unassigned bytes map to the
// C1 control of the same value, so every byte survives a round trip.
char16_t windows1252ToUnicode(uchar byte);

// Lower-case form of a Windows-1252 byte, for comparisons that ignore case.
uchar foldWindows1252(uchar byte);

} // namespace Encoding
