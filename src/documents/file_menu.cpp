/*
 * Fills the shared File menu in two passes, so that an owner can put its own items between the New
 * and Open group and the recent files with Exit.
 */
#include "file_menu.h"

#include "platform/menu_items.h"

void FileMenuItems::addFileMenuTop()
{
    using MenuItems::add;
    mnuFileNew = add(mnuFile, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileNewHtml = add(mnuFile, QStringLiteral("New &HTML"));
    mnuFileOpen = add(mnuFile, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
}

void FileMenuItems::addFileMenuEnd()
{
    mnuFileRecent = RecentFiles::AddItems(mnuFile);
    mnuFileSep = MenuItems::addSeparator(mnuFile);
    mnuFileExit = MenuItems::add(mnuFile, QStringLiteral("E&xit"));
}
