#pragma once

class frmChild;
class frmParent;

namespace Module1 {

// Whether the window may close.
bool QueryUnload(frmChild &window);

// The window closes: its entry leaves the table and the later entries move down; when it
// was the last, the document buttons and the HTML toolbar are hidden.
void Unload(frmChild &window);

// Asks every document window in turn whether it may close; when one stays open nothing
// closes and the answer is false. Otherwise every document window closes.
bool CloseAllDocuments(frmParent &frame);

} // namespace Module1
