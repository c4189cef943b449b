/*
 * Builds a document window around one text editor and connects its menus, keys and editor signals
 * to commands in other modules, most of which act on the frame or on this window. Each edit marks
 * the window's entry in the document table as changed, and each caret move refreshes the line
 * display on the menu bar. Closing asks first, unless the frame has already approved it, and an
 * accepted close then goes to Module1::Unload. The editor and the menus are made before wireMenus
 * and the signal connections, which use them.
 */
#include "frmchild.h"

#include "child_menus.h"
#include "closing.h"
#include "document_files.h"
#include "editing/change_case.h"
#include "editing/edit_commands.h"
#include "editing/font_commands.h"
#include "editing/line_end_repair.h"
#include "editing/paragraph_wrap.h"
#include "editing/recent_files.h"
#include "editing/window_commands.h"
#include "frame/frmparent.h"
#include "help/help_commands.h"
#include "html/editor_keys.h"
#include "html/insert_tag.h"
#include "html/tag_lists.h"
#include "new_document.h"
#include "platform/busy_mode.h"
#include "platform/menu_items.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "recovery/recovery.h"
#include "search/difference.h"
#include "search/go_to_line.h"
#include "search/search_commands.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

frmChild::frmChild(frmParent &frame)
    : m_frame(frame)
{
    // Closing deletes the window, and its editor and menus with it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window's own system menu would claim Ctrl+W and Ctrl+F4; the document's menus
    // and keys have them.
    if (QMenu *system = systemMenu()) {
        // The items keep their actions for the mouse; only their shortcuts go.
        for (QAction *item : system->actions())
            item->setShortcuts({});
    }
    Text1 = new TextEditor(this);
    setWidget(Text1); // the editor always fills the client area
    // The menus must exist before wireMenus, which reads every action from them.
    menus = new ChildMenus(this);
    wireMenus();

    // Initialize: the end-tag option's check mark starts from the global setting.
    menus->mnuOptionsInclude->setChecked(frame.module().IncludeEndTags != 0);

    connect(Text1, &TextEditor::Change, this, &frmChild::Text1_Change);
    connect(Text1, &TextEditor::SelChange, this, &frmChild::ShowLineDisplay);
    // The key code is a reference, so EditorKeys::KeyDown can change it for the emitter.
    connect(Text1, &TextEditor::KeyDown, this, [this](int &keyCode, int shift) {
        EditorKeys::KeyDown(*this, keyCode, shift);
    });
    Recovery::Watch(*this);
}

