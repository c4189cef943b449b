#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QTest>

class tst_EditorKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void characterCode();
    void overtypePrompt();

private:
    std::unique_ptr<TestFrame> t;
};

void tst_EditorKeys::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_EditorKeys::cleanup()
{
    t.reset();
}

void tst_EditorKeys::keys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("caret");

    const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("Shift+Enter") << QByteArray("ab") << 1 << 0 << int(Qt::Key_Return) << shift
                                 << QByteArray("a<BR>\r\nb") << 7;
    QTest::newRow("Ctrl+Enter") << QByteArray("ab") << 1 << 0 << int(Qt::Key_Return) << ctrl
                                << QByteArray("a<BR>b") << 5;
    QTest::newRow("Alt+Enter in a line") << QByteArray("abcdef") << 3 << 0 << int(Qt::Key_Return)
                                         << alt << QByteArray("abc\r\n<P>\r\ndef") << 10;
    QTest::newRow("Alt+Enter at a line's start")
            << QByteArray("x\r\nabc") << 3 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("x\r\n<P>\r\nabc") << 8;
    QTest::newRow("Alt+Enter at a line's end")
            << QByteArray("abc\r\ndef") << 3 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("abc\r\n<P>\r\ndef") << 10;
    QTest::newRow("Alt+Enter at the very start")
            << QByteArray("abc") << 0 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("\r\n<P>\r\nabc") << 7;
    QTest::newRow("Alt+Right to the next boundary")
            << QByteArray("<B>x</B><I>") << 0 << 0 << int(Qt::Key_Right) << alt
            << QByteArray("<B>x</B><I>") << 8;
    QTest::newRow("Alt+Right with none further")
            << QByteArray("<B>x</B><I>") << 9 << 1 << int(Qt::Key_Right) << alt
            << QByteArray("<B>x</B><I>") << 9;
    QTest::newRow("Alt+Left to the one before")
            << QByteArray("<a><b><c>") << 6 << 0 << int(Qt::Key_Left) << alt
            << QByteArray("<a><b><c>") << 3;
    QTest::newRow("Alt+Left with none before")
            << QByteArray("<a>x<b>") << 5 << 0 << int(Qt::Key_Left) << alt << QByteArray("<a>x<b>")
            << 5;
    QTest::newRow("Ctrl+L") << QByteArray("home") << 0 << 4 << int(Qt::Key_L) << ctrl
                            << QByteArray("<A href=>home</A>") << 8;
    QTest::newRow("Ctrl+B keeps the selection")
            << QByteArray("w") << 0 << 1 << int(Qt::Key_B) << ctrl << QByteArray("<B>w</B>") << 3;
    QTest::newRow("Ctrl+= around a selection")
            << QByteArray("x") << 0 << 1 << int(Qt::Key_Equal) << ctrl << QByteArray("<%=x%>") << 4;
    QTest::newRow("Ctrl+= alone") << QByteArray() << 0 << 0 << int(Qt::Key_Equal) << ctrl
                                  << QByteArray("<%=%>") << 3;
    QTest::newRow("Ctrl+` ") << QByteArray() << 0 << 0 << int(Qt::Key_QuoteLeft) << ctrl
                             << QByteArray("<%%>") << 2;
    QTest::newRow("Ctrl+keypad 3") << QByteArray("x") << 0 << 1 << int(Qt::Key_3) << (ctrl | keypad)
                                   << QByteArray("<H3>x</H3>") << 4;
    QTest::newRow("Ctrl+3 of the main keys")
            << QByteArray("x") << 0 << 1 << int(Qt::Key_3) << ctrl << QByteArray("x") << 0;
    QTest::newRow("Ctrl+keypad point") << QByteArray() << 0 << 0 << int(Qt::Key_Period)
                                       << (ctrl | keypad) << QByteArray("<LI>") << 4;
    QTest::newRow("Ctrl+Shift+C") << QByteArray("<P") << 2 << 0 << int(Qt::Key_C) << (ctrl | shift)
                                  << QByteArray("<P class= ") << 9;
    QTest::newRow("Ctrl+Shift+U") << QByteArray("abc") << 1 << 0 << int(Qt::Key_U) << (ctrl | shift)
                                  << QByteArray("aBc") << 2;
    QTest::newRow("Ctrl+Shift+Space") << QByteArray() << 0 << 0 << int(Qt::Key_Space)
                                      << (ctrl | shift) << QByteArray("\xC2\xA0") << 2;
    QTest::newRow("Ctrl+Space") << QByteArray() << 0 << 0 << int(Qt::Key_Space) << ctrl
                                << QByteArray("&nbsp;") << 6;
    QTest::newRow("Ctrl+W") << QByteArray() << 0 << 0 << int(Qt::Key_W) << ctrl
                            << QByteArray("Response.Write") << 14;
    QTest::newRow("Ctrl+Shift+B reaches the control unchanged")
            << QByteArray("x") << 0 << 1 << int(Qt::Key_B) << (ctrl | shift) << QByteArray("x")
            << 0;
}

void tst_EditorKeys::keys()
{
    QFETCH(QByteArray, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, after);
    QFETCH(int, caret);

    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText(text);
    editor.SetSelStart(selStart);
    editor.SetSelLength(selLength);
    editor.SetFocus();
    QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(editor.Text(), after);
    QCOMPARE(editor.SelStart(), caret);
}

void tst_EditorKeys::characterCode()
{
    frmChild *window = t->newDocument();
    window->Text1->SetText("A\r\n");
    QTest::keyClick(window->Text1, Qt::Key_F2);
    QCOMPARE(window->menus->mnuChar->text(), QStringLiteral("Char 65"));
    window->Text1->SetSelStart(1);
    QCOMPARE(window->menus->mnuChar->text(), QString()); // a move empties it
    QTest::keyClick(window->Text1, Qt::Key_F2);
    QCOMPARE(window->menus->mnuChar->text(), QStringLiteral("Char 13"));
    window->Text1->SetSelStart(3);
    QTest::keyClick(window->Text1, Qt::Key_F2);
    QCOMPARE(window->menus->mnuChar->text(), QStringLiteral("EOF"));
}

void tst_EditorKeys::overtypePrompt()
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText("abc");
    editor.SetSelStart(0);
    QTest::keyClick(&editor, Qt::Key_Insert); // Cancel: stays in insert mode
    QTest::keyClicks(&editor, "x");
    QCOMPARE(editor.Text(), QByteArray("xabc"));
    t->prompts->messageAnswers << Prompts::OK;
    QTest::keyClick(&editor, Qt::Key_Insert); // asked again; OK: overtype
    QCOMPARE(t->prompts->records.size(), 2);
    QCOMPARE(t->prompts->records.last().prompt, QStringLiteral("Switch to overtype mode?"));
    QTest::keyClicks(&editor, "y");
    QCOMPARE(editor.Text(), QByteArray("xybc"));
    QTest::keyClick(&editor, Qt::Key_Insert); // back to insert mode without a question
    QCOMPARE(t->prompts->records.size(), 2);
    QTest::keyClicks(&editor, "z");
    QCOMPARE(editor.Text(), QByteArray("xyzbc"));
}

QTEST_MAIN(tst_EditorKeys)
#include "tst_editorkeys.moc"
