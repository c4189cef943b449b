/*
 * Qt Test suite for the frame's document windows, with a new TestFrame built by init and destroyed
 * by cleanup around every test slot, so each slot starts with an empty document table. The tests
 * act through the frame, its Module1 functions, the window menus and simulated keys, then read the
 * results back from module().Docs, which is indexed from 1, and from the toolbars, the menu bar
 * and the title. Flags such as Changed and CancelRequested use -1 for set and 0 for clear. The
 * captions() and tags() helpers list every open document in table order.
 */
#include "documents/busy.h"
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "platform/menu_items.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "support/test_frame.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

class tst_Documents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closingTheOnlyWindow();
    void closingDocument1OfThree();
    void newHtmlDocument_data();
    void newHtmlDocument();
    void typingMarksChanged();
    void titleMarksUnsavedChanges();
    void escOutsideBusyMode();
    void busyModeEscAndInput();
    void lineDisplay();
    void lineDisplayChangesOnlyWithTheLine();
    void docButtonsFollowTheDocuments();
    void menuBarFollowsTheActiveWindow();
    void fileMenus_data();
    void fileMenus();
    void menuShortcutsReachTheMenusFromTheEditor();
    void busyModeStopsShortcuts();
    void closeKeysCloseOnlyThroughTheMenu();
    void exitClosesEveryWindow();
    void endTagCheckMarkAtInitialize();

private:
    QStringList captions();
    QStringList tags();

    // Owned frame under test; init replaces it before each slot and cleanup resets it afterwards,
    // so no window or document entry carries over from one test to the next.
    std::unique_ptr<TestFrame> t;
};

void tst_Documents::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_Documents::cleanup()
{
    t.reset();
}

// Walks the table from 1 through Count inclusive, matching its 1-based indexing, so the result
// follows table order rather than window stacking order.
QStringList tst_Documents::captions()
{
    QStringList out;
    for (int i = 1; i <= t->frame().module().Docs.Count(); ++i)
        out << t->document(i)->Caption();
    return out;
}

QStringList tst_Documents::tags()
{
    QStringList out;
    for (int i = 1; i <= t->frame().module().Docs.Count(); ++i)
        out << t->document(i)->Tag();
    return out;
}

// Closing the last window hides the document-only controls and keeps the New button. Numbering
// then starts again from Document1 with tag 1.
void tst_Documents::closingTheOnlyWindow()
{
    frmChild *only = t->newDocument();
    // On an untouched new document this fills the same window instead of adding one, so the table
    // still holds one entry and closing it empties the table.
    Module1::NewHtmlDocument(t->frame());
    QVERIFY(t->frame().tlbHtml->isVisibleTo(&t->frame()));
    QVERIFY(only->close());
    QCOMPARE(t->frame().module().Docs.Count(), 0);
    QVERIFY(!t->frame().tlbHtml->isVisibleTo(&t->frame()));
    QVERIFY(!t->frame().tlbMain->Button("SaveAs")->isVisible());
    QVERIFY(t->frame().tlbMain->Button("new")->isVisible());

    frmChild *next = t->newDocument();
    QCOMPARE(next->Caption(), QStringLiteral("Document1"));
    QCOMPARE(next->Tag(), QStringLiteral("1"));
}

// Closing the first of three renumbers the tags to 1 and 2 but leaves the captions alone. The next
// document's name follows the new count, 2 open plus 1, so it is a second Document3 beside the
// existing one, and it becomes the active window.
void tst_Documents::closingDocument1OfThree()
{
    frmChild *first = t->newDocument();
    t->newDocument();
    t->newDocument();
    QVERIFY(first->close());
    QCOMPARE(captions(), QStringList({"Document2", "Document3"}));
    QCOMPARE(tags(), QStringList({"1", "2"}));

    frmChild *fourth = t->newDocument();
    QCOMPARE(fourth->Caption(), QStringLiteral("Document3"));
    QCOMPARE(fourth->Tag(), QStringLiteral("3"));
    QCOMPARE(captions(), QStringList({"Document2", "Document3", "Document3"}));
    QCOMPARE(t->frame().ActiveDocument(), fourth);
}

void tst_Documents::newHtmlDocument_data()
{
    // hasFile goes straight into the HasFile field; windows is both the expected count and the
    // table index where the HTML document should land.
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("hasFile");
    QTest::addColumn<int>("windows");

    QTest::newRow("untouched new document is filled") << false << 0 << 1;
    QTest::newRow("changed document gets a new window") << true << 0 << 2;
    QTest::newRow("document with a file gets a new window") << false << 1 << 2;
}

