/*
 * Drives the HTML toolbar's commands against a TestFrame that init makes new for every test row
 * and cleanup drops. The list and table builders are called directly, given the end-tag setting
 * and, for tables, the row markers and an answer to whether Alt is held. The toolbar buttons are
 * reached through HtmlToolbar::ButtonClick or a real mouse click, on a new document whose whole
 * text is selected first. Prompts are answered in one of two ways: by answers queued on the
 * frame's scripted prompts, or, for the modal heading dialog, by a zero-delay timer that types
 * into it once its loop runs. Each check compares the document's bytes, caret and selection
 * length, and some also check the busy state or the cursor shown during the change.
 */
#include "documents/frmchild.h"
#include "editing/change_case.h"
#include "frame/frmparent.h"
#include "html/frmheading.h"
#include "html/html_toolbar.h"
#include "html/list_table_builders.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "support/test_frame.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <optional>

using ListTableBuilders::BuildListItems;
using ListTableBuilders::BuildTableCells;

// QTest calls init before and cleanup after every data row, so a setting such as IncludeEndTags
// made in one row never reaches the next.
class tst_HtmlToolbar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listItems_data();
    void listItems();
    void tableCells_data();
    void tableCells();
    void buttons_data();
    void buttons();
    void shiftClickFillsEmptyCells_data();
    void shiftClickFillsEmptyCells();
    void headingPrompt();
    void otherTag();
    void otherTagRefusesWhatTheDocumentCannotHold();
    void editsShowTheHourglass_data();
    void editsShowTheHourglass();

private:
    // The frame under test. It is destroyed in cleanup, so the documents and prompt records of one
    // row are gone before the next row starts.
    std::unique_ptr<TestFrame> t;
};

namespace {
// BuildTableCells is given these two bytes as the filler, and the Alt rows expect them in each
// empty cell, so expected results are written as UTF-8 bytes.
const QByteArray kNbsp("\xC2\xA0"); // U+00A0 in a UTF-8 document
}

void tst_HtmlToolbar::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_HtmlToolbar::cleanup()
{
    t.reset();
}

// Only CR LF splits lines, and each line becomes one item. A final CR LF leaves an empty last
// item, so "a" followed by CR LF gives two items. Empty text still gives one empty item.
void tst_HtmlToolbar::listItems_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("endTags");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("two lines") << QByteArray("a\r\nb") << false << QByteArray("<LI>a\r\n<LI>b");
    QTest::newRow("two lines, end tags")
            << QByteArray("a\r\nb") << true << QByteArray("<LI>a</LI>\r\n<LI>b</LI>");
    QTest::newRow("short middle line")
            << QByteArray("a\r\nbc\r\nd") << false << QByteArray("<LI>a\r\n<LI>bc\r\n<LI>d");
    QTest::newRow("empty middle line, end tags")
            << QByteArray("a\r\n\r\nb") << true
            << QByteArray("<LI>a</LI>\r\n<LI></LI>\r\n<LI>b</LI>");
    QTest::newRow("final line end: empty last item")
            << QByteArray("a\r\n") << false << QByteArray("<LI>a\r\n<LI>");
    QTest::newRow("lone LF stays inside") << QByteArray("a\nb") << false << QByteArray("<LI>a\nb");
    QTest::newRow("empty") << QByteArray() << false << QByteArray("<LI>");
    QTest::newRow("empty, end tags") << QByteArray() << true << QByteArray("<LI></LI>");
}

void tst_HtmlToolbar::listItems()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, endTags);
    QFETCH(QByteArray, result);

    // The module stores this setting as -1 for on and 0 for off.
    t->frame().module().IncludeEndTags = endTags ? -1 : 0;
    QCOMPARE(BuildListItems(t->frame(), text), result);
    // The builder must leave the frame's busy state cleared once it returns.
    QVERIFY(!t->frame().busy().IsBusy());
}

