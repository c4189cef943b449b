/*
 * Builds the menus of one document window: seven QMenu objects filled with QAction items, kept in
 * public fields so the window's code can reach them. Menus gives the seven in menu-bar order.
 * BarItems adds the two display actions after them. The menus take the owner widget as parent, so
 * they go when the window goes, while the two displays belong to this object.
 */
#include "child_menus.h"

#include "file_menu.h"
#include "platform/accessible_roles.h"
#include "platform/menu_items.h"

#include <QAction>
#include <QMenu>

using MenuItems::add;
using MenuItems::addSeparator;

// Every field is set only here, so the constructor must have run before Menus or BarItems is used.
ChildMenus::ChildMenus(QWidget *owner)
    : QObject(owner)
{
    mnuFile = new QMenu(QStringLiteral("&File"), owner);
    // The four document items are added between the two calls, so they come after whatever
    // addFileMenuTop adds and before whatever addFileMenuEnd adds.
    addFileMenuTop();
    mnuFileClose = add(mnuFile, QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    mnuFileSave = add(mnuFile, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = add(mnuFile, QStringLiteral("Save &As..."));
    mnuFileInsert = add(mnuFile, QStringLiteral("&Insert..."));
    addFileMenuEnd();

    mnuEdit = new QMenu(QStringLiteral("&Edit"), owner);
    mnuEditUndo = add(mnuEdit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Separators are kept in fields like the items, numbered in menu order.
    mnuEditSep1 = addSeparator(mnuEdit);
    mnuEditCut = add(mnuEdit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = add(mnuEdit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = add(mnuEdit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditDelete = add(mnuEdit, QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete));
    mnuEditSep2 = addSeparator(mnuEdit);
    mnuEditSelectAll
            = add(mnuEdit, QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuEditSep3 = addSeparator(mnuEdit);
    // From here on the shortcut is written into the label text instead of being passed as a key
    // sequence, so add gets none for these items.
    mnuEditLower = add(mnuEdit, QStringLiteral("&Lower Case    Shift+Ctrl+L"));
    mnuEditProper = add(mnuEdit, QStringLiteral("P&roper Case   Shift+Ctrl+P"));
    mnuEditUpper = add(mnuEdit, QStringLiteral("&Upper Case    Shiflt+Ctrl+U"));
    mnuEditSep4 = addSeparator(mnuEdit);
    mnuEditWrap = add(mnuEdit, QStringLiteral("Paragraph &Wrap      Ctrl+§"));
    mnuEditLf = add(mnuEdit, QStringLiteral("&Fix New Line Characters"));
    mnuEditSep5 = addSeparator(mnuEdit);
    mnuEditAttrib = add(mnuEdit, QStringLiteral("&Attributes file (Quillix.att)"));
    mnuEditTags = add(mnuEdit, QStringLiteral("Ta&gs file (Quillix.tag)"));

    mnuInsert = new QMenu(QStringLiteral("&Insert"), owner);
    mnuInsertNbsp = add(mnuInsert, QStringLiteral("&Non Breaking Space   Ctrl+Space"));
    // Spaces pad the label so that the shortcut text sits further right; the counts differ because
    // the two labels differ in length.
    mnuInsertTag = add(mnuInsert,
                       QStringLiteral("&Tag...") + QString(27, QLatin1Char(' '))
                               + QStringLiteral("Alt+Insert"));
    mnuInsertAttribute = add(mnuInsert,
                             QStringLiteral("Tag &Attribute...") + QString(13, QLatin1Char(' '))
                                     + QStringLiteral("Ctrl+Insert"));
    mnuInsertSep1 = addSeparator(mnuInsert);
    mnuInsertHtml = add(mnuInsert, QStringLiteral("<&HTML>"));
    mnuInsertHead = add(mnuInsert, QStringLiteral("<H&EAD>"));
    mnuInsertTitle = add(mnuInsert, QStringLiteral("<T&ITLE>"));
    mnuInsertBody = add(mnuInsert, QStringLiteral("<&BODY>"));

    mnuSearch = new QMenu(QStringLiteral("&Search"), owner);
    mnuSearchFind = add(mnuSearch, QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuSearchFindNext = add(mnuSearch, QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3));
    mnuSearchReplace
            = add(mnuSearch, QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuSearchDifference
            = add(mnuSearch, QStringLiteral("&Difference"), QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuSearchGoToLine
            = add(mnuSearch, QStringLiteral("Go to &Line..."), QKeySequence(Qt::CTRL | Qt::Key_G));

    mnuOptions = new QMenu(QStringLiteral("&Options"), owner);
    mnuOptionsFont = add(mnuOptions, QStringLiteral("&Font..."));
    mnuOptionsSep = addSeparator(mnuOptions);
    mnuOptionsHtmlToolbar = add(
            mnuOptions, QStringLiteral("Show &Html Toolbar"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuOptionsMainToolbar = add(mnuOptions, QStringLiteral("Show &Main Toolbar"));
    mnuOptionsSep2 = addSeparator(mnuOptions);
    mnuOptionsInclude = add(mnuOptions, QStringLiteral("&Include Optional End Tags"));
    // Only these three options show a check mark, and they start unchecked.
    for (QAction *item : {mnuOptionsHtmlToolbar, mnuOptionsMainToolbar, mnuOptionsInclude})
        item->setCheckable(true);

    mnuWindow = new QMenu(QStringLiteral("&Window"), owner);
    mnuWindowCascade = add(mnuWindow, QStringLiteral("&Cascade"));
    mnuWindowTileH = add(mnuWindow, QStringLiteral("Tile &Horizontally"));
    mnuWindowTileV = add(mnuWindow, QStringLiteral("Tile &Vertically"));
    mnuWindowArrange = add(mnuWindow, QStringLiteral("&Arrange Icons"));

    mnuHelp = new QMenu(QStringLiteral("&Help"), owner);
    mnuHelpContents = add(mnuHelp, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1));
    mnuHelpAbout = add(mnuHelp, QStringLiteral("&About Quillix"));

    mnuLine = new QAction(QStringLiteral("|    Line 1"), this);
    mnuChar = new QAction(QString(), this);
    AccessibleRoles::MarkDisplay(mnuLine);
    AccessibleRoles::MarkDisplay(mnuChar);
}

QList<QMenu *> ChildMenus::Menus() const
{
    // This order is the order on the menu bar.
    return {mnuFile, mnuEdit, mnuInsert, mnuSearch, mnuOptions, mnuWindow, mnuHelp};
}

QList<QAction *> ChildMenus::BarItems() const
{
    QList<QAction *> items;
    // menuAction is the action through which a menu appears on a bar, so the bar gets one item per
    // menu: seven, then the two displays, nine in all.
    for (QMenu *menu : Menus())
        items << menu->menuAction();
    items << mnuLine << mnuChar;
    return items;
}
