#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QTest>

// Search > Go to Line... (Ctrl+G) through the key a user presses, with the answer typed
// into its prompt.
class tst_GoToLine : public QObject
{
    Q_OBJECT

private slots:
    void caretGoesToTheLineAsked_data();
    void caretGoesToTheLineAsked();
    void menuItemProposesTheCaretsLine();
};

void tst_GoToLine::caretGoesToTheLineAsked_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("caret");    // where the caret ends, from the end of the text
    QTest::addColumn<bool>("refused"); // whether a message says the answer is no line number

    const QByteArray three("a\r\nbb\r\nccc");
    QTest::newRow("a line within") << three << "2" << 3 << false;
    QTest::newRow("line 1") << three << "1" << 0 << false;
    QTest::newRow("the last line") << three << "3" << 7 << false;
    QTest::newRow("beyond the end: the last line") << three << "99" << 7 << false;
    QTest::newRow("beyond any line count") << three << "99999999999999999" << 7 << false;
    QTest::newRow("blanks around the number") << three << " 2 " << 3 << false;
    QTest::newRow("LF lines") << QByteArray("a\nb\nc") << "3" << 4 << false;
    QTest::newRow("a final line end begins no line")
            << QByteArray("a\r\nbb\r\n") << "9" << 3 << false;
    QTest::newRow("empty document") << QByteArray() << "5" << 0 << false;
    // The caret stays at the end of the text where it was put.
    QTest::newRow("cancelled") << three << "" << 10 << false;
    QTest::newRow("no number") << three << "x2" << 10 << true;
    QTest::newRow("zero") << three << "0" << 10 << true;
    QTest::newRow("negative") << three << "-3" << 10 << true;
}

void tst_GoToLine::caretGoesToTheLineAsked()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, answer);
    QFETCH(int, caret);
    QFETCH(bool, refused);
    TestFrame t;
    frmChild *window = t.insertedDocument(text, int(text.size()), 0);
    window->Text1->setFocus();
    t.prompts->inputAnswers << answer;
    QTest::keyClick(window->Text1, Qt::Key_G, Qt::ControlModifier);

    QCOMPARE(window->Text1->SelStart(), caret);
    QCOMPARE(window->Text1->SelLength(), 0);
    QCOMPARE(window->Text1->Text(), text); // nothing written
    QCOMPARE(t.prompts->records.size(), refused ? 2 : 1);
    QCOMPARE(t.prompts->records[0].kind, ScriptedPrompts::Record::Input);
    QVERIFY2(t.prompts->records[0].prompt.contains(QStringLiteral("Line number")),
             qPrintable(t.prompts->records[0].prompt));
    if (refused)
        QCOMPARE(t.prompts->records[1].kind, ScriptedPrompts::Record::Message);
}

// The prompt proposes the caret's line, and the menu item is the one Ctrl+G runs.
void tst_GoToLine::menuItemProposesTheCaretsLine()
{
    TestFrame t;
    frmChild *window = t.insertedDocument("one\r\ntwo\r\nthree\r\n", 6, 0);
    QCOMPARE(window->menus->mnuSearchGoToLine->text(), QStringLiteral("Go to &Line..."));
    QCOMPARE(window->menus->mnuSearchGoToLine->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    t.prompts->inputAnswers << QStringLiteral("3");
    window->menus->mnuSearchGoToLine->trigger();
    QCOMPARE(t.prompts->records.value(0).defaultAnswer, QStringLiteral("2"));
    QCOMPARE(t.prompts->records.value(0).prompt, QStringLiteral("Line number (1 to 3):"));
    QCOMPARE(window->Text1->SelStart(), 10);
}

QTEST_MAIN(tst_GoToLine)
#include "tst_gotoline.moc"