// Tabs split cells. CR LF or a lone LF starts a new row, and a lone CR is dropped, so "a", LF,
// "b", CR, "c" gives two rows with "bc" in the second. Alt fills each empty cell with the
// non-breaking space: a cell between two tabs, a last cell after a trailing tab, and the only cell
// of empty text. It does this only when end tags are off.
void tst_HtmlToolbar::tableCells_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("endTags");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("rows, end tags")
            << QByteArray("a\tb\r\nc\td") << true << true << false
            << QByteArray("<TR><TD>a</TD><TD>b</TD></TR>\r\n<TR><TD>c</TD><TD>d</TD></TR>");
    QTest::newRow("rows") << QByteArray("a\tb\r\nc\td") << false << true << false
                          << QByteArray("<TR><TD>a<TD>b\r\n<TR><TD>c<TD>d");
    QTest::newRow("cells only, end tags")
            << QByteArray("x\ty") << true << false << false << QByteArray("<TD>x</TD><TD>y</TD>");
    QTest::newRow("cells only") << QByteArray("x\ty") << false << false << false
                                << QByteArray("<TD>x<TD>y");
    QTest::newRow("lone LF starts a row, lone CR goes")
            << QByteArray("a\nb\rc") << false << true << false
            << QByteArray("<TR><TD>a\r\n<TR><TD>bc");
    QTest::newRow("final line end: empty last row")
            << QByteArray("a\r\n") << false << true << false << QByteArray("<TR><TD>a\r\n<TR><TD>");
    QTest::newRow("Alt fills an empty cell") << QByteArray("a\t\tb") << false << true << true
                                             << QByteArray("<TR><TD>a<TD>") + kNbsp + "<TD>b";
    QTest::newRow("Alt fills the last cell")
            << QByteArray("a\t") << false << true << true << QByteArray("<TR><TD>a<TD>") + kNbsp;
    QTest::newRow("Alt fills a cell before a line end")
            << QByteArray("a\t\r\nb") << false << true << true
            << QByteArray("<TR><TD>a<TD>") + kNbsp + "\r\n<TR><TD>b";
    QTest::newRow("Alt, empty text")
            << QByteArray() << false << true << true << QByteArray("<TR><TD>") + kNbsp;
    QTest::newRow("Alt with end tags fills nothing")
            << QByteArray("a\t\tb") << true << true << true
            << QByteArray("<TR><TD>a</TD><TD></TD><TD>b</TD></TR>");
}

void tst_HtmlToolbar::tableCells()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, endTags);
    QFETCH(bool, rows);
    QFETCH(bool, alt);
    QFETCH(QByteArray, result);

    t->frame().module().IncludeEndTags = endTags ? -1 : 0;
    // With end tags off, only the start marker is passed. The end marker is added only when both
    // rows and end tags are on, which matches the "rows" and "rows, end tags" results.
    const QByteArray rowStart = rows ? "<TR>" : "";
    const QByteArray rowEnd = rows && endTags ? "</TR>" : "";
    // The lambda answers the builder's question whether Alt is held with the row's alt value. The
    // builder asks it when it decides whether an empty cell gets kNbsp.
    QCOMPARE(BuildTableCells(t->frame(), text, rowStart, rowEnd, kNbsp, [alt] { return alt; }),
             result);
    QVERIFY(!t->frame().busy().IsBusy());
}

