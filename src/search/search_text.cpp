#include "search_text.h"

#include "platform/text_editor.h"

#include <algorithm>

namespace {

// One character of document bytes as the box shows it.
struct BoxCharacter
{
    int bytes;      // how many bytes it takes
    char32_t shown; // what the box shows for it
    bool crLf;      // a CR LF, which a document counts as two characters
};

// The box shows every line break, CR LF or lone, as one line break, and a byte that is
// not a character as U+FFFD.
BoxCharacter boxCharacterAt(const uchar *p, qsizetype n, TextEncoding encoding)
{
    if (p[0] == '\r' && n > 1 && p[1] == '\n')
        return {2, U'\n', true};
    if (p[0] == '\r')
        return {1, U'\n', false};
    if (p[0] < 0x80)
        return {1, p[0], false};
    if (encoding == TextEncoding::Windows1252)
        return {1, Encoding::windows1252ToUnicode(p[0]), false};
    char32_t c = 0;
    const int length = Encoding::decodeUtf8(p, n, &c);
    if (length == 0)
        return {1, QChar::ReplacementCharacter, false};
    return {length, c, false};
}

// Calls `step` with each box character of the bytes while it answers true.
template<typename Step>
void forEachBoxCharacter(QByteArrayView bytes, TextEncoding encoding, Step &&step)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype at = 0; at < bytes.size();) {
        const BoxCharacter character = boxCharacterAt(p + at, bytes.size() - at, encoding);
        if (!step(character))
            return;
        at += character.bytes;
    }
}

qsizetype boxUnits(char32_t c)
{
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

// The box shows every line break, CR LF or lone, as one line break.
QString withBoxLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

SearchText::SearchText(const QString &boxText)
    : m_boxText(withBoxLineBreaks(boxText))
{}

SearchText SearchText::fromDocument(QByteArrayView bytes, const TextEditor &document)
{
    SearchText text;
    text.m_encoding = document.Encoding();
    text.m_boxText.reserve(bytes.size());
    forEachBoxCharacter(bytes, text.m_encoding, [&](const BoxCharacter &character) {
        text.m_boxText += QStringView(QChar::fromUcs4(character.shown));
        return true;
    });
    if (!bytes.isEmpty())
        text.m_exact = {Exact{0, text.m_boxText.size(), bytes.toByteArray()}};
    return text;
}

qsizetype SearchText::characterCount() const
{
    qsizetype count = 0;
    // Typed text: a line break is the document's CR LF.
    const auto typed = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (!m_boxText[i].isLowSurrogate())
                count += m_boxText[i] == QLatin1Char('\n') ? 2 : 1;
        }
    };
    qsizetype at = 0;
    for (const Exact &stretch : m_exact) {
        typed(at, stretch.from);
        forEachBoxCharacter(stretch.bytes, m_encoding, [&](const BoxCharacter &character) {
            count += character.crLf ? 2 : 1;
            return true;
        });
        at = stretch.to;
    }
    typed(at, m_boxText.size());
    return count;
}

SearchText::Exact SearchText::part(const Exact &stretch, qsizetype from, qsizetype to) const
{
    // The bytes before the box character at `units` from the stretch's start.
    const auto bytesBefore = [&](qsizetype units) {
        qsizetype bytes = 0;
        forEachBoxCharacter(stretch.bytes, m_encoding, [&](const BoxCharacter &character) {
            if (units <= 0)
                return false;
            units -= boxUnits(character.shown);
            bytes += character.bytes;
            return true;
        });
        return bytes;
    };
    const qsizetype first = bytesBefore(from - stretch.from);
    return Exact{from, to, stretch.bytes.mid(first, bytesBefore(to - stretch.from) - first)};
}

SearchText SearchText::edited(const QString &boxText, qsizetype keepHead, qsizetype keepTail) const
{
    SearchText text;
    text.m_boxText = boxText;
    text.m_encoding = m_encoding;
    const QString &old = m_boxText;
    const qsizetype shorter = std::min(old.size(), boxText.size());

    // The characters the two texts share at their start and at their end, within what
    // the edit left alone; a character outside the BMP is not cut in two.
    qsizetype head = 0;
    const qsizetype headLimit = std::clamp<qsizetype>(keepHead, 0, shorter);
    while (head < headLimit && old[head] == boxText[head])
        ++head;
    if (head > 0 && head < old.size() && old[head].isLowSurrogate())
        --head;
    qsizetype tail = 0;
    const qsizetype tailLimit = std::clamp<qsizetype>(keepTail, 0, shorter - head);
    while (tail < tailLimit && old[old.size() - 1 - tail] == boxText[boxText.size() - 1 - tail])
        ++tail;
    if (tail > 0 && old[old.size() - tail].isLowSurrogate())
        --tail;

    const qsizetype tailFrom = old.size() - tail;
    const qsizetype shift = boxText.size() - old.size();
    for (const Exact &stretch : m_exact) {
        if (stretch.from < head)
            text.m_exact << part(stretch, stretch.from, std::min(stretch.to, head));
        if (stretch.to > tailFrom) {
            Exact moved = part(stretch, std::max(stretch.from, tailFrom), stretch.to);
            moved.from += shift;
            moved.to += shift;
            text.m_exact << moved;
        }
    }
    return text;
}

std::optional<QByteArray> SearchText::bytesFor(const TextEditor &document) const
{
    // Typed text in the document's encoding; a line break is the document's CR LF.
    const auto typed = [&](qsizetype from, qsizetype to) -> std::optional<QByteArray> {
        QString text = m_boxText.mid(from, to - from);
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        bool ok = true;
        QByteArray bytes = document.encode(text, &ok);
        if (!ok)
            return std::nullopt;
        return bytes;
    };
    if (document.Encoding() != m_encoding)
        return typed(0, m_boxText.size());
    QByteArray bytes;
    qsizetype at = 0;
    for (const Exact &stretch : m_exact) {
        const std::optional<QByteArray> before = typed(at, stretch.from);
        if (!before)
            return std::nullopt;
        bytes += *before + stretch.bytes;
        at = stretch.to;
    }
    const std::optional<QByteArray> rest = typed(at, m_boxText.size());
    if (!rest)
        return std::nullopt;
    return bytes + *rest;
}
