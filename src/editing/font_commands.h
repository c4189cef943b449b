#pragma once

class frmChild;
class frmParent;

namespace FontCommands {

// Options > Font...: the font dialog, starting from the document's font name and size.
// Its outcome is taken as it is, also after Cancel (name and size then stay).
void ChooseFont(frmChild &window);

// The toolbar's "Font": shows the active document in the DOS font "Terminal" and back.
void ToggleDosFont(frmParent &frame);

} // namespace FontCommands
