#pragma once

#include <QList>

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
// start. Journals of running copies are left alone, and so are those that another start
// is offering (the one that offers a journal holds a lock on it until it is answered).
//
// Only a journal that holds changes is offered: one of a header (and a base record)
// alone, or one whose text is its file's bytes as they are now (the end came right after
// a save), goes without a question. The text of a journal whose base is its file is
// rebuilt on the copy of the file's bytes kept beside it, or on the file itself while the
// hash of its bytes is still the journal's; otherwise the question says that the file has
// changed since, and offers only to remove or keep the journal. A journal that is too
// large to be read now (or whose copy or file is) is kept with a message; one that is no
// regular file is passed over with a line on standard error. The frame is drawn before
// the first journal is read, and the hourglass shows while one is read and replayed.
//
// Returns the windows it opened: a file named on the command line that is one of them
// opens in that window, not a second time.
QList<frmChild *> Offer(frmParent &frame);

} // namespace Recovery
