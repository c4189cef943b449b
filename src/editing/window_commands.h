#pragma once

class QMenu;
class frmChild;
class frmParent;

// The Options and Window menus of the document windows and the frame, and the
// arrangements of the document windows.
namespace WindowCommands {

enum Arrangement { Cascade = 0, TileHorizontally = 1, TileVertically = 2, ArrangeIcons = 3 };

// Arranges the document windows: cascaded; one above the other, each as wide as the
// frame (1); side by side, each as high as the frame (2); or the minimised ones in a row
// along the bottom (3).
void Arrange(frmParent &frame, int arrangement);

// When a document window's Options menu opens: the toolbar items show whether each
// toolbar is visible, and "Include Optional End Tags" whether the option is on.
void UpdateOptionsMenu(frmChild &window);
// "Include Optional End Tags": switches the option (one for all windows) and this window's
// check mark.
void ToggleEndTags(frmChild &window);

// The open document windows at the end of a Window menu, the active one checked.
void ListWindows(frmParent &frame, QMenu *menu);

} // namespace WindowCommands
