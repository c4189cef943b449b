#pragma once

#include "platform/encoding.h"

#include <QByteArray>
#include <QByteArrayView>

class QMimeData;
class TextEditor;

// Document text on the clipboard. Other programs get plain text; beside it goes a private
// format with the exact bytes and the encoding of the document they came from, so that
// Cut or Copy then Paste inside Quillix gives back bytes that are no characters (a stray
// Windows-1252 byte in a UTF-8 document, part of a character cut by the selection) as
// they were.
namespace ClipboardText {

inline constexpr char BytesFormat[] = "application/x-quillix-bytes";

// Clipboard data for document bytes in the encoding.
QMimeData *MimeData(QByteArrayView bytes, TextEncoding encoding);

// Puts the editor's selection on the clipboard, replacing whatever it held.
void PutSelection(const TextEditor &editor);

// The text of the data as bytes for a document in the encoding: the exact bytes when they
// come from a document of that encoding, otherwise its characters converted (bytes that
// are no characters stay as they are). With ok given, it says whether the encoding could
// hold every character.
QByteArray BytesFor(const QMimeData *data, TextEncoding encoding, bool *ok = nullptr);

// The same for what the clipboard holds now.
QByteArray ClipboardBytes(TextEncoding encoding, bool *ok = nullptr);

} // namespace ClipboardText
