/*
 * Checks the edit commands Cut, Copy, Paste, Delete and Select All, the Edit menu's enabled
 * states, the keyboard shortcuts and the main toolbar's buttons on documents held by a fresh
 * TestFrame. Each test builds a document from bytes with a selection, runs a command on the window
 * or the frame, and compares the document's bytes, caret and the system clipboard. Pasting is
 * checked both for the plain text other programs see and for the exact bytes given back to
 * documents. This includes bytes that are no characters, characters cut in half by a selection,
 * and conversion between UTF-8 and Windows-1252 documents. Refusals appear as prompts recorded by
 * the frame.
 */
#include "documents/child_menus.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "editing/edit_commands.h"
#include "editing/main_toolbar.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

class tst_EditCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copyAndCut_data();
    void copyAndCut();
    void paste_data();
    void paste();
    void pasteRefusesWhatTheDocumentCannotHold();
    void pasteGivesBackTheExactBytes_data();
    void pasteGivesBackTheExactBytes();
    void deleteCommand_data();
    void deleteCommand();
    void selectAll();
    void editMenuStates();
    void shortcutsRunTheCommands();
    void toolbarCopyDoesNotEmptyFirst();

private:
    // A document window holding the bytes (loaded from a file, so the encoding is chosen
    // as for a real one), with the given selection.
    frmChild *document(const QByteArray &bytes, int selStart, int selLength);

    // Recreated for every test function and data row by init, and released by cleanup.
    std::unique_ptr<TestFrame> t;
};

void tst_EditCommands::init()
{
    t = std::make_unique<TestFrame>();
    // Known text on the clipboard lets each test see whether a command replaced it, emptied it or
    // left it alone.
    QApplication::clipboard()->setText(QStringLiteral("old"));
}

void tst_EditCommands::cleanup()
{
    t.reset();
}

frmChild *tst_EditCommands::document(const QByteArray &bytes, int selStart, int selLength)
{
    frmChild *window = t->newDocument();
    // The file name carries the current document count, so each document in one test gets a file
    // of its own.
    const QString path
            = t->writeFile(QStringLiteral("doc%1").arg(t->frame().module().Docs.Count()), bytes);
    window->Text1->LoadFile(path);
    window->Text1->SetSelStart(selStart);
    window->Text1->SetSelLength(selLength);
    return window;
}

void tst_EditCommands::copyAndCut_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("after");

    // The document is "ab\r\nc" with the selection starting at 1; three bytes select "b" and the
    // CR LF pair.
    QTest::newRow("copy") << false << 3 << "b\r\n" << QByteArray("ab\r\nc");
    // Copying an empty selection replaces "old" with empty text instead of leaving the clipboard
    // as it was.
    QTest::newRow("copy nothing empties the clipboard")
            << false << 0 << "" << QByteArray("ab\r\nc");
    QTest::newRow("cut") << true << 3 << "b\r\n" << QByteArray("ac");
    // Cutting an empty selection also empties the clipboard, but leaves the document unchanged.
    QTest::newRow("cut nothing changes nothing") << true << 0 << "" << QByteArray("ab\r\nc");
}

void tst_EditCommands::copyAndCut()
{
    QFETCH(bool, cut);
    QFETCH(int, selLength);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, after);

    frmChild *window = document("ab\r\nc", 1, selLength);
    if (cut)
        EditCommands::Cut(*window);
    else
        EditCommands::Copy(*window);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(window->Text1->Text(), after);
}