// caret is SelStart after the click, and selLength is how much stays selected. Ahref leaves the
// caret at 8, right after "<A href=" and before ">". UL over two lines leaves it at 10: the 6
// bytes of "<UL>" and CR LF plus the 4 of "<LI>", which is before the first item. B and Center
// keep the wrapped text selected, while P, HR and BR replace the selection.
void tst_HtmlToolbar::buttons_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("endTags");
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selLength");

    // Caret 5 lies after "<!-- ", between the two blanks of the empty comment.
    QTest::newRow("Comment, nothing selected")
            << "Comment" << false << false << QByteArray() << QByteArray("<!--  -->") << 5 << 0;
    QTest::newRow("Ahref") << "Ahref" << false << false << QByteArray("home")
                           << QByteArray("<A href=>home</A>") << 8 << 0;
    QTest::newRow("Aname") << "Aname" << false << false << QByteArray("top")
                           << QByteArray("<A name=>top</A>") << 8 << 0;
    QTest::newRow("IMG") << "IMG" << false << false << QByteArray("pic.gif")
                         << QByteArray("<IMG src=pic.gif>") << 9 << 0;
    QTest::newRow("Font color") << "Font" << false << false << QByteArray()
                                << QByteArray("<FONT color=></FONT>") << 12 << 0;
    // Ctrl switches the Font button from the color attribute to size. 11 is the length of "<FONT
    // size=".
    QTest::newRow("Font size with Ctrl") << "Font" << true << false << QByteArray("x")
                                         << QByteArray("<FONT size=>x</FONT>") << 11 << 0;
    QTest::newRow("B keeps the selection")
            << "B" << false << false << QByteArray("w") << QByteArray("<B>w</B>") << 3 << 1;
    QTest::newRow("Center") << "Center" << false << false << QByteArray("w")
                            << QByteArray("<CENTER>w</CENTER>") << 8 << 1;
    QTest::newRow("P replaces the selection")
            << "P" << false << false << QByteArray("xyz") << QByteArray("<P>") << 3 << 0;
    QTest::newRow("HR") << "HR" << false << false << QByteArray("x") << QByteArray("<HR>") << 4
                        << 0;
    QTest::newRow("BR") << "BR" << false << false << QByteArray() << QByteArray("<BR>") << 4 << 0;
    // With Ctrl and nothing selected, UL gives an empty block. The caret lands at 6, on the empty
    // middle line.
    QTest::newRow("UL with Ctrl, nothing selected")
            << "UL" << true << false << QByteArray() << QByteArray("<UL>\r\n\r\n</UL>") << 6 << 0;
    QTest::newRow("UL builds items") << "UL" << false << false << QByteArray("a\r\nb")
                                     << QByteArray("<UL>\r\n<LI>a\r\n<LI>b\r\n</UL>") << 10 << 0;
    QTest::newRow("OL") << "OL" << false << true << QByteArray("a")
                        << QByteArray("<OL>\r\n<LI>a</LI>\r\n</OL>") << 10 << 0;
    QTest::newRow("LI, end tags off")
            << "LI" << false << false << QByteArray() << QByteArray("<LI>") << 4 << 0;
    QTest::newRow("LI, end tags on")
            << "LI" << false << true << QByteArray() << QByteArray("<LI></LI>") << 4 << 0;
    // With Ctrl, LI wraps the selected text as a single item. The caret is left at 4, before "x",
    // with nothing selected.
    QTest::newRow("LI with Ctrl") << "LI" << true << true << QByteArray("x")
                                  << QByteArray("<LI>x</LI>") << 4 << 0;
    QTest::newRow("Table with Ctrl, nothing selected")
            << "Table" << true << false << QByteArray() << QByteArray("<TABLE>\r\n\r\n</TABLE>")
            << 9 << 0;
    // 17 is the 9 bytes of "<TABLE>" with its CR LF plus the 8 of "<TR><TD>", which puts the caret
    // before "a".
    QTest::newRow("Table builds rows")
            << "Table" << false << true << QByteArray("a\tb")
            << QByteArray("<TABLE>\r\n<TR><TD>a</TD><TD>b</TD></TR>\r\n</TABLE>") << 17 << 0;
    QTest::newRow("TH, Ctrl up") << "TH" << false << true << QByteArray("h")
                                 << QByteArray("<TH>h</TH>") << 4 << 0;
    QTest::newRow("TH, Ctrl down: the same")
            << "TH" << true << true << QByteArray("h") << QByteArray("<TH>h</TH>") << 4 << 0;
    // TR with Ctrl on one selected line gives a single row, with the caret at 8, before "x".
    QTest::newRow("TR with Ctrl") << "TR" << true << false << QByteArray("x")
                                  << QByteArray("<TR><TD>x") << 8 << 0;
    QTest::newRow("TD builds cells")
            << "TD" << false << false << QByteArray("x\ty") << QByteArray("<TD>x<TD>y") << 4 << 0;
    // 35 is the length of the opening tag, "<!--" and CR LF. The caret is left on the empty line
    // inside the script block.
    QTest::newRow("Script, nothing selected")
            << "Script" << false << false << QByteArray()
            << QByteArray("<SCRIPT type=text/javascript><!--\r\n\r\n//--></SCRIPT>") << 35 << 0;
}

