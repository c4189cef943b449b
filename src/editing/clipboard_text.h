#pragma once

#include "platform/encoding.h"

#include <QByteArray>

class TextEditor;

// Document text on the clipboard, in the form of TextMime: plain text for other programs,
// the exact bytes for Quillix.
namespace ClipboardText {

// Puts the editor's selection on the clipboard, replacing whatever it held.
void PutSelection(const TextEditor &editor);

// What the clipboard holds now, as bytes for a document in the encoding (TextMime::BytesFor).
QByteArray ClipboardBytes(TextEncoding encoding, bool *ok = nullptr);

} // namespace ClipboardText