void tst_EditCommands::paste_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("caret");

    // The selection is always byte 1, length 1, so "-" is replaced and the caret ends after the
    // pasted text at 3.
    QTest::newRow("replaces the selection") << QByteArray("a-b") << "xy" << QByteArray("axyb") << 3;
    // Lone LF and lone CR are pasted as given, not turned into CR LF.
    QTest::newRow("line ends stay as they are")
            << QByteArray("a-b") << "1\n2\r3" << QByteArray("a1\n2\r3b") << 6;
    // With nothing on the clipboard, Paste still removes the selection and leaves the caret at 1.
    QTest::newRow("no text deletes the selection")
            << QByteArray("a-b") << "" << QByteArray("ab") << 1;
    // This document is loaded as Windows-1252, so the pasted text is stored as one byte per
    // character.
    QTest::newRow("Windows-1252 bytes")
            << QByteArray("\xE9-") << "€ü" << QByteArray("\xE9\x80\xFC") << 3;
    QTest::newRow("UTF-8 bytes") << QByteArray("a-b") << "€"
                                 << QByteArray("a\xE2\x82\xAC"
                                               "b")
                                 << 4;
}

void tst_EditCommands::paste()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, after);
    QFETCH(int, caret);

    frmChild *window = document(bytes, 1, 1);
    QApplication::clipboard()->setText(clipboard);
    // Clearing rather than setting empty text leaves the clipboard with no text at all.
    if (clipboard.isEmpty())
        QApplication::clipboard()->clear();
    EditCommands::Paste(*window);
    QCOMPARE(window->Text1->Text(), after);
    QCOMPARE(window->Text1->SelStart(), caret);
    QCOMPARE(window->Text1->SelLength(), 0);
}

void tst_EditCommands::pasteRefusesWhatTheDocumentCannotHold()
{
    // Its byte is not valid UTF-8, so the load makes this document Windows-1252, which has no byte
    // for the character pasted next.
    frmChild *window = document("caf\xE9", 4, 0);
    QApplication::clipboard()->setText(QStringLiteral("\u4e2d"));
    EditCommands::Paste(*window);
    QCOMPARE(window->Text1->Text(), QByteArray("caf\xE9"));
    QCOMPARE(t->prompts->records.size(), 1);
    // The document is unchanged and the user is told once, with an exclamation prompt.
    QCOMPARE(t->prompts->records.first().style, int(Prompts::Exclamation));
}

void tst_EditCommands::pasteGivesBackTheExactBytes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("sourceUtf8"); // else loaded from a file as Windows-1252
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    // "same" pastes back into the source; the other two paste into a new empty document or one
    // loaded from a single byte.
    QTest::addColumn<QString>("target");   // "same", "UTF-8" (empty) or "Windows-1252" ("\xFF")
    QTest::addColumn<QByteArray>("after"); // the target's text after Paste at its end
    QTest::addColumn<bool>("refused");

    // The whole text of four bytes is copied, including a byte that is no UTF-8 character, and
    // pasting it at the end doubles it exactly.
    QTest::newRow("copy: Windows-1252 byte in UTF-8")
            << "Copy" << QByteArray("caf\xE9") << true << 0 << 4 << "same"
            << QByteArray("caf\xE9"
                          "caf\xE9")
            << false;
    // Cutting the second byte of a two-byte character and pasting it at the end puts the same
    // bytes back.
    QTest::newRow("cut: the rest of a cut character")
            << "Cut" << QByteArray("ab\xC3\xA9") << true << 3 << 1 << "same"
            << QByteArray("ab\xC3\xA9") << false;
    // Only the first byte of the two-byte character is selected, and that lone byte is what a new
    // document receives.
    QTest::newRow("copy: a character cut by the selection")
            << "Copy" << QByteArray("ab\xC3\xA9") << true << 0 << 3 << "UTF-8"
            << QByteArray("ab\xC3") << false;
    QTest::newRow("toolbar copy: Windows-1252 byte in UTF-8")
            << "toolbar Copy" << QByteArray("caf\xE9") << true << 0 << 4 << "UTF-8"
            << QByteArray("caf\xE9") << false;
    QTest::newRow("toolbar cut: Windows-1252 byte in UTF-8")
            << "toolbar Cut" << QByteArray("a\xE9") << true << 1 << 1 << "same"
            << QByteArray("a\xE9") << false;
    // The two-byte character becomes its one Windows-1252 byte, while the stray byte is kept as it
    // is, after the target's own byte.
    QTest::newRow("UTF-8 into Windows-1252: characters converted, bytes kept")
            << "Copy" << QByteArray("\xC3\xA9\xE9") << true << 0 << 3 << "Windows-1252"
            << QByteArray("\xFF\xE9\xE9") << false;
    QTest::newRow("Windows-1252 into UTF-8")
            << "Copy" << QByteArray("\xE9\x80") << false << 0 << 2 << "UTF-8"
            << QByteArray("\xC3\xA9\xE2\x82\xAC") << false;
    // One character has no Windows-1252 byte, so the whole paste is refused and the target keeps
    // its single byte.
    QTest::newRow("UTF-8 into Windows-1252: a character it cannot hold")
            << "Copy" << QByteArray("\xE4\xB8\xAD\xE9") << true << 0 << 4 << "Windows-1252"
            << QByteArray("\xFF") << true;
}

