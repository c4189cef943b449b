#pragma once

class frmParent;

// Copies of old bytes that a write in place kept and that no running copy of the program
// owns: the write was cut off (the copy was killed, the system went down), or the old
// bytes could not be put back after it failed. The file may then hold a mix of old and
// new text, and the copy is the only whole one of its old text.
namespace KeptBackups {

// Asks, one kept copy at a time, whether to put the old text back into its file. Yes
// writes the copy's bytes over the file and removes the copy (it stays, with a message,
// when they cannot be written), No removes the copy and leaves the file as it is, Cancel
// keeps it and the rest for the next start. A copy still being made when its writer
// ended goes without a question: the file was not touched yet.
void Offer(frmParent &frame);

} // namespace KeptBackups
