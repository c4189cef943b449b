#pragma once

#include "encoding.h"

#include <QByteArray>
#include <QByteArrayView>

class QMimeData;

// Document text in drag-and-drop and clipboard data. Other programs get plain text; beside
// it goes a private format with the exact bytes and the encoding of the document they came
// from, so that moving or copying text inside Quillix keeps bytes that are no characters (a
// stray Windows-1252 byte in a UTF-8 document, part of a character cut by the selection)
// as they were.
namespace TextMime {

inline constexpr char BytesFormat[] = "application/x-quillix-bytes";

// Data for document bytes in the encoding.
QMimeData *MimeData(QByteArrayView bytes, TextEncoding encoding);

// The text of the data as bytes for a document in the encoding: the exact bytes when they
// come from a document of that encoding, otherwise its characters converted (bytes that
// are no characters stay as they are). With ok given, it says whether the encoding could
// hold every character.
QByteArray BytesFor(const QMimeData *data, TextEncoding encoding, bool *ok = nullptr);

} // namespace TextMime
