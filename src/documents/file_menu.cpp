#include "file_menu.h"

#include "platform/menu_items.h"

namespace FileMenu {

Top AddTop(QMenu *menu)
{
    using MenuItems::add;
    return {add(menu, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            add(menu, QStringLiteral("New &HTML")),
            add(menu, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O))};
}

End AddEnd(QMenu *menu)
{
    End end;
    end.mnuFileRecent = RecentFiles::AddItems(menu);
    end.mnuFileSep = MenuItems::addSeparator(menu);
    end.mnuFileExit = MenuItems::add(menu, QStringLiteral("E&xit"));
    return end;
}

} // namespace FileMenu
