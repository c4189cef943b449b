#pragma once

#include "editing/recent_files.h"

class QAction;
class QMenu;

// The File menu items that the frame and the document windows share: New, New HTML and
// Open at the top; the recent files, a separator and Exit at the end.
struct FileMenuItems
{
    QMenu *mnuFile = nullptr;
    QAction *mnuFileNew = nullptr;
    QAction *mnuFileNewHtml = nullptr;
    QAction *mnuFileOpen = nullptr;
    RecentFiles::Items mnuFileRecent{};
    QAction *mnuFileSep = nullptr;
    QAction *mnuFileExit = nullptr;

protected:
    // Both add to mnuFile, which the owner has made.
    void addFileMenuTop();
    void addFileMenuEnd();
};
