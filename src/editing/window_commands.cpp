/*
 * Arranges the MDI document windows and fills the Options and Window menus of the frame and the
 * document windows. Arrange leaves cascading to Qt. For the other arrangements it sorts the
 * visible windows, in creation order, into shown and minimised ones, then places one group within
 * the viewport. The end-tag option lives in the frame's module, so it is shared by all windows,
 * while each window's check mark is set separately. ListWindows marks the items it adds with a
 * property, so it can remove them on the next call before rebuilding the list.
 */
#include "window_commands.h"

#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/toolbar.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>

namespace WindowCommands {

namespace {

const char kWindowListItem[] = "windowListItem";

} // namespace

void Arrange(frmParent &frame, int arrangement)
{
    QMdiArea *area = frame.mdiArea();
    if (arrangement == Cascade) {
        area->cascadeSubWindows();
        return;
    }
    QList<QMdiSubWindow *> shown, minimised;
    for (QMdiSubWindow *window : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isVisible())
            continue;
        (window->isMinimized() ? minimised : shown) << window;
    }
    const QRect space = area->viewport()->rect();
    if (arrangement == ArrangeIcons) {
        int left = 0;
        for (QMdiSubWindow *window : minimised) {
            const QSize size = window->size();
            // Left to right in creation order, each aligned with the viewport's bottom edge.
            window->move(left, space.bottom() - size.height() + 1);
            left += size.width();
        }
        return;
    }
    if ((arrangement != TileHorizontally && arrangement != TileVertically) || shown.isEmpty())
        return;
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *window = shown[i];
        // Restores maximised windows first, so that the geometry set next takes effect.
        window->showNormal();
        if (arrangement == TileHorizontally) {
            // Integer shares leave no gaps. With a height of 100 and three windows, the tops are
            // 0, 33 and 66 and the heights are 33, 33 and 34, the last row taking the remainder.
            const int top = space.height() * i / n;
            window->setGeometry(0, top, space.width(), space.height() * (i + 1) / n - top);
        } else {
            const int left = space.width() * i / n;
            window->setGeometry(left, 0, space.width() * (i + 1) / n - left, space.height());
        }
    }
}

void UpdateOptionsMenu(frmChild &window)
{
    frmParent &frame = window.Frame();
    window.menus->mnuOptionsHtmlToolbar->setChecked(frame.tlbHtml->isVisibleTo(&frame));
    window.menus->mnuOptionsMainToolbar->setChecked(frame.tlbMain->isVisibleTo(&frame));
    // The option is one for all windows and may have been switched in another one.
    window.menus->mnuOptionsInclude->setChecked(frame.module().IncludeEndTags != 0);
}

void ToggleEndTags(frmChild &window)
{
    std::int16_t &IncludeEndTags = window.Frame().module().IncludeEndTags;
    // ~ turns 0 into -1 and -1 into 0. Any nonzero value counts as on.
    IncludeEndTags = std::int16_t(~IncludeEndTags);
    window.menus->mnuOptionsInclude->setChecked(IncludeEndTags != 0);
}

void ListWindows(frmParent &frame, QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        if (item->property(kWindowListItem).toBool())
            delete item;
    }
    const DocTable &Docs = frame.module().Docs;
    if (Docs.Count() == 0)
        return;
    // The separator is tagged too, so it goes along with the entries next time.
    menu->addSeparator()->setProperty(kWindowListItem, true);
    for (int i = 1; i <= Docs.Count(); ++i) {
        frmChild *window = Docs[i].Frm;
        if (!window)
            continue;
        QString caption = window->Caption();
        // Doubling "&" keeps a caption from gaining a mnemonic.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Numbers follow the Docs index, so empty slots leave gaps. Only numbers 1 to 9 get an "&"
        // accelerator.
        QAction *item = menu->addAction(i < 10 ? QStringLiteral("&%1 %2").arg(i).arg(caption)
                                               : QStringLiteral("%1 %2").arg(i).arg(caption));
        item->setProperty(kWindowListItem, true);
        item->setCheckable(true);
        item->setChecked(window == frame.ActiveDocument());
        // Using the window as the context object ends the connection when that window is
        // destroyed.
        QObject::connect(item, &QAction::triggered, window, [&frame, window] {
            frame.mdiArea()->setActiveSubWindow(window);
        });
    }
}

} // namespace WindowCommands
