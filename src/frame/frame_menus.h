#pragma once

#include "editing/recent_files.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

// The frame's own menu bar, shown while no document window is open.
class FrameMenus : public QObject
{
    Q_OBJECT

public:
    explicit FrameMenus(QWidget *owner);

    QList<QAction *> BarItems() const;

    QMenu *mnuFile;
    QAction *mnuFileNew, *mnuFileNewHtml, *mnuFileOpen;
    RecentFiles::Items mnuFileRecent;
    QAction *mnuFileSep, *mnuFileExit;

    QMenu *mnuEdit;
    QAction *mnuEditAttrib, *mnuEditTag;

    QMenu *mnuOptions;
    QAction *mnuOptionsToolbar;

    QMenu *mnuHelp;
    QAction *mnuHelpContents, *mnuHelpAbout;
};