void tst_Documents::newHtmlDocument()
{
    QFETCH(bool, typed);
    QFETCH(int, hasFile);
    QFETCH(int, windows);

    frmChild *first = t->newDocument();
    if (typed)
        QTest::keyClicks(first->Text1, "x");
    // Set directly on the table entry to act like a document backed by a file without opening one.
    t->frame().module().Docs[1].HasFile = hasFile;
    // Hidden first so the final check proves that NewHtmlDocument itself shows the HTML toolbar.
    t->frame().tlbHtml->hide();

    Module1::NewHtmlDocument(t->frame());
    DocTable &Docs = t->frame().module().Docs;
    QCOMPARE(Docs.Count(), windows);
    frmChild *html = t->frame().ActiveDocument();
    QCOMPARE(html, t->document(windows));
    QCOMPARE(html->Text1->Text(), Module1::kHtmlSkeleton);
    // The skeleton is 66 bytes long, and the caret is left at offset 21 inside it.
    QCOMPARE(html->Text1->Length(), 66);
    QCOMPARE(html->Text1->SelStart(), 21);
    // Inserting the skeleton does not count as an edit.
    QCOMPARE(Docs[windows].Changed, std::int16_t(0));
    QVERIFY(t->frame().tlbHtml->isVisibleTo(&t->frame()));
}

void tst_Documents::typingMarksChanged()
{
    frmChild *window = t->newDocument();
    // A fresh document starts unchanged; the first keystroke sets Changed to -1.
    QCOMPARE(t->frame().module().Docs[1].Changed, std::int16_t(0));
    QTest::keyClicks(window->Text1, "a");
    QCOMPARE(t->frame().module().Docs[1].Changed, std::int16_t(-1));
}

// The title that task bars show (the frame's, with its document maximised) marks a text
// with unsaved changes with a "*", from the first key until it is saved; the caption,
// which Save As proposes, stays the path.
void tst_Documents::titleMarksUnsavedChanges()
{
    // Qt treats "[*]" in a window title as the placeholder for the modified mark, so a path
    // holding it checks that the title shows the path exactly as written.
    const QString path = t->writeFile(QStringLiteral("a [*] b.txt"), "text\r\n");
    frmChild *window = t->open(path);
    // Maximising makes the frame's title carry the document's name in brackets, which is what
    // ShownTitle reports.
    window->showMaximized();
    auto title = [this] { return ShownTitle(t->frame()); };
    QCOMPARE(title(), QStringLiteral("Quillix - [%1]").arg(path));
    QTest::keyClicks(window->Text1, "a");
    QCOMPARE(title(), QStringLiteral("Quillix - [*%1]").arg(path));
    QCOMPARE(window->Caption(), path);
    QTest::keyClicks(window->Text1, "b"); // still one mark
    QCOMPARE(title(), QStringLiteral("Quillix - [*%1]").arg(path));
    // Saving through the window's own menu clears Changed and, with it, the mark.
    window->menus->mnuFileSave->trigger();
    QCOMPARE(t->frame().module().Docs[1].Changed, std::int16_t(0));
    QCOMPARE(title(), QStringLiteral("Quillix - [%1]").arg(path));

    // The second document is named Document2 because one is already open; maximising it moves the
    // frame title over to it.
    frmChild *other = Module1::NewDocument(t->frame());
    other->showMaximized();
    QCOMPARE(title(), QStringLiteral("Quillix - [Document2]"));
    QTest::keyClicks(other->Text1, "x");
    QCOMPARE(title(), QStringLiteral("Quillix - [*Document2]"));
}

void tst_Documents::escOutsideBusyMode()
{
    frmChild *window = t->newDocument();
    // Outside busy mode Esc is ordinary editor input and must leave the cancel flag clear.
    QTest::keyClick(window->Text1, Qt::Key_Escape);
    QCOMPARE(t->frame().busy().CancelRequested, std::int16_t(0));
}

void tst_Documents::busyModeEscAndInput()
{
    frmChild *window = t->newDocument();
    // Entering busy mode starts with a clear cancel flag. While busy, typed keys are dropped and
    // Esc sets the flag to -1; leaving busy mode clears the flag and lets typing through again.
    Module1::SetBusy(t->frame(), -1);
    QCOMPARE(t->frame().busy().CancelRequested, std::int16_t(0));
    QTest::keyClicks(window->Text1, "ab"); // the program takes no input while busy
    QCOMPARE(window->Text1->Text(), QByteArray());
    QTest::keyClick(window->Text1, Qt::Key_Escape);
    QCOMPARE(t->frame().busy().CancelRequested, std::int16_t(-1));
    Module1::SetBusy(t->frame(), 0);
    QCOMPARE(t->frame().busy().CancelRequested, std::int16_t(0));
    QTest::keyClicks(window->Text1, "ab");
    QCOMPARE(window->Text1->Text(), QByteArray("ab"));
}

