/*
 * Tests how the document editor handles keys: HTML insertion shortcuts, Alt+Enter paragraphs,
 * Alt+Left and Alt+Right caret moves, the F2 character code shown as the caption of the mnuChar
 * menu item, the Insert key's overtype question and the Shift+Delete and Shift+Insert clipboard
 * keys. Each test slot gets a fresh TestFrame from init and drops it in cleanup. It opens a new
 * document and sets text and selection through the TextEditor. It then sends real key clicks with
 * QTest and checks the resulting text, caret, menu caption, clipboard or prompt records kept by
 * the frame's prompts.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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
    void characterCodeOfEncodedText_data();
    void characterCodeOfEncodedText();
    void overtypePrompt();
    void shiftDeleteCutsShiftInsertPastes();

private:
    // Made anew for each test and reset after it, so no document window, prompt answer or prompt
    // record carries from one test to the next.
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

// One row per key: starting text and selection, the key with its modifiers, then the text after
// the key and SelStart after it, counted in bytes.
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
    // Caret 7 is 1 plus the four bytes of "<BR>" plus the two of CR LF, so the caret lands at the
    // start of the new line; with Ctrl (next row) no line end is added and it stops at 5.
    QTest::newRow("Shift+Enter") << QByteArray("ab") << 1 << 0 << int(Qt::Key_Return) << shift
                                 << QByteArray("a<BR>\r\nb") << 7;
    QTest::newRow("Ctrl+Enter") << QByteArray("ab") << 1 << 0 << int(Qt::Key_Return) << ctrl
                                << QByteArray("a<BR>b") << 5;
    // Inside a line both sides get CR LF: "abc" + "\r\n<P>\r\n" + "def", with the caret at 3 + 7 =
    // 10, the start of "def".
    QTest::newRow("Alt+Enter in a line") << QByteArray("abcdef") << 3 << 0 << int(Qt::Key_Return)
                                         << alt << QByteArray("abc\r\n<P>\r\ndef") << 10;
    // At a line's start only "<P>\r\n" goes in, because the line end before the caret is already
    // there: caret 3 + 5 = 8.
    QTest::newRow("Alt+Enter at a line's start")
            << QByteArray("x\r\nabc") << 3 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("x\r\n<P>\r\nabc") << 8;
    // At a line's end the existing CR LF follows "<P>", and the caret moves past it to 10, the
    // start of "def".
    QTest::newRow("Alt+Enter at a line's end")
            << QByteArray("abc\r\ndef") << 3 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("abc\r\n<P>\r\ndef") << 10;
    QTest::newRow("Alt+Enter at the very start")
            << QByteArray("abc") << 0 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("\r\n<P>\r\nabc") << 7;
    // A bare LF or a lone CR ends a line as CR LF does; what the command adds is CR LF.
    QTest::newRow("Alt+Enter at a line's start after LF")
            << QByteArray("x\nabc") << 2 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("x\n<P>\r\nabc") << 7;
    QTest::newRow("Alt+Enter at a line's end before LF")
            << QByteArray("abc\ndef") << 3 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("abc\r\n<P>\ndef") << 9;
    QTest::newRow("Alt+Enter at a line's start after a lone CR")
            << QByteArray("x\rabc") << 2 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("x\r<P>\r\nabc") << 7;
    QTest::newRow("Alt+Enter at a line's end before a lone CR")
            << QByteArray("abc\rdef") << 3 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("abc\r\n<P>\rdef") << 9;
    QTest::newRow("Alt+Enter after a leading LF")
            << QByteArray("\nabc") << 1 << 0 << int(Qt::Key_Return) << alt
            << QByteArray("\n<P>\r\nabc") << 6;
    // Before a leading LF nothing but "<P>" is added, and the caret ends at 4, just past that LF.
    QTest::newRow("Alt+Enter at the very start before LF")
            << QByteArray("\nabc") << 0 << 0 << int(Qt::Key_Return) << alt << QByteArray("<P>\nabc")
            << 4;
    // From 0 the caret jumps to 8, the "<" of "<I>". It passes over the "</B>" that starts at 4.
    QTest::newRow("Alt+Right to the next boundary")
            << QByteArray("<B>x</B><I>") << 0 << 0 << int(Qt::Key_Right) << alt
            << QByteArray("<B>x</B><I>") << 8;
    // With a one-byte selection and no boundary to the right, the caret stays at 9.
    QTest::newRow("Alt+Right with none further")
            << QByteArray("<B>x</B><I>") << 9 << 1 << int(Qt::Key_Right) << alt
            << QByteArray("<B>x</B><I>") << 9;
    QTest::newRow("Alt+Left to the one before")
            << QByteArray("<a><b><c>") << 6 << 0 << int(Qt::Key_Left) << alt
            << QByteArray("<a><b><c>") << 3;
    QTest::newRow("Alt+Left with none before")
            << QByteArray("<a>x<b>") << 5 << 0 << int(Qt::Key_Left) << alt << QByteArray("<a>x<b>")
            << 5;
    // Caret 8 falls right after "href=", between the equals sign and the closing ">".
    QTest::newRow("Ctrl+L") << QByteArray("home") << 0 << 4 << int(Qt::Key_L) << ctrl
                            << QByteArray("<A href=>home</A>") << 8;
    QTest::newRow("Ctrl+B keeps the selection")
            << QByteArray("w") << 0 << 1 << int(Qt::Key_B) << ctrl << QByteArray("<B>w</B>") << 3;
    // Caret 4 falls after the wrapped "x"; with nothing selected (next row) it sits at 3, between
    // "<%=" and "%>".
    QTest::newRow("Ctrl+= around a selection")
            << QByteArray("x") << 0 << 1 << int(Qt::Key_Equal) << ctrl << QByteArray("<%=x%>") << 4;
    QTest::newRow("Ctrl+= alone") << QByteArray() << 0 << 0 << int(Qt::Key_Equal) << ctrl
                                  << QByteArray("<%=%>") << 3;
    QTest::newRow("Ctrl+` ") << QByteArray() << 0 << 0 << int(Qt::Key_QuoteLeft) << ctrl
                             << QByteArray("<%%>") << 2;
    // Only the keypad digit gives a heading; the row after shows that Ctrl with the main-row 3
    // leaves the text alone.
    QTest::newRow("Ctrl+keypad 3") << QByteArray("x") << 0 << 1 << int(Qt::Key_3) << (ctrl | keypad)
                                   << QByteArray("<H3>x</H3>") << 4;
    QTest::newRow("Ctrl+3 of the main keys")
            << QByteArray("x") << 0 << 1 << int(Qt::Key_3) << ctrl << QByteArray("x") << 0;
    QTest::newRow("Ctrl+keypad point") << QByteArray() << 0 << 0 << int(Qt::Key_Period)
                                       << (ctrl | keypad) << QByteArray("<LI>") << 4;
    // "<P class=" is nine bytes, so the caret stops before the trailing space.
    QTest::newRow("Ctrl+Shift+C") << QByteArray("<P") << 2 << 0 << int(Qt::Key_C) << (ctrl | shift)
                                  << QByteArray("<P class= ") << 9;
    // The character after the caret is made upper case and the caret steps past it, from 1 to 2.
    QTest::newRow("Ctrl+Shift+U") << QByteArray("abc") << 1 << 0 << int(Qt::Key_U) << (ctrl | shift)
                                  << QByteArray("aBc") << 2;
    // The UTF-8 no-break space is two bytes, so SelStart moves by 2 for one character.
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
    // The editor gets focus before the key is sent; only SelStart is checked afterwards, not the
    // selection length.
    editor.SetFocus();
    QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(editor.Text(), after);
    QCOMPARE(editor.SelStart(), caret);
}

// F2 writes the code of the byte at the caret into the caption of mnuChar.
void tst_EditorKeys::characterCode()
{
    frmChild *window = t->newDocument();
    window->Text1->SetText("A\r\n");
    QTest::keyClick(window->Text1, Qt::Key_F2);
    QCOMPARE(window->menus->mnuChar->text(), QStringLiteral("Char 65"));
    window->Text1->SetSelStart(1);
    QCOMPARE(window->menus->mnuChar->text(), QString()); // a move empties it
    QTest::keyClick(window->Text1, Qt::Key_F2);
    // At 1 the caret sits on the CR of CR LF, so the code is 13, not that of the whole line end.
    QCOMPARE(window->menus->mnuChar->text(), QStringLiteral("Char 13"));
    window->Text1->SetSelStart(3);
    // At 3 the caret is past the last byte, and the caption reads EOF instead of a code.
    QTest::keyClick(window->Text1, Qt::Key_F2);
    QCOMPARE(window->menus->mnuChar->text(), QStringLiteral("EOF"));
}

// F2 names a character by its Windows-1252 code whatever the document's encoding; a
// character outside that code page by its code point, a byte that is no UTF-8 character
// by its value.
void tst_EditorKeys::characterCodeOfEncodedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<QString>("caption");

    QTest::newRow("UTF-8 e acute")
            << QByteArray("\xC3\xA9x") << false << QStringLiteral("Char 233");
    // The euro sign is reported as 128, its Windows-1252 code, although the document is UTF-8.
    QTest::newRow("UTF-8 euro sign")
            << QByteArray("\xE2\x82\xACx") << false << QStringLiteral("Char 128");
    QTest::newRow("UTF-8 no-break space")
            << QByteArray("\xC2\xA0") << false << QStringLiteral("Char 160");
    QTest::newRow("UTF-8 outside the code page")
            << QByteArray("\xE4\xB8\xAD") << false << QStringLiteral("Char U+4E2D");
    QTest::newRow("UTF-8 beyond the 16-bit range")
            << QByteArray("\xF0\x9F\x98\x80") << false << QStringLiteral("Char U+1F600");
    QTest::newRow("UTF-8 stray byte") << QByteArray("\xE9x") << false << QStringLiteral("Char 233");
    // A sequence cut short is named by the value of its first byte, 226, just like a stray byte.
    QTest::newRow("UTF-8 cut sequence")
            << QByteArray("\xE2\x82") << false << QStringLiteral("Char 226");
    QTest::newRow("Windows-1252 euro sign")
            << QByteArray("\x80x") << true << QStringLiteral("Char 128");
    QTest::newRow("Windows-1252 e acute")
            << QByteArray("\xE9") << true << QStringLiteral("Char 233");
}

void tst_EditorKeys::characterCodeOfEncodedText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, windows1252);
    QFETCH(QString, caption);

    frmChild *window = t->newDocument();
    window->Text1->SetEncoding(windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8);
    window->Text1->SetText(text);
    window->Text1->SetSelStart(0);
    QCOMPARE(window->Text1->Text(), text);
    QTest::keyClick(window->Text1, Qt::Key_F2);
    QCOMPARE(window->menus->mnuChar->text(), caption);
}

void tst_EditorKeys::overtypePrompt()
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText("abc");
    editor.SetSelStart(0);
    // No answer is queued yet, so the question is cancelled and typing still inserts.
    QTest::keyClick(&editor, Qt::Key_Insert); // Cancel: stays in insert mode
    QTest::keyClicks(&editor, "x");
    QCOMPARE(editor.Text(), QByteArray("xabc"));
    // The answer must be queued before the key that asks; the record count of 2 then shows that
    // the first Insert asked too.
    t->prompts->messageAnswers << Prompts::OK;
    QTest::keyClick(&editor, Qt::Key_Insert); // asked again; OK: overtype
    QCOMPARE(t->prompts->records.size(), 2);
    QCOMPARE(t->prompts->records.last().prompt, QStringLiteral("Switch to overtype mode?"));
    // In overtype mode "y" replaces the "a" at position 1, so "xabc" becomes "xybc".
    QTest::keyClicks(&editor, "y");
    QCOMPARE(editor.Text(), QByteArray("xybc"));
    QTest::keyClick(&editor, Qt::Key_Insert); // back to insert mode without a question
    QCOMPARE(t->prompts->records.size(), 2);
    QTest::keyClicks(&editor, "z");
    QCOMPARE(editor.Text(), QByteArray("xyzbc"));
}

// As in a plain edit control, Shift+Delete cuts and Shift+Insert pastes, and the control
// does nothing more with the key.
void tst_EditorKeys::shiftDeleteCutsShiftInsertPastes()
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText("abcd");
    editor.SetSelStart(1);
    editor.SetSelLength(2);
    // The clipboard starts as "old", so the check that follows proves the cut wrote "bc" to it.
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QTest::keyClick(&editor, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(editor.Text(), QByteArray("ad"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bc"));
    QCOMPARE(editor.SelStart(), 1);
    editor.SetSelStart(2);
    QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(editor.Text(), QByteArray("adbc"));
    QCOMPARE(editor.SelStart(), 4);
    // Shift+Insert must not count as the overtype key, so no question is recorded.
    QCOMPARE(t->prompts->records.size(), 0); // not taken for the overtype key
    editor.SetSelStart(0);
    editor.SetSelLength(1);
    QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier); // replaces the selection
    QCOMPARE(editor.Text(), QByteArray("bcdbc"));
    // Pasting over the selection leaves the clipboard as it was, still "bc".
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bc"));
}

QTEST_MAIN(tst_EditorKeys)
#include "tst_editorkeys.moc"
