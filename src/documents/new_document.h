#pragma once

#include <QByteArray>

#include <cstdint>

class frmChild;
class frmParent;

namespace Module1 {

// The HTML skeleton that New HTML puts in, and where it leaves the caret (inside TITLE).
inline const QByteArray kHtmlSkeleton = QByteArrayLiteral(
        "<HTML>\r\n<HEAD><TITLE></TITLE></HEAD>\r\n<BODY>\r\n\r\n</BODY>\r\n</HTML>\r\n");
constexpr qsizetype kHtmlSkeletonCaret = 21;

// Makes a new empty document window and its entry; the new window becomes the active
// one.
frmChild *NewDocument(frmParent &frame);

// The window and entry alone, as start-up makes Document1: no recent-file copy, no
// change to the toolbars.
frmChild *MakeDocumentWindow(frmParent &frame);

// Puts the HTML skeleton into the active window when it is new and untouched, else into a
// new document window, and shows the HTML toolbar.
void NewHtmlDocument(frmParent &frame);

// Shows (-1) or hides (0) the main toolbar buttons that need a document: those whose key
// begins with a capital letter. Hiding also hides the HTML toolbar.
void ShowDocButtons(frmParent &frame, std::int16_t visible);

} // namespace Module1
