#pragma once

#include <QtGlobal>

#include <functional>

class TextEditor;
class frmChild;

namespace LineEndRepair {

// Edit > Fix New Line Characters: every line feed without a carriage return before it
// becomes CR LF, in busy mode (Esc stops it, keeping what was done), and the number of
// replacements is reported. The whole repair is one undo step.
void FixNewLineCharacters(frmChild &window);

// The repair itself, on the editor's whole text. Line feeds are taken in order from the
// start; before each, carryOn is called, and the repair stops there when it returns false.
// Returns the number of line feeds repaired. The text and the selection end as they would
// after finding each line feed in turn (Find of "\n") and replacing the selection by
// CR LF when it is a bare line feed: the last line feed found is selected, from its
// carriage return when it has one, or, when it was repaired, the caret is after it; with
// no line feed the selection stays. The edits form one undo step (none when nothing was
// repaired), which leaves the caret as undoing each repair in turn would: after the first
// line feed repaired.
qint64 Repair(TextEditor &editor, const std::function<bool()> &carryOn);

} // namespace LineEndRepair
