#pragma once

class frmChild;

// The editor's keyboard commands: HTML markup, tag-boundary moves, case, the clipboard
// commands, the character code display, the overtype prompt and the window order keys.
namespace EditorKeys {

// The key-down handler of a document window's editor. keyCode is the virtual-key code,
// shift the Shift=1/Ctrl=2/Alt=4 mask; a command that swallows its key sets keyCode to 0.
void KeyDown(frmChild &window, int &keyCode, int shift);

} // namespace EditorKeys
