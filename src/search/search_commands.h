#pragma once

class frmChild;

// The Search menu's Find..., Find Next and Replace... of a document window, and the
// editor keys that set the Find window's options before Find Next.
namespace SearchCommands {

void Find(frmChild &window);
void Replace(frmChild &window);
// Searches on from this document's selection with the Find window hidden: the selected
// text, when there is one, becomes the find text; with neither the window opens.
void FindNext(frmChild &window);
// Ctrl+F3 (both on) and Alt+F3 (both off): Match case and Whole words, then Find Next.
void FindNextWithOptions(frmChild &window, bool matchCaseAndWholeWords);

} // namespace SearchCommands
