#pragma once

class frmParent;

namespace Module1 {

// Help > Contents: the program's help file at its contents, then the focus back to the
// active document.
void ShowHelpContents(frmParent &frame);

} // namespace Module1

namespace HelpCommands {

// The help file's name in the program's directory.
inline constexpr char kHelpFile[] = "Quillix.html";

// Help > About Quillix: the About window, modal.
void ShowAbout(frmParent &frame);

} // namespace HelpCommands
