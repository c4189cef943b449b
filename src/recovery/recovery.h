#pragma once

class frmChild;
class frmParent;

// Unsaved work kept through a crash, a kill or a power cut: each document window keeps a
// recovery journal of its unsaved text (RecoveryJournal), and the start that becomes the
// running copy offers back the journals that ended copies left.
namespace Recovery {

// Starts keeping the window's journal; it goes with the window.
void Watch(frmChild &window);
// The window's text was loaded from its file: while the file stays as it is, a journal
// begun on this text needs none of it.
void Loaded(frmChild &window);
// The window's text was written to its file: its journal goes.
void Saved(frmChild &window);

// Asks, one journal at a time, whether to recover the text of a document of a copy that
// no longer runs. Yes opens it as a changed document window with its file's name (or as
// a new document), No removes the journal, Cancel keeps it and the rest for the next
// start. Journals of running copies are left alone.
void Offer(frmParent &frame);

} // namespace Recovery
