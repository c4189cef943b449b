#pragma once

class frmChild;

// The Edit menu's Undo, Cut, Copy, Paste, Delete and Select All on a document window's
// editor, with the system clipboard in plain text (and the exact bytes beside it for
// Quillix's own paste, see ClipboardText).
namespace EditCommands {

void Undo(frmChild &window);
// Empties the clipboard, then puts the selected text on it.
void Copy(frmChild &window);
void Cut(frmChild &window);
// Replaces the selection by the clipboard's text: the exact bytes when they were cut or
// copied from a document of the same encoding. A text the document's encoding cannot
// hold is refused with a message and nothing changes.
void Paste(frmChild &window);
// Deletes the selection, or the one caret step after the caret (a CR LF pair at once).
void Delete(frmChild &window);
void SelectAll(frmChild &window);

// When the Edit menu opens: Cut and Copy need a selection, Paste text on the clipboard,
// Undo something to undo.
void UpdateMenu(frmChild &window);

} // namespace EditCommands
