/*
 * Keeps the recent-file list as ten items in each File menu: a separator and nine entries whose
 * captions hold "&", a digit, a space and the path. The frame's items hold the list. AddRecentFile
 * changes it there and then copies it into every open document window through CopyRecentMenu, so
 * each window's items mirror the frame's. A click on any entry opens the path read back from its
 * caption.
 */
#include "recent_files.h"

#include "documents/child_menus.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "platform/menu_items.h"

#include <QAction>
#include <QMenu>

namespace {

// An entry's caption: "&", its digit, a space and the path, which shows as it is.
void setEntry(QAction *item, const QString &caption)
{
    MenuItems::setCaption(item, caption, 3);
}

} // namespace

namespace RecentFiles {

Items AddItems(QMenu *menu)
{
    Items items;
    items[0] = MenuItems::addSeparator(menu);
    // The entries start with empty captions; AddRecentFile fills them.
    for (int i = 1; i < 10; ++i)
        items[i] = MenuItems::add(menu, QString());
    for (QAction *item : items)
        item->setVisible(false);
    return items;
}

void OnClick(const Items &items, frmParent &frame)
{
    for (int i = 1; i < 10; ++i) {
        QAction *item = items[i];
        MenuItems::onClick(item, item, [item, &frame] {
            // mid(3) drops the "&", the digit and the space.
            Module1::OpenDocument(frame, MenuItems::caption(item).mid(3));
        });
    }
}

} // namespace RecentFiles

namespace Module1 {

void AddRecentFile(frmParent &frame, const QString &path)
{
    const RecentFiles::Items &items = frame.menus->mnuFileRecent;
    int n = 1;
    // n ends at the first hidden entry, at the first entry holding the path, or at 9. For example,
    // when the path is in item 3, n is 3.
    while (n <= 8 && items[n]->isVisible()
           && MenuItems::caption(items[n]).mid(3).compare(path, Qt::CaseInsensitive) != 0)
        ++n;
    std::int16_t &RecentCount = frame.module().RecentCount;
    // The count only grows, up to the number of entries in use.
    if (RecentCount < n)
        RecentCount = std::int16_t(n);
    // Each entry from n down to 2 takes the caption of the one above, renumbered: mid(2) keeps "
    // path" from "&k path". When n is 9 with no match, item 9's old path is lost.
    for (int k = n; k >= 2; --k) {
        setEntry(items[k], QStringLiteral("&%1").arg(k) + MenuItems::caption(items[k - 1]).mid(2));
        items[k]->setVisible(true);
    }
    items[0]->setVisible(true);
    items[1]->setVisible(true);
    setEntry(items[1], QStringLiteral("&1 ") + path);
    DocTable &Docs = frame.module().Docs;
    for (int i = 1; i <= Docs.Count(); ++i) {
        if (Docs[i].Frm)
            CopyRecentMenu(frame, *Docs[i].Frm);
    }
}

void CopyRecentMenu(frmParent &frame, frmChild &window)
{
    const RecentFiles::Items &from = frame.menus->mnuFileRecent;
    const RecentFiles::Items &to = window.menus->mnuFileRecent;
    // This only shows items and never hides any, which is enough because the list never shrinks.
    for (int i = 0; i < 10 && from[i]->isVisible(); ++i) {
        if (i > 0) // item 0 is the separator
            setEntry(to[i], MenuItems::caption(from[i]));
        to[i]->setVisible(true);
    }
}

} // namespace Module1
