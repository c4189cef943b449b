#pragma once

#include <array>

class QAction;
class QMenu;
class frmChild;
class frmParent;

namespace RecentFiles {

using Items = std::array<QAction *, 10>;

// The recent-file items of a File menu: item 0 is a separator, items 1 to 9 hold
// entries. All start hidden; entries are contiguous from item 1.
Items AddItems(QMenu *menu);

} // namespace RecentFiles

namespace Module1 {

// Copies the frame's visible recent-file items into the window's, stopping at the first
// hidden one.
void CopyRecentMenu(frmParent &frame, frmChild &window);

} // namespace Module1
