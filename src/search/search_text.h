#pragma once

#include "platform/encoding.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TextEditor;

// The text of the find or the replace box. It is Unicode in the box and is matched as
// bytes of each document's encoding; a line break in the box is the document's CR LF.
// Text taken from a document's selection keeps its exact bytes (a lone CR or LF, bytes
// that are not characters) for documents of that encoding until the box is edited.
class SearchText
{
public:
    SearchText() = default;
    // Text typed into a box.
    explicit SearchText(const QString &boxText);
    // The selected bytes of a document.
    static SearchText fromDocument(QByteArrayView bytes, const TextEditor &document);

    // The text the box shows: line breaks as "\n".
    QString boxText() const { return m_boxText; }
    bool isEmpty() const { return m_boxText.isEmpty() && m_bytes.isEmpty(); }

    // The bytes that stand for this text in the document; nothing when the document's
    // encoding cannot hold a character of it.
    std::optional<QByteArray> bytesFor(const TextEditor &document) const;

private:
    QString m_boxText;
    QByteArray m_bytes; // exact bytes for m_encoding, when taken from a document
    TextEncoding m_encoding = TextEncoding::Utf8;
};
