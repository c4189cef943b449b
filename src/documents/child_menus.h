#pragma once

#include "file_menu.h"

#include <QList>
#include <QObject>

#include <array>

class QAction;
class QMenu;
class QWidget;

// The menu bar of a document window: each window has its own menu objects, which the
// frame shows while that window is active.
class ChildMenus : public QObject, public FileMenuItems
{
    Q_OBJECT

public:
    explicit ChildMenus(QWidget *owner);

    // What the frame's menu bar shows: the seven menus, then the line and character
    // displays.
    QList<QAction *> BarItems() const;

    QAction *mnuFileClose, *mnuFileSave, *mnuFileSaveAs, *mnuFileInsert;

    QMenu *mnuEdit;
    QAction *mnuEditUndo, *mnuEditSep1, *mnuEditCut, *mnuEditCopy, *mnuEditPaste, *mnuEditDelete,
            *mnuEditSep2, *mnuEditSelectAll, *mnuEditSep3, *mnuEditLower, *mnuEditProper,
            *mnuEditUpper, *mnuEditSep4, *mnuEditWrap, *mnuEditLf, *mnuEditSep5, *mnuEditAttrib,
            *mnuEditTags;

    QMenu *mnuInsert;
    QAction *mnuInsertNbsp, *mnuInsertTag, *mnuInsertAttribute, *mnuInsertSep1, *mnuInsertHtml,
            *mnuInsertHead, *mnuInsertTitle, *mnuInsertBody;

    QMenu *mnuSearch;
    QAction *mnuSearchFind, *mnuSearchFindNext, *mnuSearchReplace, *mnuSearchDifference;
    QAction *mnuSearchGoToLine;

    QMenu *mnuOptions;
    QAction *mnuOptionsFont, *mnuOptionsSep, *mnuOptionsHtmlToolbar, *mnuOptionsMainToolbar,
            *mnuOptionsSep2, *mnuOptionsInclude;

    QMenu *mnuWindow;
    QAction *mnuWindowCascade, *mnuWindowTileH, *mnuWindowTileV, *mnuWindowArrange;

    QMenu *mnuHelp;
    QAction *mnuHelpContents, *mnuHelpAbout;

    // Display only: the caret's line and, on request, a character code.
    QAction *mnuLine, *mnuChar;

    QList<QMenu *> Menus() const;
};
