#include "recent_files.h"

#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "platform/menu_items.h"

#include <QAction>
#include <QMenu>

namespace RecentFiles {

Items AddItems(QMenu *menu)
{
    Items items;
    items[0] = MenuItems::addSeparator(menu);
    for (int i = 1; i < 10; ++i)
        items[i] = MenuItems::add(menu, QString());
    for (QAction *item : items)
        item->setVisible(false);
    return items;
}

} // namespace RecentFiles

namespace Module1 {

void CopyRecentMenu(frmParent &frame, frmChild &window)
{
    const RecentFiles::Items &from = frame.menus->mnuFileRecent;
    const RecentFiles::Items &to = window.menus->mnuFileRecent;
    for (int i = 0; i < 10 && from[i]->isVisible(); ++i) {
        // The path starts at the fourth character and is shown as it is.
        MenuItems::setCaption(to[i], MenuItems::caption(from[i]), i == 0 ? 0 : 3);
        to[i]->setVisible(true);
    }
}

} // namespace Module1
