#pragma once

#include <QString>

#include <cstdint>

class frmChild;
class frmParent;

namespace Module1 {

// Opens the file into the active window when that is new and untouched, else into a new
// document window. A file that cannot be read gets "Can't open file: " and its path.
void OpenDocument(frmParent &frame, const QString &path);

// Writes entry index's text to path, ending it with CR LF. On success the window takes
// the path as its caption and counts as saved; on failure the system's description of it
// is shown and nothing about the window changes.
bool WriteDocument(frmParent &frame, std::int16_t index, const QString &path);

// Asks for a name and writes entry index's document there; true when it was written.
bool SaveDocumentAs(frmParent &frame, std::int16_t index);

// Shows the Open dialog next to the active document; false when it was cancelled.
bool AskOpenFileName(frmParent &frame, QString *result);

// Opens every file of an Open dialog result.
void OpenFileList(frmParent &frame, const QString &result);

} // namespace Module1

namespace DocumentFiles {

// File > Open: the Open dialog, then every file chosen.
void OpenChosenFiles(frmParent &frame);

// File > Save: writes to the window's file, or asks for one; true when written.
bool Save(frmChild &window);

// File > Insert: the chosen files go in at the caret, one after the other.
void Insert(frmChild &window);

// Whether a document's first 1000 bytes hold a "<" with a ">" after it.
bool LooksLikeHtml(const QByteArray &start);

} // namespace DocumentFiles
