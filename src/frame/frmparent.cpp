#include "frmparent.h"

#include "command_line.h"
#include "documents/child_menus.h"
#include "documents/closing.h"
#include "documents/document_files.h"
#include "documents/file_names.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "dropped_files.h"
#include "editing/main_toolbar.h"
#include "frame_menus.h"
#include "frame_settings.h"
#include "help/help_commands.h"
#include "html/html_toolbar.h"
#include "html/tag_lists.h"
#include "platform/dialog_guard.h"
#include "platform/menu_items.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "search/go_to_line.h"
#include "startup.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <sys/stat.h>

frmParent::frmParent(QWidget *parent)
    : QMainWindow(parent)
    , cdlDlg1(std::make_unique<QtDialogBackend>(this))
    , m_prompts(std::make_unique<QtPrompts>(this))
{
    // A dialog may not leave the program hidden by being minimised, whatever buttons the
    // window manager draws on it.
    DialogGuard::Install();
    setWindowTitle(QStringLiteral("Quillix"));
    setAcceptDrops(true);
    resize(900, 650);
    cdlDlg1.Filter = QStringLiteral(
            "Text and Html Files (*.txt;*.htm*;*.asp)|*.txt;*.htm*;*.asp|All Files (*.*)|*.*");

    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);

    tlbMain = new Toolbar(QStringLiteral("tlbMain"), this);
    MainToolbar::Build(*tlbMain);
    addToolBar(Qt::TopToolBarArea, tlbMain);
    addToolBarBreak(Qt::TopToolBarArea);
    tlbHtml = new Toolbar(QStringLiteral("tlbHtml"), this);
    HtmlToolbar::Build(*tlbHtml);
    addToolBar(Qt::TopToolBarArea, tlbHtml);
    for (Toolbar *toolbar : {tlbMain, tlbHtml}) {
        connect(toolbar, &Toolbar::LayoutChanged, this, [toolbar] {
            FrameSettings::SaveToolbarLayout(*toolbar);
        });
    }
    connect(tlbMain, &Toolbar::LayoutChanged, this, [this] { MainToolbar::LayoutChanged(*this); });
    connect(tlbHtml, &Toolbar::ButtonClick, this, [this](const QString &key) {
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        HtmlToolbar::ButtonClick(*this, key, held & Qt::ControlModifier, held & Qt::ShiftModifier);
    });
    connect(tlbMain, &Toolbar::ButtonClick, this, [this](const QString &key) {
        MainToolbar::ButtonClick(*this, key);
    });

    menus = new FrameMenus(this);
    using MenuItems::onClick;
    onClick(menus->mnuFileNew, this, [this] { Module1::NewDocument(*this); });
    onClick(menus->mnuFileNewHtml, this, [this] { Module1::NewHtmlDocument(*this); });
    onClick(menus->mnuFileOpen, this, [this] { DocumentFiles::OpenChosenFiles(*this); });
    RecentFiles::OnClick(menus->mnuFileRecent, *this);
    onClick(menus->mnuFileExit, this, [this] { close(); });
    onClick(menus->mnuOptionsToolbar, this, [this] {
        tlbMain->setVisible(!tlbMain->isVisibleTo(this));
    });
    onClick(menus->mnuEditAttrib, this, [this] {
        TagLists::OpenListFile(*this, QStringLiteral("att"), false);
    });
    onClick(menus->mnuEditTag, this, [this] {
        TagLists::OpenListFile(*this, QStringLiteral("tag"), false);
    });
    onClick(menus->mnuHelpContents, this, [this] { Module1::ShowHelpContents(*this); });
    onClick(menus->mnuHelpAbout, this, [this] { HelpCommands::ShowAbout(*this); });
    connect(menus->mnuOptions, &QMenu::aboutToShow, this, [this] {
        menus->mnuOptionsToolbar->setChecked(tlbMain->isVisibleTo(this));
    });

    connect(m_mdi, &QMdiArea::subWindowActivated, this, &frmParent::UpdateMenuBar);
    Module1::ShowDocButtons(*this, 0);
    UpdateMenuBar();
}

frmParent::~frmParent()
{
    // The document area and its windows (closed ones waiting for deletion among them) go
    // with the frame and must not report back to it on the way.
    disconnect(m_mdi, nullptr, this, nullptr);
    const auto windows = findChildren<frmChild *>();
    for (frmChild *window : windows)
        disconnect(window, nullptr, this, nullptr);
}

