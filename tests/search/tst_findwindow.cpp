/*
 * Qt Test cases that drive the Find and Replace window through a TestFrame, which hosts the parent
 * frame, its documents and scripted message prompts. Each test run gets a fresh TestFrame, built
 * in init and dropped in cleanup. Most cases build a document with given bytes and a selection.
 * They then open the window modally from that document's menu with whileOpen, which runs checks on
 * a zero-delay timer while the window is up and closes it with Cancel. Messages the window raises
 * are recorded in t->prompts->records, and the tests read that list to tell a finished search from
 * a hit.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "search/frmfind.h"
#include "support/test_frame.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

// Formats the selection as "start+length", so a selection at 3 that is 2 long reads "3+2".
// Expected values in the data tables use this form.
QString selection(const TextEditor &text)
{
    return QStringLiteral("%1+%2").arg(text.SelStart()).arg(text.SelLength());
}

// Scripted prompts that also run a check while each message is up.
class WatchedPrompts : public ScriptedPrompts
{
public:
    // Runs the test's check first and only then hands over to the scripted answer, so the check
    // sees the windows as they are while the message is up. With no check set, it behaves as
    // ScriptedPrompts.
    int MsgBox(const QString &prompt, int style, const QString &title) override
    {
        if (whileUp)
            whileUp();
        return ScriptedPrompts::MsgBox(prompt, style, title);
    }

    // Empty unless a test sets it; finishedMessage sets it once the Find window is open.
    std::function<void()> whileUp;
};

// The colour the caption strip shows now.
QColor stripColour(frmFind &find)
{
    // Renders the window into an image and samples the pixel 4 from the right edge at half height.
    // dragByTheStrip presses at 5 from the right edge as a point in the strip.
    return find.grab().toImage().pixelColor(find.width() - 4, find.height() / 2);
}

// Where a command must search with the Find window hidden: should the window open
// (modal) instead, it is closed again and the test fails.
void closeShouldItOpen(const frmFind &find)
{
    // A zero-delay timer fires at the next pass of the event loop, which for a modal window is
    // inside its own loop. If the command searched without opening the window, the timer later
    // finds it hidden and does nothing.
    QTimer::singleShot(0, &find, [&find] {
        if (find.isVisible()) {
            find.cmdCancel->click();
            QFAIL("the Find window opened");
        }
    });
}

// The message recorded when a search runs out of hits in its region; tests compare the first
// record against it.
const QString kFinished = QStringLiteral("Finished searching the specified region.");

} // namespace

// Each private slot is a test function; a slot with the _data suffix supplies the rows for the
// slot of the same name.
class tst_FindWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAtLoad_data();
    void controlsAtLoad();
    void findBoxEnablesButtons();
    void longSelectionIsTheRegion_data();
    void longSelectionIsTheRegion();
    void keptBetweenOpenings();
    void boxFonts_data();
    void boxFonts();
    void placement_data();
    void placement();
    void replaceInFindModeRevealsTheRow();
    void replace_data();
    void replace();
    void replaceAdjustsTheRegion_data();
    void replaceAdjustsTheRegion();
    void finishedMessage();
    void findNext_data();
    void findNext();
    void findNextWithNothingOpensTheWindow_data();
    void findNextWithNothingOpensTheWindow();
    void findNextWithOptionKeys_data();
    void findNextWithOptionKeys();
    void allDocumentsNeedsTwoDocuments_data();
    void allDocumentsNeedsTwoDocuments();
    void enterFindsCtrlEnterBreaksTheLine();
    void altKeysFocusTheBoxes();
    void focusSelectsTheWholeBox_data();
    void focusSelectsTheWholeBox();
    void pressesInARowEachCount_data();
    void pressesInARowEachCount();
    void findBoxKeepsTheSelectedBytes_data();
    void findBoxKeepsTheSelectedBytes();
    void accessibleNames();
    void dragByTheStrip_data();
    void dragByTheStrip();

private:
    // Builds a new document through the TestFrame, which replace checks is UTF-8. The selection is
    // set after the text, so its byte offsets index the new text.
    frmChild *document(const QByteArray &bytes, int selStart, int selLength);
    // Writes the bytes to a file and opens it, so the document's encoding comes from opening the
    // file; replace and findNext check that it is Windows-1252.
    frmChild *windows1252Document(const QByteArray &bytes, int selStart, int selLength);
    // Opens the Find window with the menu item of the active document, runs `use` while
    // it is shown, then closes it with Cancel.
    void whileOpen(QAction *(ChildMenus::*item), const std::function<void(frmFind &)> &use);

    // Owns the frame, its documents and prompts for one test run; reset after each run, so no
    // state leaks between rows.
    std::unique_ptr<TestFrame> t;
};

// Qt Test calls this before each test function, once per data row, so every row starts with no
// documents and a fresh Find window.
void tst_FindWindow::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_FindWindow::cleanup()
{
    t.reset();
}

frmChild *tst_FindWindow::document(const QByteArray &bytes, int selStart, int selLength)
{
    frmChild *window = t->newDocument();
    window->Text1->SetText(bytes);
    window->Text1->SetSelStart(selStart);
    window->Text1->SetSelLength(selLength);
    return window;
}

// The selection is applied after loading, so it counts bytes of the file as loaded.
frmChild *tst_FindWindow::windows1252Document(const QByteArray &bytes, int selStart, int selLength)
{
    frmChild *window = t->open(t->writeFile(QStringLiteral("windows-1252.txt"), bytes));
    window->Text1->SetSelStart(selStart);
    window->Text1->SetSelLength(selLength);
    return window;
}

// The timer is posted before the menu item is triggered. The trigger enters the modal window's
// loop, the timer fires inside it, and the trigger only returns once Cancel hides the window.
void tst_FindWindow::whileOpen(QAction *(ChildMenus::*item),
                               const std::function<void(frmFind &)> &use)
{
    // The menu item belongs to a document, so a test must create one before calling this.
    frmChild *active = t->frame().ActiveDocument();
    QVERIFY(active);
    // Returns the frame's one Find window; keptBetweenOpenings checks that each call yields the
    // same object.
    frmFind &find = FindWindow(t->frame());
    bool shown = false;
    QTimer::singleShot(0, &find, [&] {
        // The checks run in an inner lambda because a failing QVERIFY or QTRY_COMPARE returns only
        // from it. Cancel is then still clicked, so the modal loop ends and the test does not
        // hang.
        [&] {
            // Taken before any waiting check, so that a later failure cannot leave it unset.
            shown = find.isVisible() && QApplication::activeModalWidget() == &find;
            // Activation puts the focus in the find box; it comes after the window shows.
            QTRY_COMPARE(QApplication::activeWindow(), &find);
            QTRY_COMPARE(QApplication::focusWidget(), find.txtFind);
            use(find);
        }();
        find.cmdCancel->click(); // also after a failed check
    });
    (active->menus->*item)->trigger();
    // True only if the window was both visible and the active modal widget when the timer fired.
    QVERIFY(shown);
    QVERIFY(find.isHidden());
}

// One row per control, found by its caption. "visible" is judged against the window itself, since
// the window is still hidden at load. "checked" is compared only for buttons.
void tst_FindWindow::controlsAtLoad_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    QTest::newRow("Label2") << "Find &what:" << true << true << false;
    QTest::newRow("lblReplace") << "R&eplace with:" << false << true << false;
    QTest::newRow("cmdFind") << "&Find" << true << false << false;
    QTest::newRow("cmdReplace") << "&Replace" << true << false << false;
    QTest::newRow("cmdCancel") << "Cancel" << true << true << false;
    QTest::newRow("cmdAll") << "&All" << false << false << false;
    QTest::newRow("Frame1") << "Search in" << true << true << false;
    QTest::newRow("optThisDoc") << "&This document" << true << true << true;
    QTest::newRow("optAllDocs") << "All &documents" << true << true << false;
    QTest::newRow("optSel") << "&Selection" << true << true << false;
    QTest::newRow("chkCase") << "Match &case" << true << true << false;
    QTest::newRow("chkWhole") << "W&hole words only" << true << true << false;
}

void tst_FindWindow::controlsAtLoad()
{
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    // Loading the window shows nothing, and it has no system frame.
    frmFind &find = FindWindow(t->frame());
    QVERIFY(find.isHidden()); // loading does not show it
    QVERIFY(find.windowFlags() & Qt::FramelessWindowHint);
    // The design's size, wider where the fonts installed here need it.
    QCOMPARE(find.height(), 1065 / 15);
    QVERIFY(find.width() >= 9060 / 15);
    QCOMPARE(find.txtFind->toPlainText(), QString());
    QVERIFY(find.txtReplace->isHidden());

    // Every child label, button and group box whose caption matches is collected. Requiring
    // exactly one match catches both a missing caption and a caption used twice.
    QList<QWidget *> found;
    for (QWidget *control : find.findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(control);
        const auto *button = qobject_cast<QAbstractButton *>(control);
        const auto *frame = qobject_cast<QGroupBox *>(control);
        if ((label && label->text() == caption) || (button && button->text() == caption)
            || (frame && frame->title() == caption))
            found << control;
    }
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0]->isVisibleTo(&find), visible);
    QCOMPARE(found[0]->isEnabled(), enabled);
    // Only buttons have a checked state; labels and frames carry false in the table.
    if (auto *button = qobject_cast<QAbstractButton *>(found[0]))
        QCOMPARE(button->isChecked(), checked);
}

// A single typed character must enable Find, Replace and All, and erasing it must disable them
// again; the window opens in Replace mode, so All is on screen.
void tst_FindWindow::findBoxEnablesButtons()
{
    document("abc", 0, 0);
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        const QList<QPushButton *> buttons = {find.cmdFind, find.cmdReplace, find.cmdAll};
        QTRY_COMPARE(QApplication::focusWidget(), find.txtFind);
        for (QPushButton *button : buttons)
            QVERIFY(!button->isEnabled());
        QTest::keyClick(find.txtFind, Qt::Key_X);
        for (QPushButton *button : buttons)
            QVERIFY(button->isEnabled());
        QTest::keyClick(find.txtFind, Qt::Key_Backspace);
        for (QPushButton *button : buttons)
            QVERIFY(!button->isEnabled());
    });
}

// A selection of 65 characters or more opens the window with Selection as the scope; one of 64
// becomes the find text, with the scope This document. Each row's document is "ab " + region + "
// ab", and the region starts at byte 3.
void tst_FindWindow::longSelectionIsTheRegion_data()
{
    QTest::addColumn<QByteArray>("region"); // the selection, in a UTF-8 document
    QTest::addColumn<bool>("selectionScope");
    QTest::addColumn<QString>("hits"); // per Find: the hit's position or "end"

    // Characters are counted as the document counts them.
    const QByteArray start("xx ab");
    // The only "ab" in the region lies 3 bytes in, so the first Find hits 3 + 3 = 6. The second
    // reaches the region's end.
    QTest::newRow("65 characters: Selection, only the former selection")
            << start.leftJustified(65, 'x') << true << "6 end";
    // The search starts at the selection's end, 3 + 64 = 67, and hits the "ab" at 68. It then
    // wraps and hits 0, and stops before the "ab" at 6 inside the former selection.
    QTest::newRow("64 characters: This document, from the selection's end")
            << start.leftJustified(64, 'x') << false << "68 0 end";
    // 5 + 2 + 58 bytes make 65, and the CR LF counts as two characters, so it is still a Selection
    // scope.
    QTest::newRow("65 characters with a CR LF, which is two: Selection")
            << (start + "\r\n").leftJustified(65, 'x') << true << "6 end";
    // 5 + 59 = 64 characters over 5 + 236 = 241 bytes, so the selection ends at 244. The trailing
    // "ab" lies at 245, which shows that hit positions are bytes while the threshold counts
    // characters.
    QTest::newRow("64 characters, 59 of them outside the BMP: This document")
            << start + QByteArray("\xF0\x9F\x98\x80").repeated(59) << false << "245 0 end";
    // The three bytes of a cut-off 4-byte sequence count as three characters, so the total stays
    // 65.
    QTest::newRow("65 characters, 3 of them bytes that are not characters: Selection")
            << (start + "\xF0\x9F\x98").leftJustified(65, 'x') << true << "6 end";
}

void tst_FindWindow::longSelectionIsTheRegion()
{
    QFETCH(QByteArray, region);
    QFETCH(bool, selectionScope);
    QFETCH(QString, hits);

    // The selection starts at byte 3 and spans every byte of the region.
    TextEditor &text = *document("ab " + region + " ab", 3, int(region.size()))->Text1;
    QStringList done;
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        QCOMPARE(find.findText().bytesFor(text).value_or("<none>"), region);
        QCOMPARE(find.optSel->isChecked(), selectionScope);
        QCOMPARE(find.optThisDoc->isChecked(), !selectionScope);
        QVERIFY(find.optSel->isEnabled());
        find.txtFind->setPlainText(QStringLiteral("ab"));
        // The bound of 5 clicks stops the loop should the finished message never come.
        while (!done.contains(QStringLiteral("end")) && done.size() < 5) {
            find.cmdFind->click();
            // No record means the click found a hit, so its position is logged; a record is the
            // finished message.
            done << (t->prompts->records.isEmpty() ? QString::number(text.SelStart())
                                                   : QStringLiteral("end"));
        }
        // The region is done: the scope is This document, Selection no longer offered.
        QVERIFY(find.optThisDoc->isChecked());
        QVERIFY(!find.optSel->isEnabled());
    });
    QCOMPARE(done.join(QLatin1Char(' ')), hits);
}

// The module's FindText seeds the box at opening. Changes made in one opening must still show at
// the next, apart from the scope.
void tst_FindWindow::keptBetweenOpenings()
{
    t->frame().module().FindText = QStringLiteral("first");
    document("first second", 0, 0);
    frmFind *loaded = &FindWindow(t->frame());
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        QCOMPARE(find.txtFind->toPlainText(), QStringLiteral("first"));
        QVERIFY(find.cmdFind->isEnabled());
        QVERIFY(!find.optSel->isEnabled()); // nothing selected
        find.txtFind->setPlainText(QStringLiteral("second"));
        find.chkCase->click();
        find.optAllDocs->setChecked(true);
        // Esc closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(find.isHidden());
    });
    // Closing with Esc hides the loaded window; it is not destroyed or replaced.
    QCOMPARE(&FindWindow(t->frame()), loaded);
    QVERIFY(loaded->isHidden());
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        QCOMPARE(find.txtFind->toPlainText(), QStringLiteral("second"));
        QVERIFY(find.chkCase->isChecked());
        QVERIFY(!find.chkWhole->isChecked());
        QVERIFY(find.optThisDoc->isChecked()); // the scope is This document at every close
        QVERIFY(find.txtReplace->isVisible());
    });
}

// The boxes keep a Terminal document font at 9 points; any other document font gives them Tahoma
// at 8 points.
void tst_FindWindow::boxFonts_data()
{
    QTest::addColumn<QString>("documentFont");
    QTest::addColumn<QString>("boxFont");
    QTest::addColumn<int>("points");
    QTest::newRow("Terminal") << "Terminal"
                              << "Terminal" << 9;
    QTest::newRow("any other") << "Courier New"
                               << "Tahoma" << 8;
}

void tst_FindWindow::boxFonts()
{
    QFETCH(QString, documentFont);
    QFETCH(QString, boxFont);
    QFETCH(int, points);

    document("x", 0, 0)->Text1->SetFontName(documentFont);
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        for (const QPlainTextEdit *box : {find.txtFind, find.txtReplace}) {
            QCOMPARE(box->font().family(), boxFont);
            QCOMPARE(box->font().pointSize(), points);
        }
    });
}

// "below" is the Find window's offset from the frame's top-left corner, and "mainToolbarWhileOpen"
// is the main toolbar's visibility while it is up. In the last row no toolbar shows before
// opening, yet the main toolbar shows while the window is open.
void tst_FindWindow::placement_data()
{
    QTest::addColumn<bool>("mainToolbar");
    QTest::addColumn<bool>("htmlToolbar");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("below"); // pixels below the frame's top
    QTest::addColumn<bool>("mainToolbarWhileOpen");

    QTest::newRow("both toolbars") << true << true << true << 20 << true;
    QTest::newRow("main toolbar, normal window") << true << false << false << 20 << true;
    QTest::newRow("HTML toolbar, normal window") << false << true << false << 20 << false;
    QTest::newRow("main toolbar, maximized window") << true << false << true << 0 << true;
    QTest::newRow("HTML toolbar, maximized window") << false << true << true << 0 << false;
    QTest::newRow("no toolbar, normal window") << false << false << false << 0 << false;
    QTest::newRow("no toolbar, maximized window: main toolbar shown")
            << false << false << true << 0 << true;
}

// The child window's state is set before the toolbars so that each row's toolbar visibility is
// what the window sees when it opens.
void tst_FindWindow::placement()
{
    QFETCH(bool, mainToolbar);
    QFETCH(bool, htmlToolbar);
    QFETCH(bool, maximized);
    QFETCH(int, below);
    QFETCH(bool, mainToolbarWhileOpen);

    frmParent &frame = t->frame();
    frmChild *window = document("x", 0, 0);
    if (maximized)
        window->showMaximized();
    else
        window->showNormal();
    frame.tlbMain->setVisible(mainToolbar);
    frame.tlbHtml->setVisible(htmlToolbar);
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        QCOMPARE(find.frameGeometry().topLeft(),
                 frame.frameGeometry().topLeft() + QPoint(0, below));
        QCOMPARE(frame.tlbMain->isVisible(), mainToolbarWhileOpen);
    });
    // After Cancel both toolbars are back to what the row set, including the main toolbar shown
    // only while the window was open.
    QCOMPARE(frame.tlbMain->isVisible(), mainToolbar);
    QCOMPARE(frame.tlbHtml->isVisible(), htmlToolbar);
}

// In find mode the first Replace click only reveals the replace row and moves the focus to it,
// leaving the text and the selection alone; only the second click replaces.
void tst_FindWindow::replaceInFindModeRevealsTheRow()
{
    TextEditor &text = *document("ab ab", 0, 2)->Text1;
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        find.txtReplace->setPlainText(QStringLiteral("X"));
        const QList<QWidget *> row = {find.lblReplace, find.txtReplace, find.cmdAll};
        for (QWidget *control : row)
            QVERIFY(control->isHidden());
        find.cmdReplace->click();
        for (QWidget *control : row)
            QVERIFY(control->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), find.txtReplace);
        QCOMPARE(text.Text(), QByteArray("ab ab"));
        QCOMPARE(selection(text), QStringLiteral("0+2"));
        // The next click replaces.
        find.cmdReplace->click();
        QCOMPARE(text.Text(), QByteArray("X ab"));
    });
}

// Each row makes one Replace click. "selected" is the selection afterwards, in bytes, and
// "message" is the single prompt expected, or empty for none.
void tst_FindWindow::replace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("message");

    // Although Match case is on, the selected "Abc" is replaced. The next "abc" is then selected
    // at 2, right after "X ".
    QTest::newRow("the selection is the find text apart from case, Match case on")
            << QByteArray("Abc abc") << false << 0 << 3 << "abc" << true << "X"
            << QByteArray("X abc") << "2+3" << QString();
    // "Abd" is not the find text, so nothing is replaced and the click only moves to the hit at 4.
    QTest::newRow("the selection is not the find text: only the next hit is found")
            << QByteArray("Abd abc") << false << 0 << 3 << "abc" << false << "X"
            << QByteArray("Abd abc") << "4+3" << QString();
    // Ω is written as the two UTF-8 bytes CE A9, so the next x starts at byte 5.
    QTest::newRow("UTF-8 takes any replacement")
            << QByteArray("a x x") << false << 2 << 1 << "x" << false << "Ω"
            << QByteArray("a \xce\xa9 x") << "5+1" << QString();
    // The no-break space is written as the two UTF-8 bytes C2 A0, so the next x is again at byte
    // 5.
    QTest::newRow("a no-break space stays one")
            << QByteArray("a x x") << false << 2 << 1 << "x" << false << "\u00A0"
            << QByteArray("a \xc2\xa0 x") << "5+1" << QString();
    // é fits Windows-1252 as the one byte E9, so the document grows by nothing and the next x
    // stays at 7.
    QTest::newRow("Windows-1252 takes its own characters")
            << QByteArray("caf\xe9 x x") << true << 5 << 1 << "x" << false << "é"
            << QByteArray("caf\xe9 \xe9 x") << "7+1" << QString();
    // Ω has no Windows-1252 byte, so the whole replacement is refused: text and selection stay put
    // and one Information message is recorded.
    QTest::newRow("Windows-1252 refuses a replacement it cannot hold")
            << QByteArray("caf\xe9 x x") << true << 5 << 1 << "x" << false << "é Ω"
            << QByteArray("caf\xe9 x x") << "5+1"
            << "The replacement holds characters that a Windows-1252 document cannot hold. "
               "Nothing was replaced.";
}

// The document is built with the row's encoding, checked, and then given one Replace click in
// Replace mode before Cancel.
void tst_FindWindow::replace()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, windows1252);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, find);
    QFETCH(bool, matchCase);
    QFETCH(QString, replacement);
    QFETCH(QByteArray, after);
    QFETCH(QString, selected);
    QFETCH(QString, message);

    frmChild *window = windows1252 ? windows1252Document(text, selStart, selLength)
                                   : document(text, selStart, selLength);
    TextEditor &editor = *window->Text1;
    QCOMPARE(editor.Encoding(), windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8);
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &w) {
        w.txtFind->setPlainText(find);
        w.chkCase->setChecked(matchCase);
        w.txtReplace->setPlainText(replacement);
        w.cmdReplace->click();
    });
    QCOMPARE(editor.Text(), after);
    QCOMPARE(selection(editor), selected);
    // Only the refused Windows-1252 row expects a message; every other row must raise none.
    QCOMPARE(t->prompts->records.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(t->prompts->records[0].prompt, message);
        QCOMPARE(t->prompts->records[0].style, int(Prompts::Information));
    }
}

// Replacements for the two-byte "ab", all ASCII, so their character and byte counts agree.
void tst_FindWindow::replaceAdjustsTheRegion_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::newRow("longer by 3") << "abcde";
    QTest::newRow("shorter by 1") << "a";
    QTest::newRow("as long") << "xy";
}

// A replacement changes the length of the text: the end of the region moves with it, and
// so does the start point once the search has wrapped (the hit lies before it).
void tst_FindWindow::replaceAdjustsTheRegion()
{
    QFETCH(QString, replacement);
    // d is how far each replacement moves what follows; "abcde" gives 3.
    const int d = int(replacement.size()) - 2;

    // With the caret at 6 the search starts after it, runs to the end at 11, wraps, and stops at
    // StartPos.
    TextEditor &text = *document("ab ab xx ab", 6, 0)->Text1;
    // With d = 3: Replace at 9 makes the text 14 long, so Till becomes 14, and the search wraps to
    // the hit at 0. Replacing that makes Till 17 and StartPos 10, and the next hit is 6.
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        // A reference, so each read after a click sees the engine's current values.
        const SearchState &state = find.engine.state;
        find.txtFind->setPlainText(QStringLiteral("ab"));
        find.txtReplace->setPlainText(replacement);
        find.cmdFind->click();
        // The hit at 9 is the first "ab" after the caret; at this point no replacement has been
        // made.
        QCOMPARE(selection(text), QStringLiteral("9+2"));
        QCOMPARE(state.Till, 11);
        QCOMPARE(state.StartPos, 7);

        find.cmdReplace->click(); // before the start point is reached: only Till moves
        QCOMPARE(selection(text), QStringLiteral("0+2"));
        QCOMPARE(state.Wrapped, 1);
        QCOMPARE(state.Till, 11 + d);
        QCOMPARE(state.StartPos, 7);

        find.cmdReplace->click(); // in the wrapped part: both move
        QCOMPARE(state.Till, 11 + 2 * d);
        QCOMPARE(state.StartPos, 7 + d);
        QCOMPARE(selection(text), QStringLiteral("%1+2").arg(3 + d));
        QVERIFY(t->prompts->records.isEmpty());
    });
    const QByteArray r = replacement.toUtf8();
    QCOMPARE(text.Text(), r + " ab xx " + r);
}

// While the finished message is up, the caption and its strip show the inactive colour; once the
// message is answered, they show the active colour again.
void tst_FindWindow::finishedMessage()
{
    auto prompts = std::make_unique<WatchedPrompts>();
    WatchedPrompts &watched = *prompts;
    // The frame takes ownership of the prompts; t->prompts is pointed at the same object, so
    // checks read the records it makes.
    t->frame().setPrompts(std::move(prompts));
    t->prompts = &watched;
    TextEditor &text = *document("ab", 1, 0)->Text1;

    QColor captionWhileUp, stripWhileUp;
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        QVERIFY(find.ActiveColor != find.InactiveColor);
        // Waited for, because the caption colour follows activation, which comes after the window
        // shows.
        QTRY_COMPARE(find.CaptionColor, find.ActiveColor);
        QCOMPARE(stripColour(find), find.ActiveColor);
        watched.whileUp = [&] {
            captionWhileUp = find.CaptionColor;
            stripWhileUp = stripColour(find);
        };
        // "zz" does not occur, so the first Find raises the finished message, and the check runs
        // while it is up.
        find.txtFind->setPlainText(QStringLiteral("zz"));
        find.cmdFind->click();
        QCOMPARE(watched.records.size(), 1);
        QCOMPARE(watched.records[0].prompt, kFinished);
        QCOMPARE(watched.records[0].style, int(Prompts::Information));
        QCOMPARE(captionWhileUp, find.InactiveColor);
        QCOMPARE(stripWhileUp, find.InactiveColor);
        QCOMPARE(find.CaptionColor, find.ActiveColor);
        QCOMPARE(stripColour(find), find.ActiveColor);
        // The search state is ready for a new run.
        QCOMPARE(find.engine.state.NextDoc, -1);
        QCOMPARE(find.engine.state.Txt1, &text);
    });
}

// With the selection as long as the find text, Find Next takes the selected text as the find text
// and searches without opening the window. "steps" logs each hit's selection until the finished
// message.
void tst_FindWindow::findNext_data()
{
    QTest::addColumn<bool>("key"); // F3 in the editor, or the menu item
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("steps");

    const QByteArray utf8("ab ab ab");
    const QByteArray cp1252("\xe9t\xe9 \xe9t\xe9");
    QTest::newRow("menu") << false << utf8 << false << "ab"
                          << "3+2 6+2 end";
    QTest::newRow("F3") << true << utf8 << false << "ab"
                        << "3+2 6+2 end";
    // "été" is three characters and, in Windows-1252, three bytes, so the second one lies at byte
    // 4.
    QTest::newRow("F3, Windows-1252") << true << cp1252 << true << "été"
                                      << "4+3 end";
}

void tst_FindWindow::findNext()
{
    QFETCH(bool, key);
    QFETCH(QByteArray, text);
    QFETCH(bool, windows1252);
    QFETCH(QString, findText);
    QFETCH(QString, steps);

    // The selection covers the find text from 0, counted in characters; this matches the bytes for
    // both tables' texts.
    const int length = int(findText.size());
    frmChild *window
            = windows1252 ? windows1252Document(text, 0, length) : document(text, 0, length);
    TextEditor &editor = *window->Text1;
    QCOMPARE(editor.Encoding(), windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8);
    editor.SetFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &editor);
    const frmFind &find = FindWindow(t->frame());

    QStringList done;
    // Each pass arms closeShouldItOpen again, since each timer fires only once.
    while (!done.contains(QStringLiteral("end")) && done.size() < 5) {
        closeShouldItOpen(find);
        if (key)
            QTest::keyClick(&editor, Qt::Key_F3);
        else
            window->menus->mnuSearchFindNext->trigger();
        QCOMPARE(find.txtFind->toPlainText(), findText);
        QVERIFY(find.isHidden());
        done << (t->prompts->records.isEmpty() ? selection(editor) : QStringLiteral("end"));
    }
    QCOMPARE(done.join(QLatin1Char(' ')), steps);
    QCOMPARE(t->prompts->records[0].prompt, kFinished);
    // The focus is back in the editor after the message, and searching never changes the text.
    QCOMPARE(QApplication::focusWidget(), &editor);
    QCOMPARE(editor.Text(), text);
}

void tst_FindWindow::findNextWithNothingOpensTheWindow_data()
{
    QTest::addColumn<bool>("key");
    QTest::newRow("menu") << false;
    QTest::newRow("F3") << true;
}

// With an empty find box and only a caret, Find Next has nothing to search for, so the window
// opens in find mode and no message is raised.
void tst_FindWindow::findNextWithNothingOpensTheWindow()
{
    QFETCH(bool, key);
    frmChild *window = document("ab", 1, 0);
    window->Text1->SetFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window->Text1);
    frmFind &find = FindWindow(t->frame());
    QCOMPARE(find.txtFind->toPlainText(), QString());

    bool shown = false;
    QTimer::singleShot(0, &find, [&] {
        shown = find.isVisible();
        QVERIFY(find.txtReplace->isHidden());
        find.cmdCancel->click();
    });
    if (key)
        QTest::keyClick(window->Text1, Qt::Key_F3);
    else
        window->menus->mnuSearchFindNext->trigger();
    QVERIFY(shown);
    QVERIFY(t->prompts->records.isEmpty());
}

void tst_FindWindow::findNextWithOptionKeys_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("hit");
    QTest::newRow("Ctrl+F3: match case, whole words") << int(Qt::ControlModifier) << true << "16+4";
    QTest::newRow("Alt+F3: neither") << int(Qt::AltModifier) << false << "5+4";
}

// Ctrl+F3 turns on Match case and Whole words before searching, and Alt+F3 turns both off. The
// boxes are first set the opposite way so that the change shows.
void tst_FindWindow::findNextWithOptionKeys()
{
    QFETCH(int, modifier);
    QFETCH(bool, checked);
    QFETCH(QString, hit);

    // In "Word word Words Word" with "Word" selected, Match case skips "word" and Whole words
    // skips "Words", leaving 16. With neither, "word" at 5 is next.
    TextEditor &text = *document("Word word Words Word", 0, 4)->Text1;
    text.SetFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &text);
    frmFind &find = FindWindow(t->frame());
    find.chkCase->setChecked(!checked);
    find.chkWhole->setChecked(!checked);

    closeShouldItOpen(find);
    QTest::keyClick(&text, Qt::Key_F3, Qt::KeyboardModifiers(modifier));
    QCOMPARE(find.chkCase->isChecked(), checked);
    QCOMPARE(find.chkWhole->isChecked(), checked);
    QCOMPARE(selection(text), hit);
    QCOMPARE(text.Text(), QByteArray("Word word Words Word"));
    QVERIFY(find.isHidden());
}

void tst_FindWindow::allDocumentsNeedsTwoDocuments_data()
{
    QTest::addColumn<int>("documents");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
}

// All documents can be chosen only when at least two documents are open.
void tst_FindWindow::allDocumentsNeedsTwoDocuments()
{
    QFETCH(int, documents);
    for (int i = 0; i < documents; ++i)
        document("x", 0, 0);
    whileOpen(&ChildMenus::mnuSearchFind,
              [&](frmFind &find) { QCOMPARE(find.optAllDocs->isEnabled(), documents >= 2); });
}

// Return in the find box runs Find rather than adding a line, while Ctrl+Return adds a line break
// to the find text.
void tst_FindWindow::enterFindsCtrlEnterBreaksTheLine()
{
    TextEditor &text = *document("xx ab ab\r\ncd", 0, 0)->Text1;
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        QTRY_COMPARE(QApplication::focusWidget(), find.txtFind);
        QTest::keyClicks(find.txtFind, QStringLiteral("ab"));
        QTest::keyClick(find.txtFind, Qt::Key_Return);
        QCOMPARE(find.txtFind->toPlainText(), QStringLiteral("ab"));
        QCOMPARE(selection(text), QStringLiteral("3+2"));

        QTest::keyClick(find.txtFind, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(find.txtFind, QStringLiteral("cd"));
        QCOMPARE(find.txtFind->toPlainText(), QStringLiteral("ab\ncd"));
        QCOMPARE(selection(text), QStringLiteral("3+2"));
        QTest::keyClick(find.txtFind, Qt::Key_Enter); // the keypad's Enter too
        // The box's line break matches the document's CR LF, so "ab\ncd" finds the 6 bytes
        // "ab\r\ncd" at 6. The window stays open after a hit.
        QCOMPARE(selection(text), QStringLiteral("6+6"));
        QVERIFY(find.isVisible());
    });
    QVERIFY(t->prompts->records.isEmpty());
}

// Alt+E and Alt+W are the access keys of the two labels; each moves the focus to its box with the
// whole text selected and leaves the text unchanged.
void tst_FindWindow::altKeysFocusTheBoxes()
{
    document("x", 0, 0);
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        find.txtFind->setPlainText(QStringLiteral("what"));
        find.txtReplace->setPlainText(QStringLiteral("with"));
        find.chkCase->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), find.chkCase);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), find.txtReplace);
        QCOMPARE(find.txtReplace->textCursor().selectedText(), QStringLiteral("with"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), find.txtFind);
        QCOMPARE(find.txtFind->textCursor().selectedText(), QStringLiteral("what"));
        QCOMPARE(find.txtReplace->toPlainText(), QStringLiteral("with"));
    });
}

// Each row opens the window in a mode, gives the focus to a starting control, and takes a route
// that should land the focus in one box.
void tst_FindWindow::focusSelectsTheWholeBox_data()
{
    QTest::addColumn<bool>("replaceMode"); // the mode the window opens in
    QTest::addColumn<QString>("from");     // the control that has the focus before
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("replaceBox"); // the box that gets the focus, else the find box

    QTest::newRow("opening the window") << true << ""
                                        << "open" << false;
    QTest::newRow("access key of the box that has the focus") << true << "find box"
                                                              << "Alt+W" << false;
    QTest::newRow("access key after Replace, the focus staying in the box")
            << true << "replace box"
            << "Alt+R, Alt+E" << true;
    QTest::newRow("Replace in find mode") << false << "find box"
                                          << "Alt+R" << true;
    QTest::newRow("Tab") << true << "find box"
                         << "Tab" << true;
    QTest::newRow("click") << true << "find box"
                           << "click" << true;
    QTest::newRow("the window activated again") << true << "Match case"
                                                << "activate" << false;
}

// Whenever a box gets the focus, its whole text is selected, so that typing replaces it.
void tst_FindWindow::focusSelectsTheWholeBox()
{
    QFETCH(bool, replaceMode);
    QFETCH(QString, from);
    QFETCH(QString, route);
    QFETCH(bool, replaceBox);

    document("x", 0, 0);
    frmFind &loaded = FindWindow(t->frame());
    // Both boxes hold "1" before opening, so a whole-box selection selects "1" and typing 2 must
    // leave "2".
    loaded.setFindText(SearchText(QStringLiteral("1")));
    loaded.txtReplace->setPlainText(QStringLiteral("1"));
    whileOpen(replaceMode ? &ChildMenus::mnuSearchReplace : &ChildMenus::mnuSearchFind,
              [&](frmFind &find) {
                  QPlainTextEdit *box = replaceBox ? find.txtReplace : find.txtFind;
                  if (from == QLatin1String("Match case")) {
                      find.chkCase->setFocus();
                  } else if (!from.isEmpty()) {
                      QPlainTextEdit *first
                              = from == QLatin1String("find box") ? find.txtFind : find.txtReplace;
                      first->setFocus();
                      // Moving the cursor to the end clears any selection, so only the route under
                      // test can select the text again.
                      first->moveCursor(QTextCursor::End); // nothing selected
                  }
                  if (route == QLatin1String("click")) {
                      QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
                  } else if (route == QLatin1String("activate")) {
                      // A tool window owned by the Find window takes activation, and activating
                      // the Find window again must restore the box selection.
                      QWidget other(&find, Qt::Tool);
                      other.show();
                      other.activateWindow();
                      QTRY_COMPARE(QApplication::activeWindow(), &other);
                      find.activateWindow();
                      QTRY_COMPARE(QApplication::activeWindow(), &find);
                  } else if (route != QLatin1String("open")) {
                      // QKeySequence parses a comma-separated route such as "Alt+R, Alt+E" into
                      // chords sent in order.
                      QTest::keySequence(QApplication::focusWidget(), QKeySequence(route));
                  }
                  QTRY_COMPARE(QApplication::focusWidget(), box);
                  QTRY_COMPARE(box->textCursor().selectedText(), QStringLiteral("1"));
                  QTest::keyClick(box, Qt::Key_2);
                  QCOMPARE(box->toPlainText(), QStringLiteral("2"));
              });
}

// Each row presses keys in Replace mode over "ab ab ab" with the caret at 0, "ab" to find and "X"
// to replace with.
void tst_FindWindow::pressesInARowEachCount_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("selected");

    QTest::newRow("Alt+F twice") << "Alt+F, Alt+F" << QByteArray("ab ab ab") << "3+2";
    // The first Alt+R only selects the hit at 0, as the empty selection is not the find text. The
    // second replaces it and moves to the next hit, at 2.
    QTest::newRow("Alt+R twice") << "Alt+R, Alt+R" << QByteArray("X ab ab") << "2+2";
    // A third Alt+R replaces the "ab" at 2 as well and moves on to the last one, at 4.
    QTest::newRow("Alt+R three times") << "Alt+R, Alt+R, Alt+R" << QByteArray("X X ab") << "4+2";
    QTest::newRow("Enter twice") << "Return, Return" << QByteArray("ab ab ab") << "3+2";
}

// Each press counts, however close it follows the one before.
void tst_FindWindow::pressesInARowEachCount()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, after);
    QFETCH(QString, selected);

    TextEditor &text = *document("ab ab ab", 0, 0)->Text1;
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        find.txtFind->setPlainText(QStringLiteral("ab"));
        find.txtReplace->setPlainText(QStringLiteral("X"));
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys));
        QCOMPARE(text.Text(), after);
        QCOMPARE(selection(text), selected);
    });
    QVERIFY(t->prompts->records.isEmpty());
}

// For each kind of bytes, three rows type a character and erase it at the end, the start or the
// middle of the box; a fourth retypes the character shown for the bytes.
void tst_FindWindow::findBoxKeepsTheSelectedBytes_data()
{
    QTest::addColumn<QByteArray>("between"); // the bytes between b and c in the document
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("found"); // whether the edited box still finds both hits

    const std::pair<const char *, QByteArray> kinds[] = {
            {"LF", "\n"},
            {"lone CR", "\r"},
            {"CR LF", "\r\n"},
            {"Windows-1252 byte in a UTF-8 file", "\xE9"},
            {"no-break space", "\xC2\xA0"},
    };
    for (const auto &[kind, between] : kinds) {
        for (const char *edit : {"end", "start", "middle"}) {
            QTest::addRow("%s, a character typed and erased, %s", kind, edit)
                    << between << QString::fromLatin1(edit) << true;
        }
        // Typed anew, a line break is the document's CR LF, and the character shown for a
        // byte that is no character is itself.
        const bool same = between == "\r\n" || between == "\xC2\xA0";
        // addRow builds the row name from a printf-style format.
        QTest::addRow("%s, typed anew", kind) << between << QStringLiteral("anew") << same;
    }
}

// Text taken from a selection keeps its exact bytes through an edit of the box that does
// not touch them.
void tst_FindWindow::findBoxKeepsTheSelectedBytes()
{
    QFETCH(QByteArray, between);
    QFETCH(QString, edit);
    QFETCH(bool, found);

    const QByteArray bytes = "b" + between + "c b" + between + "c";
    TextEditor &text = *document(bytes, 0, int(between.size()) + 2)->Text1;
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        QPlainTextEdit *box = find.txtFind;
        // The raw text keeps the box's own line separators, so the comparison after the edit is
        // exact.
        const QString shown = box->document()->toRawText();
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        if (edit == QLatin1String("end"))
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        else if (edit != QLatin1String("start"))
            QTest::keyClick(box, Qt::Key_Right);
        if (edit == QLatin1String("anew")) {
            // After one step right, Shift+Right selects the character shown for the bytes, which
            // is then retyped in place.
            QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
            if (between.startsWith('\r') || between.startsWith('\n'))
                QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, shown.mid(1, 1), {});
        } else {
            QTest::keyClick(box, Qt::Key_X);
            QTest::keyClick(box, Qt::Key_Backspace);
        }
        QCOMPARE(box->document()->toRawText(), shown);
        find.txtReplace->setPlainText(QStringLiteral("Z"));
        QTest::mouseClick(find.cmdAll, Qt::LeftButton);
    });
    QCOMPARE(t->prompts->records.size(), 1);
    QCOMPARE(t->prompts->records[0].prompt,
             QStringLiteral("%1 replacements made").arg(found ? 2 : 0));
    QCOMPARE(text.Text(), found ? QByteArray("Z Z") : bytes);
}

// Every control and the window itself must have a non-empty accessible name. The class name is
// printed on failure to tell which control lacks one.
void tst_FindWindow::accessibleNames()
{
    document("x", 0, 0);
    whileOpen(&ChildMenus::mnuSearchReplace, [&](frmFind &find) {
        const QList<QWidget *> controls = {&find,
                                           find.Label2,
                                           find.txtFind,
                                           find.lblReplace,
                                           find.txtReplace,
                                           find.cmdFind,
                                           find.cmdReplace,
                                           find.cmdCancel,
                                           find.cmdAll,
                                           find.Frame1,
                                           find.optThisDoc,
                                           find.optAllDocs,
                                           find.optSel,
                                           find.chkCase,
                                           find.chkWhole};
        for (QWidget *control : controls) {
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(control);
            QVERIFY(item);
            QVERIFY2(!item->text(QAccessible::Name).isEmpty(),
                     qPrintable(control->metaObject()->className()));
        }
        const auto name = [](QWidget *control) {
            return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        };
        // The boxes take their labels' words, without the access-key ampersand or the colon.
        QCOMPARE(name(find.txtFind), QStringLiteral("Find what"));
        QCOMPARE(name(find.txtReplace), QStringLiteral("Replace with"));
    });
}

void tst_FindWindow::dragByTheStrip_data()
{
    QTest::addColumn<bool>("inStrip");
    QTest::newRow("pressed in the caption strip: the window follows") << true;
    QTest::newRow("pressed elsewhere: it stays") << false;
}

// A press in the caption strip and a move drag the window by exactly the move; a press 15 pixels
// from the right edge, outside the strip, moves nothing.
void tst_FindWindow::dragByTheStrip()
{
    QFETCH(bool, inStrip);
    document("x", 0, 0);
    whileOpen(&ChildMenus::mnuSearchFind, [&](frmFind &find) {
        const QPoint before = find.pos();
        const QPoint press(inStrip ? find.width() - 5 : find.width() - 15, find.height() / 2);
        const QPoint step(-40, 25);
        QTest::mousePress(&find, Qt::LeftButton, {}, press);
        QTest::mouseMove(&find, press + step);
        // Waited for, as the window may follow the mouse only once events are processed; the
        // position must still hold after release.
        QTRY_COMPARE(find.pos(), inStrip ? before + step : before);
        QTest::mouseRelease(&find, Qt::LeftButton, {}, press + step);
        QCOMPARE(find.pos(), inStrip ? before + step : before);
    });
}

// QTEST_MAIN creates the QApplication the widgets need; the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(tst_FindWindow)
#include "tst_findwindow.moc"