void tst_EditCommands::pasteGivesBackTheExactBytes()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, source);
    QFETCH(bool, sourceUtf8);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, target);
    QFETCH(QByteArray, after);
    QFETCH(bool, refused);

    // UTF-8 sources are inserted so invalid bytes stay in a UTF-8 document; the others are loaded
    // and so become Windows-1252.
    frmChild *from = sourceUtf8 ? t->insertedDocument(source, selStart, selLength)
                                : document(source, selStart, selLength);
    QCOMPARE(from->Text1->SelLength(), selLength); // the selection may cut a character
    // Read before the command runs, because Cut removes the selected bytes.
    const QByteArray selected = from->Text1->SelText();
    // Toolbar rows drop the 8-character prefix "toolbar " to get the button's name, for example
    // "Copy".
    if (command == QLatin1String("Copy"))
        EditCommands::Copy(*from);
    else if (command == QLatin1String("Cut"))
        EditCommands::Cut(*from);
    else
        MainToolbar::ButtonClick(t->frame(), command.sliced(8));
    // Other programs get the plain text.
    QCOMPARE(QApplication::clipboard()->text(), from->Text1->decode(selected));

    // A "same" target pastes into the source window, where Cut has already removed the selection.
    frmChild *to = from;
    if (target == QLatin1String("UTF-8"))
        to = t->newDocument();
    else if (target == QLatin1String("Windows-1252"))
        to = document("\xFF", 0, 0);
    // Pasting at the end keeps the target's existing bytes first in the expected result.
    to->Text1->SetSelStart(to->Text1->Length());
    EditCommands::Paste(*to);
    QCOMPARE(to->Text1->Text(), after);
    // A prompt appears only when the paste was refused.
    QCOMPARE(t->prompts->records.size(), refused ? 1 : 0);
}

void tst_EditCommands::deleteCommand_data()
{
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("after");

    // The text is "a\r\nbc"; with the caret before CR LF and nothing selected, both bytes of the
    // pair go, leaving "abc".
    QTest::newRow("before a CR LF pair") << 1 << 0 << QByteArray("abc");
    // An empty selection elsewhere removes the one character after the caret.
    QTest::newRow("inside a line") << 0 << 0 << QByteArray("\r\nbc");
    QTest::newRow("exactly the selection") << 3 << 1 << QByteArray("a\r\nc");
    // At the end (5) there is nothing after the caret, so nothing is deleted.
    QTest::newRow("at the end nothing") << 5 << 0 << QByteArray("a\r\nbc");
}

void tst_EditCommands::deleteCommand()
{
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, after);

    frmChild *window = document("a\r\nbc", selStart, selLength);
    EditCommands::Delete(*window);
    QCOMPARE(window->Text1->Text(), after);
}