void tst_Documents::lineDisplay()
{
    frmChild *window = t->newDocument();
    QTest::keyClicks(window->Text1, "one");
    QCOMPARE(window->menus->mnuLine->text(), QStringLiteral("|    Line 1"));
    window->Text1->SetSelText("\r\ntwo\r\nthree");
    // A stale Char text is planted to show that moving the caret clears that display.
    window->menus->mnuChar->setText(QStringLiteral("Char 13"));
    window->Text1->SetSelStart(12);
    QCOMPARE(window->menus->mnuLine->text(), QStringLiteral("|    Line 3"));
    QCOMPARE(window->menus->mnuChar->text(), QString());
    QTest::keyClick(window->Text1, Qt::Key_Up);
    QCOMPARE(window->menus->mnuLine->text(), QStringLiteral("|    Line 2"));
}

// Each change of the display's text makes the menu bar measure itself again: moves within
// a line, and every move during a long command, leave it alone.
void tst_Documents::lineDisplayChangesOnlyWithTheLine()
{
    frmChild *window = t->newDocument();
    window->Text1->SetSelText("one\r\ntwo\r\nthree");
    window->Text1->SetSelStart(0);
    // Counting the action's changed signals measures how often its text is set.
    QSignalSpy changes(window->menus->mnuLine, &QAction::changed);
    // Offsets 1 to 3 all stay inside "one", so no change may be signalled.
    for (int pos = 1; pos <= 3; ++pos)
        window->Text1->SetSelStart(pos);
    QCOMPARE(changes.count(), 0);

    Module1::SetBusy(t->frame(), -1);
    for (int pos = 5; pos <= 15; ++pos)
        window->Text1->SetSelStart(pos);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(window->menus->mnuLine->text(), QStringLiteral("|    Line 1"));
    Module1::SetBusy(t->frame(), 0);
    QCOMPARE(window->menus->mnuLine->text(), QStringLiteral("|    Line 3"));
    QCOMPARE(changes.count(), 1);
}

void tst_Documents::docButtonsFollowTheDocuments()
{
    Toolbar *tlbMain = t->frame().tlbMain;
    const QStringList docKeys = {
            "SaveAs", "Cut", "Copy", "Paste", "Upper", "Lower", "Proper", "Font", "TileH", "TileV"};
    const QStringList alwaysKeys = {"new", "newHtml", "open", "p5", "p9", "p13", "p15"};
    // Ten document buttons plus seven always-present ones make the 17 keys.
    QCOMPARE(tlbMain->Keys().size(), 17);
    for (const QString &key : docKeys)
        QVERIFY2(!tlbMain->Button(key)->isVisible(), qPrintable(key));
    t->newDocument();
    for (const QString &key : docKeys)
        QVERIFY2(tlbMain->Button(key)->isVisible(), qPrintable(key));
    // Hiding the document buttons by hand with a document open must not touch the buttons listed
    // in alwaysKeys.
    Module1::ShowDocButtons(t->frame(), 0);
    for (const QString &key : alwaysKeys)
        QVERIFY2(tlbMain->Button(key)->isVisible(), qPrintable(key));
    QCOMPARE(t->frame().tlbHtml->Keys().size(), 22);
}

void tst_Documents::menuBarFollowsTheActiveWindow()
{
    QMenuBar *bar = t->frame().menuBar();
    // With no document the bar shows the frame's own items. Each activated child swaps in its own
    // list, and closing the last child brings the frame's list back.
    QCOMPARE(bar->actions(), t->frame().menus->BarItems());
    frmChild *a = t->newDocument();
    QCOMPARE(bar->actions(), a->menus->BarItems());
    frmChild *b = t->newDocument();
    QCOMPARE(bar->actions(), b->menus->BarItems());
    // Activating the earlier window must swap the bar even though it was not the latest one
    // created.
    t->frame().mdiArea()->setActiveSubWindow(a);
    QCOMPARE(bar->actions(), a->menus->BarItems());
    a->close();
    b->close();
    QCOMPARE(bar->actions(), t->frame().menus->BarItems());
}

void tst_Documents::fileMenus_data()
{
    // captions and shortcuts list the visible File items in order; "-" stands for a separator and
    // an empty string for an item with no shortcut.
    QTest::addColumn<bool>("frame");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shortcuts");

    QTest::newRow("frame") << true << QStringList({"&New", "New &HTML", "&Open...", "-", "E&xit"})
                           << QStringList({"Ctrl+N", "", "Ctrl+O", "", ""});
    QTest::newRow("document window")
            << false
            << QStringList({"&New",
                            "New &HTML",
                            "&Open...",
                            "&Close",
                            "&Save",
                            "Save &As...",
                            "&Insert...",
                            "-",
                            "E&xit"})
            << QStringList({"Ctrl+N", "", "Ctrl+O", "Ctrl+F4", "Ctrl+S", "", "", "", ""});
}

