#include "frame_menus.h"

#include "platform/menu_items.h"

#include <QMenu>

using MenuItems::add;

FrameMenus::FrameMenus(QWidget *owner)
    : QObject(owner)
{
    mnuFile = new QMenu(QStringLiteral("&File"), owner);
    mnuFileNew = add(mnuFile, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileNewHtml = add(mnuFile, QStringLiteral("New &HTML"));
    mnuFileOpen = add(mnuFile, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileRecent = RecentFiles::AddItems(mnuFile);
    mnuFileSep = MenuItems::addSeparator(mnuFile);
    mnuFileExit = add(mnuFile, QStringLiteral("E&xit"));

    mnuEdit = new QMenu(QStringLiteral("&Edit"), owner);
    mnuEditAttrib = add(mnuEdit, QStringLiteral("&Attributes file (Quillix.att)"));
    mnuEditTag = add(mnuEdit, QStringLiteral("&Tags file (Quillix.tag)"));

    mnuOptions = new QMenu(QStringLiteral("&Options"), owner);
    mnuOptionsToolbar = add(mnuOptions, QStringLiteral("Show &Toolbar"));
    mnuOptionsToolbar->setCheckable(true);

    mnuHelp = new QMenu(QStringLiteral("&Help"), owner);
    mnuHelpContents = add(mnuHelp, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1));
    mnuHelpAbout = add(mnuHelp, QStringLiteral("&About Quillix"));
}

QList<QAction *> FrameMenus::BarItems() const
{
    return {mnuFile->menuAction(),
            mnuEdit->menuAction(),
            mnuOptions->menuAction(),
            mnuHelp->menuAction()};
}
