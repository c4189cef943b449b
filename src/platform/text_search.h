#pragma once

#include "encoding.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

// Letter case is ignored by comparing characters by their folded forms, Unicode's simple
// case folding: two characters are the same without regard to case exactly when their
// folded forms are equal, so it holds both ways (s is ſ as ſ is s, k is the Kelvin sign as
// the Kelvin sign is k). Searches and Difference compare through these functions alone.
namespace CaseFold {

// The folded form of a character.
char32_t fold(char32_t c);

// A byte of a UTF-8 document that begins no character is read alone and has a key of its
// own beyond Unicode, kByteKey + the byte: it is the same only as that byte.
inline constexpr char32_t kByteKey = 0x110000;

// The keys of single bytes: in Windows-1252 the folded form of each byte's character, in
// UTF-8 that of each ASCII byte (the others begin longer characters or none, and have
// their byte keys here).
using ByteKeys = std::array<char32_t, 256>;
const ByteKeys &byteKeys(TextEncoding encoding);

// A character of document bytes as a comparison without regard to case reads it.
struct Unit
{
    char32_t key; // its folded form, or its byte's key
    int length;   // in bytes
};
Unit utf8UnitAt(const uchar *p, qsizetype n);
// The character that begins at p (n > 0 bytes available). keys are byteKeys(encoding),
// which a caller that reads many characters looks up once.
inline Unit unitAt(const uchar *p, qsizetype n, TextEncoding encoding, const ByteKeys &keys)
{
    if (encoding == TextEncoding::Windows1252 || p[0] < 0x80)
        return {keys[p[0]], 1};
    return utf8UnitAt(p, n);
}

} // namespace CaseFold

// Finds a text in a run of document bytes, with or without regard to letter case. It
// works on the control's own buffer, so a search never copies the document.
class TextMatcher
{
public:
    TextMatcher(QByteArrayView needle, TextEncoding encoding, bool matchCase);

    bool isEmpty() const { return m_needle.isEmpty(); }

    // Start of the first match in hay[from, size), or -1. A match ends at or before
    // size; its length in bytes (which may differ from the needle's when case is
    // ignored in UTF-8) goes to *matchLength.
    qsizetype findIn(const char *hay, qsizetype size, qsizetype from, qsizetype *matchLength) const;

private:
    enum class Mode { Exact, FoldedBytes, FoldedCodePoints };

    qsizetype findExact(const char *hay, qsizetype size, qsizetype from) const;
    qsizetype findFolded(const uchar *hay,
                         qsizetype size,
                         qsizetype from,
                         qsizetype *matchLength) const;
    qsizetype findFoldedBytes(const uchar *hay, qsizetype size, qsizetype from) const;
    qsizetype findCodePoints(const uchar *hay,
                             qsizetype size,
                             qsizetype from,
                             qsizetype *matchLength) const;
    // The length of the match that begins at pos, read by characters, or -1.
    qsizetype matchAt(const uchar *hay,
                      qsizetype size,
                      qsizetype pos,
                      const CaseFold::ByteKeys &keys) const;

    Mode m_mode = Mode::Exact;
    QByteArray m_needle; // folded for FoldedBytes
    std::array<uchar, 256> m_fold{};
    std::array<qsizetype, 256> m_skip{};
    // The cases of the needle's first byte, then those of its last (a byte alone given
    // twice): a search by bytes tries only the starts that hold them.
    std::optional<std::array<uchar, 4>> m_edgeBytes;
    QList<char32_t> m_keys;              // the needle's units' keys, when read by characters
    std::array<bool, 256> m_firstByte{}; // in UTF-8, the bytes a match may begin with
    // In UTF-8, for an ASCII needle: the characters beyond ASCII that fold together with
    // one of its letters (ſ with s, the Kelvin sign with k), as bytes.
    QList<QByteArray> m_wideFellows;
};

// Whether a character is part of a word when searching for whole words: letters with
// the combining marks that belong to them (a Thai vowel sign, a combining accent),
// decimal digits and the underscore. Other numbers, such as superscript digits and
// fractions, are not: "m" is a whole word in "m" followed by a superscript two.
bool isWordCodePoint(char32_t cp);

// Whether a whole-word match may not begin or end at pos: the characters on both sides
// of it are word characters. text holds the document's bytes from at least four before
// pos to four after it (fewer at the document's ends); its ends are the document's.
bool splitsWord(const uchar *text, qsizetype size, qsizetype pos, TextEncoding encoding);
inline constexpr qsizetype kWordContext = 4;

namespace Utf8 {
// Decodes the sequence at p (n bytes available); *len gets its length. Invalid or
// cut-off sequences decode as one byte.
char32_t decode(const uchar *p, qsizetype n, int *len);
} // namespace Utf8