void frmChild::wireMenus()
{
    using MenuItems::onClick;
    onClick(menus->mnuFileNew, this, [this] { Module1::NewDocument(m_frame); });
    onClick(menus->mnuFileNewHtml, this, [this] { Module1::NewHtmlDocument(m_frame); });
    onClick(menus->mnuFileOpen, this, [this] { DocumentFiles::OpenChosenFiles(m_frame); });
    onClick(menus->mnuFileSave, this, [this] { DocumentFiles::Save(*this); });
    onClick(menus->mnuFileSaveAs, this, [this] {
        // The table index is looked up at click time, so it follows any change to the table. It is
        // narrowed to the 16-bit index that SaveDocumentAs takes.
        Module1::SaveDocumentAs(m_frame, std::int16_t(m_frame.module().Docs.IndexOf(this)));
    });
    onClick(menus->mnuFileInsert, this, [this] { DocumentFiles::Insert(*this); });
    // The recent-file items get their handlers from RecentFiles, bound to the frame rather than to
    // this window.
    RecentFiles::OnClick(menus->mnuFileRecent, m_frame);

    using namespace EditCommands;
    onClick(menus->mnuEditUndo, this, [this] { Undo(*this); });
    onClick(menus->mnuEditCut, this, [this] { Cut(*this); });
    onClick(menus->mnuEditCopy, this, [this] { Copy(*this); });
    onClick(menus->mnuEditPaste, this, [this] { Paste(*this); });
    onClick(menus->mnuEditDelete, this, [this] { Delete(*this); });
    onClick(menus->mnuEditSelectAll, this, [this] { SelectAll(*this); });
    // UpdateMenu runs each time the Edit menu opens, so it sees the state at that moment.
    connect(menus->mnuEdit, &QMenu::aboutToShow, this, [this] { UpdateMenu(*this); });
    const std::pair<QAction *, std::int16_t> caseItems[]
            = {{menus->mnuEditUpper, 1}, {menus->mnuEditLower, 2}, {menus->mnuEditProper, 3}};
    // Upper, Lower and Proper map to modes 1, 2 and 3. Each lambda holds its own copy of the mode.
    for (const auto &[item, mode] : caseItems)
        onClick(item, this, [this, mode] { Module1::ChangeCase(m_frame, mode); });
    onClick(menus->mnuEditLf, this, [this] { LineEndRepair::FixNewLineCharacters(*this); });
    onClick(menus->mnuEditWrap, this, [this] { ParagraphWrap::Wrap(*this); });
    onClick(menus->mnuEditAttrib, this, [this] {
        TagLists::OpenListFile(m_frame, QStringLiteral("att"), true);
    });
    onClick(menus->mnuEditTags, this, [this] {
        TagLists::OpenListFile(m_frame, QStringLiteral("tag"), true);
    });
    onClick(menus->mnuOptionsFont, this, [this] { FontCommands::ChooseFont(*this); });

    onClick(menus->mnuOptionsHtmlToolbar, this, [this] {
        // isVisibleTo reads the toolbar's own setting even while the frame is hidden, so the item
        // flips what was set.
        m_frame.tlbHtml->setVisible(!m_frame.tlbHtml->isVisibleTo(&m_frame));
    });
    onClick(menus->mnuOptionsMainToolbar, this, [this] {
        m_frame.tlbMain->setVisible(!m_frame.tlbMain->isVisibleTo(&m_frame));
    });
    onClick(menus->mnuOptionsInclude, this, [this] { WindowCommands::ToggleEndTags(*this); });
    connect(menus->mnuOptions, &QMenu::aboutToShow, this, [this] {
        WindowCommands::UpdateOptionsMenu(*this);
    });
    const std::pair<QAction *, int> arrangements[]
            = {{menus->mnuWindowCascade, WindowCommands::Cascade},
               {menus->mnuWindowTileH, WindowCommands::TileHorizontally},
               {menus->mnuWindowTileV, WindowCommands::TileVertically},
               {menus->mnuWindowArrange, WindowCommands::ArrangeIcons}};
    for (const auto &[item, arrangement] : arrangements)
        onClick(item, this, [this, arrangement] { WindowCommands::Arrange(m_frame, arrangement); });
    connect(menus->mnuWindow, &QMenu::aboutToShow, this, [this] {
        WindowCommands::ListWindows(m_frame, menus->mnuWindow);
    });

    onClick(menus->mnuSearchFind, this, [this] { SearchCommands::Find(*this); });
    onClick(menus->mnuSearchFindNext, this, [this] { SearchCommands::FindNext(*this); });
    onClick(menus->mnuSearchReplace, this, [this] { SearchCommands::Replace(*this); });
    onClick(menus->mnuSearchDifference, this, [this] { Difference::FindDifference(*this); });
    onClick(menus->mnuSearchGoToLine, this, [this] { GoToLine::Ask(*this); });
    connect(menus->mnuSearch, &QMenu::aboutToShow, this, [this] {
        Difference::UpdateSearchMenu(*this);
    });

    onClick(menus->mnuHelpContents, this, [this] { Module1::ShowHelpContents(m_frame); });
    onClick(menus->mnuHelpAbout, this, [this] { HelpCommands::ShowAbout(m_frame); });

    onClick(menus->mnuInsertTag, this, [this] {
        TagLists::ShowPicker(m_frame, QStringLiteral("tag"));
    });
    onClick(menus->mnuInsertAttribute, this, [this] {
        TagLists::ShowPicker(m_frame, QStringLiteral("att"));
    });
    onClick(menus->mnuInsertNbsp, this, [this] { Text1->SetSelText("&nbsp;"); });
    const std::pair<QAction *, const char *> blockTags[] = {{menus->mnuInsertHtml, "HTML/"},
                                                            {menus->mnuInsertHead, "HEAD/"},
                                                            {menus->mnuInsertBody, "BODY/"}};
    // HTML, HEAD and BODY pass "\r\n" as InsertTag's third argument; TITLE passes an empty one.
    for (const auto &[item, tag] : blockTags)
        onClick(item, this, [this, tag] { Module1::InsertTag(m_frame, tag, "\r\n"); });
    onClick(menus->mnuInsertTitle, this, [this] { Module1::InsertTag(m_frame, "TITLE/", {}); });
    onClick(menus->mnuFileClose, this, [this] { close(); });
    // Exit closes the frame, not only this window.
    onClick(menus->mnuFileExit, this, [this] { m_frame.close(); });
}

void frmChild::SetCaption(const QString &caption)
{
    // The caption is kept apart from the title, so Caption() returns it without the marker or the
    // doubled brackets.
    m_caption = caption;
    // "[*]" in a window title is Qt's modified marker, shown as "*" while the text has
    // unsaved changes; doubled, it shows as itself.
    QString title = caption;
    // Worked: the caption "a[*]b" gives the title "[*]a[*][*]b". That shows as "a[*]b" while saved
    // and as "*a[*]b" while changed.
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(QLatin1String("[*]") + title);
}

void frmChild::Text1_Change()
{
    // A window with no entry in the table is skipped.
    if (DocInfo *entry = m_frame.module().Docs.Find(this))
        entry->SetChanged(true);
}

void frmChild::ShowLineDisplay()
{
    // Setting an item's text makes the menu bar measure all its items again: the display
    // changes only when its text does, and not while a long command moves the caret (it
    // shows the final line when busy mode ends).
    if (m_frame.busy().IsBusy())
        return;
    const QString line
            = QStringLiteral("|    Line %1").arg(Text1->GetLineFromChar(Text1->SelStart()) + 1);
    if (menus->mnuLine->text() != line)
        menus->mnuLine->setText(line);
    // The character part is cleared only when it holds text, for the same re-measuring reason.
    if (!menus->mnuChar->text().isEmpty())
        menus->mnuChar->setText(QString());
}

void frmChild::closeEvent(QCloseEvent *event)
{
    // If the user refuses, the event is ignored and the window stays open.
    if (!m_closeApproved && !Module1::QueryUnload(*this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The base class may still leave the event ignored. Unload runs only for an accepted close,
    // before the window is deleted.
    if (event->isAccepted())
        Module1::Unload(*this);
}