void tst_HtmlToolbar::buttons()
{
    QFETCH(QString, key);
    QFETCH(bool, ctrl);
    QFETCH(bool, endTags);
    QFETCH(QByteArray, selected);
    QFETCH(QByteArray, result);
    QFETCH(int, caret);
    QFETCH(int, selLength);

    t->frame().module().IncludeEndTags = endTags ? -1 : 0;
    // Each row gets a new document, selected whole from position 0, so ButtonClick works on
    // exactly the row's selected text.
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText(selected);
    editor.SetSelStart(0);
    editor.SetSelLength(selected.size());
    HtmlToolbar::ButtonClick(t->frame(), key, ctrl);
    QCOMPARE(editor.Text(), result);
    QCOMPARE(editor.SelStart(), caret);
    QCOMPARE(editor.SelLength(), selLength);
}

// Every row clicks over "a", tab, tab, "b". With Shift, TD, TR and Table put kNbsp into the one
// empty cell; without Shift the cell stays empty.
void tst_HtmlToolbar::shiftClickFillsEmptyCells_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("TD") << "TD" << true << QByteArray("<TD>a<TD>") + kNbsp + "<TD>b";
    QTest::newRow("TR") << "TR" << true << QByteArray("<TR><TD>a<TD>") + kNbsp + "<TD>b";
    QTest::newRow("Table") << "Table" << true
                           << QByteArray("<TABLE>\r\n<TR><TD>a<TD>") + kNbsp + "<TD>b\r\n</TABLE>";
    QTest::newRow("TD without Shift") << "TD" << false << QByteArray("<TD>a<TD><TD>b");
}

// A click on the toolbar button with Shift held fills the empty cells as Alt does, for
// window managers that take Alt+click for themselves.
void tst_HtmlToolbar::shiftClickFillsEmptyCells()
{
    QFETCH(QString, key);
    QFETCH(bool, shift);
    QFETCH(QByteArray, result);

    // End tags are off, since empty cells are filled only then.
    t->frame().module().IncludeEndTags = 0;
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText("a\t\tb");
    editor.SetSelLength(5);
    Toolbar &toolbar = *t->frame().tlbHtml;
    // The toolbar is shown so that its button is a visible widget that can take the mouse click.
    toolbar.setVisible(true);
    // The click goes to the widget that carries the button's action. This way the Shift modifier
    // arrives in a mouse event, as it does for a real click.
    QWidget *button = toolbar.widgetForAction(toolbar.Button(key));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(editor.Text(), result);
}

// ButtonClick blocks in the heading dialog's modal loop. The dialog is therefore driven from a
// zero-delay timer, which fires inside that loop.
void tst_HtmlToolbar::headingPrompt()
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText("title");
    editor.SetSelLength(5);
    QTimer::singleShot(0, this, [this] {
        auto *prompt = qobject_cast<frmHeading *>(QApplication::activeModalWidget());
        QVERIFY(prompt);
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Typ level (1...6)"));
        QTest::keyClick(prompt, Qt::Key_7); // beeps, stays open
        // Neither the 7 nor the A closes the dialog, and each must leave a record, two in all.
        QTest::keyClick(prompt, Qt::Key_A);
        QCOMPARE(t->prompts->records.size(), 2);
        // A valid level closes the dialog, which lets ButtonClick return.
        QTest::keyClick(prompt, Qt::Key_6);
    });
    HtmlToolbar::ButtonClick(t->frame(), QStringLiteral("H"), false);
    // The selected text stays selected inside the H6 pair.
    QCOMPARE(editor.Text(), QByteArray("<H6>title</H6>"));
    QCOMPARE(editor.SelText(), QByteArray("title"));
}

