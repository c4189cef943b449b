#pragma once

#include "platform/encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

class TextEditor;

// The text of the find or the replace box. It is Unicode in the box and is matched as
// bytes of each document's encoding; a line break typed into the box is the document's
// CR LF. Text taken from a document's selection keeps its exact bytes (a lone CR or LF,
// bytes that are not characters) for documents of that encoding, and an edit of the box
// keeps them for every character it does not touch.
class SearchText
{
public:
    SearchText() = default;
    // Text typed into a box.
    explicit SearchText(const QString &boxText);
    // The selected bytes of a document.
    static SearchText fromDocument(QByteArrayView bytes, const TextEditor &document);

    // The text the box shows: line breaks as "\n", a byte that is not a character as
    // U+FFFD.
    QString boxText() const { return m_boxText; }
    bool isEmpty() const { return m_boxText.isEmpty(); }
    // How many characters the text holds as a document counts them: a CR LF (and a line
    // break typed into the box) is two, a character outside the BMP one, a byte that is
    // not a character one.
    qsizetype characterCount() const;

    // Everything from the start of the box text.
    static constexpr qsizetype kWhole = std::numeric_limits<qsizetype>::max();
    // The text after an edit of the box that made its text `boxText`, where the edit left
    // at least the first `keepHead` and the last `keepTail` characters of the old text
    // alone: the characters that the old and the new text share there keep their
    // document bytes; the rest is typed text.
    SearchText edited(const QString &boxText, qsizetype keepHead, qsizetype keepTail) const;

    // The bytes that stand for this text in the document; nothing when the document's
    // encoding cannot hold a character of it.
    std::optional<QByteArray> bytesFor(const TextEditor &document) const;

private:
    // A stretch [from, to) of the box text that stands for exact document bytes.
    struct Exact
    {
        qsizetype from = 0;
        qsizetype to = 0;
        QByteArray bytes;
    };
    // The part [from, to) of a stretch, cut between box characters.
    Exact part(const Exact &stretch, qsizetype from, qsizetype to) const;

    QString m_boxText;
    // In order. Stretches that touch are kept apart: joined, their bytes could read as
    // other characters (a CR and an LF as one CR LF).
    QList<Exact> m_exact;
    TextEncoding m_encoding = TextEncoding::Utf8; // of the exact bytes
};
