/*
 * Builds the frame's four menus, each owned by the given widget, and hands their menu actions to
 * the menu bar in a fixed order.
 */
#include "frame_menus.h"

#include "documents/file_menu.h"
#include "platform/menu_items.h"

#include <QMenu>

using MenuItems::add;

FrameMenus::FrameMenus(QWidget *owner)
    : QObject(owner)
{
    mnuFile = new QMenu(QStringLiteral("&File"), owner);
    // Both calls fill mnuFile, so it has to be created before them.
    addFileMenuTop();
    addFileMenuEnd();

    mnuEdit = new QMenu(QStringLiteral("&Edit"), owner);
    mnuEditAttrib = add(mnuEdit, QStringLiteral("&Attributes file (Quillix.att)"));
    mnuEditTag = add(mnuEdit, QStringLiteral("&Tags file (Quillix.tag)"));

    mnuOptions = new QMenu(QStringLiteral("&Options"), owner);
    mnuOptionsToolbar = add(mnuOptions, QStringLiteral("Show &Toolbar"));
    // Checkable so that the frame can show whether the main toolbar is visible each time the
    // Options menu opens.
    mnuOptionsToolbar->setCheckable(true);

    mnuHelp = new QMenu(QStringLiteral("&Help"), owner);
    mnuHelpContents = add(mnuHelp, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1));
    mnuHelpAbout = add(mnuHelp, QStringLiteral("&About Quillix"));
}

QList<QAction *> FrameMenus::BarItems() const
{
    // This order is the order on the menu bar: File, Edit, Options, Help.
    return {mnuFile->menuAction(),
            mnuEdit->menuAction(),
            mnuOptions->menuAction(),
            mnuHelp->menuAction()};
}
