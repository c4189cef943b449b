#pragma once

#include "editing/recent_files.h"

class QAction;
class QMenu;

// The items that the File menus of the frame and of the document windows share: New,
// New HTML and Open at the top; the recent files, a separator and Exit at the end.
namespace FileMenu {

struct Top
{
    QAction *mnuFileNew;
    QAction *mnuFileNewHtml;
    QAction *mnuFileOpen;
};
Top AddTop(QMenu *menu);

struct End
{
    RecentFiles::Items mnuFileRecent;
    QAction *mnuFileSep;
    QAction *mnuFileExit;
};
End AddEnd(QMenu *menu);

} // namespace FileMenu
