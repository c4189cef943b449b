/*
 * Tests commands that act on the frame and its document windows. It covers the end-tag option and
 * the toolbar items of the Options menus, whose check marks are refreshed when a menu is about to
 * show, and tiling through WindowCommands::Arrange. It also checks the Window menu's list of
 * documents, the storing of a toolbar's layout in the settings, and the document-only buttons of
 * the main toolbar after their layout is restored. Each test gets a new frame from init.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "editing/window_commands.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "platform/settings_store.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "support/test_frame.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

class tst_WindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void endTagOptionCheckMarkFollowsTheOption();
    void toolbarItemsFollowTheToolbars();
    void tile_data();
    void tile();
    void windowList();
    void rearrangedToolbarIsStored();
    void documentButtonPutBack_data();
    void documentButtonPutBack();

private:
    std::unique_ptr<TestFrame> t;
};

void tst_WindowCommands::init()
{
    t = std::make_unique<TestFrame>();
    // A fixed size gives the tiling test real space to divide.
    t->frame().resize(800, 600);
}

void tst_WindowCommands::cleanup()
{
    t.reset();
}

void tst_WindowCommands::endTagOptionCheckMarkFollowsTheOption()
{
    frmChild *first = t->newDocument();
    frmChild *second = t->newDocument();
    first->menus->mnuOptionsInclude->trigger();
    // The option is held as -1 when it is on and 0 when it is off.
    QCOMPARE(t->frame().module().IncludeEndTags, std::int16_t(-1));
    QVERIFY(first->menus->mnuOptionsInclude->isChecked());
    // The other window shows the option switched on as soon as its menu opens, and a click
    // there switches it off.
    emit second->menus->mnuOptions->aboutToShow();
    QVERIFY(second->menus->mnuOptionsInclude->isChecked());
    second->menus->mnuOptionsInclude->trigger();
    QCOMPARE(t->frame().module().IncludeEndTags, std::int16_t(0));
    QVERIFY(!second->menus->mnuOptionsInclude->isChecked());
    emit first->menus->mnuOptions->aboutToShow();
    QVERIFY(!first->menus->mnuOptionsInclude->isChecked());
    first->menus->mnuOptionsInclude->trigger();
    QCOMPARE(t->frame().module().IncludeEndTags, std::int16_t(-1));
    // A window made later starts with the check mark of the current option.
    QVERIFY(t->newDocument()->menus->mnuOptionsInclude->isChecked());
}

void tst_WindowCommands::toolbarItemsFollowTheToolbars()
{
    frmChild *window = t->newDocument();
    window->menus->mnuOptionsHtmlToolbar->trigger();
    emit window->menus->mnuOptions->aboutToShow();
    // The main toolbar is on from the start.
    QVERIFY(window->menus->mnuOptionsHtmlToolbar->isChecked());
    QVERIFY(window->menus->mnuOptionsMainToolbar->isChecked());
    window->menus->mnuOptionsMainToolbar->trigger();
    emit window->menus->mnuOptions->aboutToShow();
    QVERIFY(!window->menus->mnuOptionsMainToolbar->isChecked());
    QVERIFY(!t->frame().tlbMain->isVisibleTo(&t->frame()));

    window->close(); // the frame's own Options menu has the one toolbar item
    t->frame().menus->mnuOptionsToolbar->trigger();
    emit t->frame().menus->mnuOptions->aboutToShow();
    QVERIFY(t->frame().menus->mnuOptionsToolbar->isChecked());
    QVERIFY(t->frame().tlbMain->isVisibleTo(&t->frame()));
}

void tst_WindowCommands::tile_data()
{
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<bool>("stacked");

    QTest::newRow("horizontally: one above the other")
            << int(WindowCommands::TileHorizontally) << true;
    QTest::newRow("vertically: side by side") << int(WindowCommands::TileVertically) << false;
}

void tst_WindowCommands::tile()
{
    QFETCH(int, arrangement);
    QFETCH(bool, stacked);

    frmChild *a = t->newDocument();
    frmChild *b = t->newDocument();
    WindowCommands::Arrange(t->frame(), arrangement);
    // Tiling divides the MDI area's viewport, not the whole frame.
    const QRect space = t->frame().mdiArea()->viewport()->rect();
    QVERIFY(!a->isMaximized() && !b->isMaximized());
    if (stacked) {
        // Horizontal tiling stacks the windows: the first fills the top half, and the second
        // starts at half the height with the full width.
        QCOMPARE(a->geometry(), QRect(0, 0, space.width(), space.height() / 2));
        QCOMPARE(b->geometry().top(), space.height() / 2);
        QCOMPARE(b->width(), space.width());
    } else {
        QCOMPARE(a->geometry(), QRect(0, 0, space.width() / 2, space.height()));
        QCOMPARE(b->geometry().left(), space.width() / 2);
        QCOMPARE(b->height(), space.height());
    }
}

void tst_WindowCommands::windowList()
{
    frmChild *a = t->newDocument();
    t->newDocument();
    a->SetCaption(QStringLiteral("/x/R&D.txt"));
    QMenu *menu = a->menus->mnuWindow;
    emit menu->aboutToShow();
    emit menu->aboutToShow(); // listed once, not twice
    QStringList listed;
    QAction *first = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->isCheckable()) {
            listed << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
            first = first ? first : item;
        }
    }
    // Each caption gets its number as access key, with "&" doubled; the active window, the last
    // one made, is checked.
    QCOMPARE(listed, QStringList({"&1 /x/R&&D.txt", "&2 Document2 *"}));
    // The first numbered item activates its window.
    first->trigger();
    QCOMPARE(t->frame().ActiveDocument(), a);
}

void tst_WindowCommands::rearrangedToolbarIsStored()
{
    Toolbar &toolbar = *t->frame().tlbHtml;
    QVERIFY(toolbar.RestoreLayout(QStringLiteral("B,I,|,U")));
    // Only the LayoutChanged signal stores the layout; reading it back from the settings key, with
    // a limit of 4096, gives the same string.
    emit toolbar.LayoutChanged();
    const SettingsStore store(QStringLiteral("Software\\ZR\\Quillix"));
    QCOMPARE(store.Read(QStringLiteral("tlbHtml"), 4096).value_or(QString()),
             QStringLiteral("B,I,|,U"));
}

void tst_WindowCommands::documentButtonPutBack_data()
{
    QTest::addColumn<bool>("openWhenPutBack");
    QTest::newRow("taken off with none open, put back with one open") << true;
    QTest::newRow("taken off with one open, put back with none open") << false;
}

// A document button taken off the main toolbar and put back through its customise dialog
// shows exactly while a document is open.
void tst_WindowCommands::documentButtonPutBack()
{
    QFETCH(bool, openWhenPutBack);

    Toolbar &toolbar = *t->frame().tlbMain;
    // The full layout is kept so that it can be put back after "Cut," is taken out.
    const QString all = toolbar.Layout();
    QString without = all;
    without.replace(QStringLiteral("Cut,"), QString());
    frmChild *window = openWhenPutBack ? nullptr : t->newDocument();
    QVERIFY(toolbar.RestoreLayout(without));
    emit toolbar.LayoutChanged();
    // The open state of documents changes between taking the button off and putting it back, so
    // the restored buttons must follow the state at that moment.
    if (openWhenPutBack)
        t->newDocument();
    else
        window->close();
    QVERIFY(toolbar.RestoreLayout(all));
    emit toolbar.LayoutChanged();
    // Cut and Copy show only while a document is open; "new" shows either way.
    QCOMPARE(toolbar.Button(QStringLiteral("Cut"))->isVisible(), openWhenPutBack);
    QCOMPARE(toolbar.Button(QStringLiteral("Copy"))->isVisible(), openWhenPutBack);
    QVERIFY(toolbar.Button(QStringLiteral("new"))->isVisible());
}

QTEST_MAIN(tst_WindowCommands)
#include "tst_windowcommands.moc"
