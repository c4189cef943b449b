#pragma once

class frmChild;

namespace LineEndRepair {

// Edit > Fix New Line Characters: every line feed without a carriage return before it
// becomes CR LF, in busy mode (Esc stops it, keeping what was done), and the number of
// replacements is reported.
void FixNewLineCharacters(frmChild &window);

} // namespace LineEndRepair
