#pragma once

#include "documents/file_menu.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

// The frame's own menu bar, shown while no document window is open.
class FrameMenus : public QObject, public FileMenuItems
{
    Q_OBJECT

public:
    explicit FrameMenus(QWidget *owner);

    QList<QAction *> BarItems() const;

    QMenu *mnuEdit;
    QAction *mnuEditAttrib, *mnuEditTag;

    QMenu *mnuOptions;
    QAction *mnuOptionsToolbar;

    QMenu *mnuHelp;
    QAction *mnuHelpContents, *mnuHelpAbout;
};