// The Empty button takes the queued answer "span" from its input prompt and writes it upper-cased
// around the selection. The second click finds no queued answer and so changes nothing.
void tst_HtmlToolbar::otherTag()
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText("x");
    editor.SetSelLength(1);
    t->prompts->inputAnswers << QStringLiteral("span");
    HtmlToolbar::ButtonClick(t->frame(), QStringLiteral("Empty"), false);
    QCOMPARE(t->prompts->records.last().prompt, QStringLiteral("Tag name?"));
    QCOMPARE(editor.Text(), QByteArray("<SPAN>x</SPAN>"));
    QCOMPARE(editor.SelText(), QByteArray("x"));
    HtmlToolbar::ButtonClick(t->frame(), QStringLiteral("Empty"), false); // cancelled
    QCOMPARE(editor.Text(), QByteArray("<SPAN>x</SPAN>"));
}

void tst_HtmlToolbar::otherTagRefusesWhatTheDocumentCannotHold()
{
    frmChild *window = t->newDocument();
    // Bytes that are no UTF-8 make the document Windows-1252.
    window->Text1->LoadFile(t->writeFile(QStringLiteral("doc.htm"), "x\xE9"));
    TextEditor &editor = *window->Text1;
    editor.SetSelLength(1);
    // This answer holds a character that Windows-1252 has no byte for.
    t->prompts->inputAnswers << QString::fromUtf8("\xE4\xB8\xAD");
    HtmlToolbar::ButtonClick(t->frame(), QStringLiteral("Empty"), false);
    // The refusal leaves the text, the selection and the undo history untouched. A second record,
    // an exclamation message saying the document cannot hold the name, follows the input prompt.
    QCOMPARE(editor.Text(), QByteArray("x\xE9"));
    QCOMPARE(editor.SelText(), QByteArray("x"));
    QVERIFY(!editor.CanUndo());
    QCOMPARE(t->prompts->records.size(), 2);
    QCOMPARE(t->prompts->records.last().style, int(Prompts::Exclamation));
    QVERIFY(t->prompts->records.last().prompt.contains(QStringLiteral("cannot hold")));

    t->prompts->inputAnswers << QString::fromUtf8("\xC3\xA9m"); // é is in Windows-1252
    HtmlToolbar::ButtonClick(t->frame(), QStringLiteral("Empty"), false);
    // An accepted name is upper-cased and stored in the document's own encoding, around the
    // selected "x" and in front of the original byte.
    QCOMPARE(editor.Text(), QByteArray("<\xC9M>x</\xC9M>\xE9"));
}

QTEST_MAIN(tst_HtmlToolbar)
// Commands that rewrite a selection, which on a large one takes a while, show the hourglass
// while they change the text.
void tst_HtmlToolbar::editsShowTheHourglass_data()
{
    QTest::addColumn<QString>("command");
    // "upper case" goes to ChangeCase; the other three are toolbar keys run on the same two-line
    // selection.
    for (const char *command : {"upper case", "UL", "Table", "TD"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void tst_HtmlToolbar::editsShowTheHourglass()
{
    QFETCH(QString, command);
    frmChild *window = t->newDocument();
    window->Text1->SetText("one\r\ntwo");
    window->Text1->SetSelLength(8);
    // This stays empty until the first Change signal. The lambda then records the override
    // cursor's shape, or the arrow when no override is set.
    std::optional<Qt::CursorShape> shapeAtChange;
    // The window is the context object, so the connection ends when the document is destroyed and
    // the lambda never writes to this local after the test returns.
    connect(window->Text1, &TextEditor::Change, window, [&shapeAtChange] {
        const QCursor *cursor = QApplication::overrideCursor();
        shapeAtChange = cursor ? cursor->shape() : Qt::ArrowCursor;
    });
    if (command == "upper case")
        Module1::ChangeCase(t->frame(), 1);
    else
        HtmlToolbar::ButtonClick(t->frame(), command, false);
    // The signal must have fired, and the cursor at that moment must be the wait cursor. No
    // override cursor may be left once the command has returned.
    QVERIFY(shapeAtChange);
    QCOMPARE(*shapeAtChange, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

#include "tst_htmltoolbar.moc"
