#pragma once

#include "command_line.h"
#include "module_state.h"
#include "platform/busy_mode.h"
#include "platform/common_dialog.h"
#include "platform/prompts.h"

#include <QMainWindow>

#include <memory>

class FrameMenus;
class QMdiArea;
class Toolbar;
class frmChild;

// The frame: a multiple-document window holding the document windows, the two
// toolbars, the common dialog and the program's shared state.
class frmParent : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmParent(QWidget *parent = nullptr);
    ~frmParent() override;

    ModuleState &module() { return m_module; }
    BusyMode &busy() { return m_busy; }
    Prompts &prompts() { return *m_prompts; }
    void setPrompts(std::unique_ptr<Prompts> prompts) { m_prompts = std::move(prompts); }

    QMdiArea *mdiArea() const { return m_mdi; }
    // The active document window; nullptr when none is open.
    frmChild *ActiveDocument() const;
    // Shows a new document window maximized and makes it the active one.
    void AddDocumentWindow(frmChild *window);
    // While a document window is active its menus replace the frame's.
    void UpdateMenuBar();

    // Files named by a command line in one text (CommandLine::Split), opened one after
    // the other; relative names are taken from the current directory.
    void OpenFiles(const QString &commandLine);
    // Files named one by one, opened one after the other, each with its caret on the line
    // asked for; relative names are taken from baseDirectory. A file that one of the
    // windows in opened already holds (a window of recovered text, at the start) is not
    // opened again: that window becomes the active one.
    void OpenFiles(const QList<CommandLine::File> &files,
                   const QString &baseDirectory,
                   const QList<frmChild *> &opened = {});
    // Files handed over by a second start; relative names are taken from the directory
    // that start ran in.
    void txtCmd_Change(const QList<CommandLine::File> &files, const QString &workingDirectory);

    // -1 in a start that hands its files over to a running copy.
    std::int16_t Forwarding = 0;

    Toolbar *tlbMain;
    Toolbar *tlbHtml;
    CommonDialog cdlDlg1;
    FrameMenus *menus;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ModuleState m_module;
    BusyMode m_busy;
    std::unique_ptr<Prompts> m_prompts;
    QMdiArea *m_mdi;
};