frmChild *frmParent::ActiveDocument() const
{
    // A window that is closing has left the table and no longer counts.
    auto *window = qobject_cast<frmChild *>(m_mdi->currentSubWindow());
    return m_module.Docs.IndexOf(window) ? window : nullptr;
}

void frmParent::AddDocumentWindow(frmChild *window)
{
    m_mdi->addSubWindow(window);
    window->showMaximized();
    m_mdi->setActiveSubWindow(window);
    // Terminate: when a window is gone, the focus returns to the active document.
    connect(window, &QObject::destroyed, this, [this] {
        UpdateMenuBar();
        if (frmChild *active = ActiveDocument())
            active->Text1->SetFocus();
    });
    UpdateMenuBar();
}

void frmParent::UpdateMenuBar()
{
    frmChild *active = ActiveDocument();
    if (!active && m_module.Docs.Count() > 0)
        return; // the frame lost the focus; the last document's menus stay
    const QList<QAction *> items = active ? active->menus->BarItems() : menus->BarItems();
    if (menuBar()->actions() == items)
        return;
    menuBar()->clear();
    menuBar()->addActions(items);
}

void frmParent::closeEvent(QCloseEvent *event)
{
    if (m_busy.IsBusy() || !Module1::CloseAllDocuments(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    Startup::Unload(*this);
}

void frmParent::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Coming back to the program puts the keyboard into the active document.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (frmChild *active = ActiveDocument())
            active->Text1->SetFocus();
    }
}

void frmParent::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFiles::Paths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmParent::dropEvent(QDropEvent *event)
{
    const QStringList paths = DroppedFiles::Paths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    for (const QString &path : paths)
        Module1::OpenDocument(*this, path);
}

namespace {

// Whether two names lead to the same file (through links too); names of no file are the
// same when they are equal.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first = {};
    struct stat second = {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0
        || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

void frmParent::OpenFiles(const QString &commandLine)
{
    OpenFiles(CommandLine::FilesOf(commandLine), QDir::currentPath());
}

void frmParent::OpenFiles(const QList<CommandLine::File> &files,
                          const QString &baseDirectory,
                          const QList<frmChild *> &opened)
{
    DocTable &Docs = m_module.Docs;
    for (const CommandLine::File &file : files) {
        const QString path = FileNames::AbsoluteName(file.name, baseDirectory);
        const auto holder = std::find_if(opened.begin(), opened.end(), [&](frmChild *window) {
            const DocInfo *entry = Docs.Find(window);
            return entry && entry->HasFile != 0 && sameFile(window->Caption(), path);
        });
        if (holder != opened.end()) {
            m_mdi->setActiveSubWindow(*holder);
            if (file.line > 0)
                GoToLine::CaretToLine(*(*holder)->Text1, file.line);
            continue;
        }
        // The window that takes the file: the active one when it is new and untouched,
        // else one made for it, which stays only when the file opened.
        const QPointer<frmChild> active = ActiveDocument();
        const DocInfo *entry = Docs.Find(active);
        const bool untouched = entry && entry->HasFile == 0 && entry->Changed == 0;
        const int count = Docs.Count();
        Module1::OpenDocument(*this, path);
        if (file.line <= 0)
            continue;
        frmChild *opened = nullptr;
        if (Docs.Count() > count)
            opened = Docs[Docs.Count()].Frm;
        else if (untouched && active && Docs.Find(active) && Docs.Find(active)->HasFile != 0)
            opened = active;
        if (opened)
            GoToLine::CaretToLine(*opened->Text1, file.line);
    }
}

void frmParent::txtCmd_Change(const QList<CommandLine::File> &files,
                              const QString &workingDirectory)
{
    if (Forwarding == -1)
        return;
    // The files open where the user sees them: a minimised frame comes back first
    // (maximised if it was), so that a message about a file shows over it too. The
    // document area may lose its active window on the way; the files go where they would
    // have gone.
    if (windowState() & Qt::WindowMinimized) {
        QMdiSubWindow *active = m_mdi->currentSubWindow();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (active)
            m_mdi->setActiveSubWindow(active);
    }
    OpenFiles(files, workingDirectory);
    raise();
    activateWindow();
}