void tst_EditCommands::selectAll()
{
    // Select All on an empty document leaves the selection at 0 with length 0.
    frmChild *empty = document("", 0, 0);
    EditCommands::SelectAll(*empty);
    QCOMPARE(empty->Text1->SelStart(), 0);
    QCOMPARE(empty->Text1->SelLength(), 0);
    // The caret is at 2, yet Select All starts from 0 and covers all 4 bytes.
    frmChild *full = document("ab\r\n", 2, 0);
    EditCommands::SelectAll(*full);
    QCOMPARE(full->Text1->SelStart(), 0);
    QCOMPARE(full->Text1->SelLength(), 4);
}

void tst_EditCommands::editMenuStates()
{
    frmChild *window = document("abc", 1, 0);
    const ChildMenus &menus = *window->menus;
    // With no selection, no clipboard text and no undo, the states depend only on the document.
    QApplication::clipboard()->clear();
    EditCommands::UpdateMenu(*window);
    QVERIFY(!menus.mnuEditCut->isEnabled());
    QVERIFY(!menus.mnuEditCopy->isEnabled());
    QVERIFY(!menus.mnuEditPaste->isEnabled());
    QVERIFY(!menus.mnuEditUndo->isEnabled());
    // Delete and Select All stay enabled without a selection.
    QVERIFY(menus.mnuEditDelete->isEnabled());
    QVERIFY(menus.mnuEditSelectAll->isEnabled());

    // A selection made later counts only when the menu opens again.
    window->Text1->SetSelLength(1);
    // States change only when UpdateMenu runs, so the selection made just before this line has no
    // effect yet.
    QVERIFY(!menus.mnuEditCopy->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("x"));
    // Replacing the selection leaves nothing selected but creates an undo step, which the next
    // check relies on.
    window->Text1->SetSelText("z");
    // Opening the Edit menu runs the update again, so the new clipboard text and the undo step are
    // now reflected.
    emit menus.mnuEdit->aboutToShow();
    QVERIFY(!menus.mnuEditCut->isEnabled()); // the selection is gone again
    QVERIFY(menus.mnuEditPaste->isEnabled());
    QVERIFY(menus.mnuEditUndo->isEnabled());
}

void tst_EditCommands::shortcutsRunTheCommands()
{
    frmChild *window = document("", 0, 0);
    window->Text1->SetFocus();
    QTest::keyClicks(window->Text1, "one");
    // Ctrl+A selects all three typed bytes.
    QTest::keyClick(window->Text1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(window->Text1->SelLength(), 3);
    QTest::keyClick(window->Text1, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(window->Text1->Text(), QByteArray());
    QTest::keyClick(window->Text1, Qt::Key_V, Qt::ControlModifier);
    // Two pastes of the cut text give it twice.
    QTest::keyClick(window->Text1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(window->Text1->Text(), QByteArray("oneone"));
    // Ctrl+Z undoes only the last paste.
    QTest::keyClick(window->Text1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->Text1->Text(), QByteArray("one"));
}

void tst_EditCommands::toolbarCopyDoesNotEmptyFirst()
{
    document("abc", 1, 0);
    // The toolbar's Copy with an empty selection puts empty text on the clipboard, replacing
    // "old".
    MainToolbar::ButtonClick(t->frame(), QStringLiteral("Copy"));
    // The empty selection goes on the clipboard as an empty text.
    QCOMPARE(QApplication::clipboard()->text(), QString());
    frmChild *window = t->frame().ActiveDocument();
    window->Text1->SetSelLength(2);
    // With "bc" selected, the toolbar's Cut moves it to the clipboard and leaves "a".
    MainToolbar::ButtonClick(t->frame(), QStringLiteral("Cut"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("bc"));
    QCOMPARE(window->Text1->Text(), QByteArray("a"));
    MainToolbar::ButtonClick(t->frame(), QStringLiteral("Paste"));
    QCOMPARE(window->Text1->Text(), QByteArray("abc"));
    // Names with no command, such as this one, leave the document alone.
    MainToolbar::ButtonClick(t->frame(), QStringLiteral("p5")); // a gap does nothing
    QCOMPARE(window->Text1->Text(), QByteArray("abc"));
}

QTEST_MAIN(tst_EditCommands)
#include "tst_editcommands.moc"
