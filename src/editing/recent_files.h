#pragma once

#include <QString>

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

// A click on an entry opens the path its caption holds from the fourth character on.
void OnClick(const Items &items, frmParent &frame);

} // namespace RecentFiles

namespace Module1 {

// Puts the path at the top of the frame's list (moving it there when it is already in
// items 1 to 8, letter case aside) and copies the list into every document window.
void AddRecentFile(frmParent &frame, const QString &path);

// Copies the frame's visible recent-file items into the window's, stopping at the first
// hidden one.
void CopyRecentMenu(frmParent &frame, frmChild &window);

} // namespace Module1