void tst_Documents::fileMenus()
{
    QFETCH(bool, frame);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shortcuts);

    // Only the document-window row creates a window, so the frame row runs with no document open.
    QMenu *menu = frame ? t->frame().menus->mnuFile : t->newDocument()->menus->mnuFile;
    QStringList seenCaptions, seenShortcuts;
    for (QAction *item : menu->actions()) {
        if (!item->isVisible())
            continue; // the recent-file items start hidden
        seenCaptions << MenuItems::caption(item);
        seenShortcuts << item->shortcut().toString();
    }
    QCOMPARE(seenCaptions, captions);
    QCOMPARE(seenShortcuts, shortcuts);
}

void tst_Documents::menuShortcutsReachTheMenusFromTheEditor()
{
    frmChild *first = t->newDocument();
    first->Text1->SetFocus();
    // Ctrl+N typed in the editor reaches the File menu and opens a second document instead of
    // being taken by the editor, whose text stays empty.
    QTest::keyClick(first->Text1, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(t->frame().module().Docs.Count(), 2);
    QCOMPARE(first->Text1->Text(), QByteArray());

    // Keys the editing component knows of its own (Ctrl+D, Ctrl+L, Ctrl+U) go to the
    // window's commands as well: Search > Difference, and commands with the others.
    frmChild *second = t->document(2);
    QSignalSpy difference(second->menus->mnuSearchDifference, &QAction::triggered);
    QTest::keyClick(second->Text1, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(difference.count(), 1);
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_L, Qt::CTRL | Qt::Key_U}) {
        // A throwaway action bound to the key and added to the frame. It is destroyed at the end
        // of each iteration, and Qt removes a destroyed action from the widgets that hold it.
        QAction command(QStringLiteral("command"));
        command.setShortcut(key);
        t->frame().addAction(&command);
        QSignalSpy triggered(&command, &QAction::triggered);
        QTest::keyClick(second->Text1, key.key(), key.keyboardModifiers());
        QVERIFY2(triggered.count() == 1, qPrintable(QKeySequence(key).toString()));
    }
}

void tst_Documents::closeKeysCloseOnlyThroughTheMenu()
{
    frmChild *first = t->newDocument();
    frmChild *second = t->newDocument();
    // Ctrl+W is expected to insert "Response.Write" into the text, not to close the window.
    QTest::keyClick(second->Text1, Qt::Key_W, Qt::ControlModifier); // a key command, not Close
    QCOMPARE(second->Text1->Text(), QByteArray("Response.Write"));
    // The insertion left the window changed, so Close through Ctrl+F4 asks whether to save; the
    // queued No lets it close without writing.
    t->prompts->messageAnswers << Prompts::No; // do not save the typing
    QTest::keyClick(second->Text1, Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(t->frame().module().Docs.Count(), 1);
    QCOMPARE(t->frame().ActiveDocument(), first);
}

void tst_Documents::busyModeStopsShortcuts()
{
    frmChild *window = t->newDocument();
    // While busy, Ctrl+N and Ctrl+F4 must do nothing: after busy mode ends there is still one
    // document, and its window is still shown.
    Module1::SetBusy(t->frame(), -1);
    QTest::keyClick(window->Text1, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window->Text1, Qt::Key_F4, Qt::ControlModifier);
    Module1::SetBusy(t->frame(), 0);
    QCOMPARE(t->frame().module().Docs.Count(), 1);
    QVERIFY(window->isVisible());
}

void tst_Documents::exitClosesEveryWindow()
{
    t->newDocument();
    t->newDocument();
    // Closing the frame closes every child window and empties the table.
    QVERIFY(t->frame().close());
    QCOMPARE(t->frame().module().Docs.Count(), 0);
}

void tst_Documents::endTagCheckMarkAtInitialize()
{
    // The Include check mark is copied from IncludeEndTags when each window is created: -1 gives
    // checked and 0 gives unchecked.
    t->frame().module().IncludeEndTags = -1;
    QVERIFY(t->newDocument()->menus->mnuOptionsInclude->isChecked());
    t->frame().module().IncludeEndTags = 0;
    QVERIFY(!t->newDocument()->menus->mnuOptionsInclude->isChecked());
}

QTEST_MAIN(tst_Documents)
#include "tst_documents.moc"
