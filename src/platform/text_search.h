#pragma once

#include "encoding.h"

#include <QByteArray>
#include <QList>

#include <array>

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
    qsizetype findFolded(const uchar *hay, qsizetype size, qsizetype from) const;
    qsizetype findCodePoints(const uchar *hay,
                             qsizetype size,
                             qsizetype from,
                             qsizetype *matchLength) const;

    Mode m_mode = Mode::Exact;
    QByteArray m_needle; // folded for FoldedBytes
    std::array<uchar, 256> m_fold{};
    std::array<qsizetype, 256> m_skip{};
    QList<char32_t> m_foldedCodePoints;
    std::array<bool, 256> m_firstByte{}; // possible first bytes of a code-point match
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
