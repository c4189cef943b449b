/*
 * Exercises the editing commands for change of case, bare line feed repair and fonts, each driven
 * through a fresh TestFrame that stands in for the application frame. A data function feeds each
 * case test rows of document bytes, a selection and a mode. The test loads the document, runs the
 * command on the frame and checks the resulting bytes and caret. The conversion test compares the
 * byte-level CaseConversion::Convert with QString case mapping, character by character. The font
 * tests queue dialog answers in the frame's dialog backend and read the font back from the editor.
 */
#include "documents/child_menus.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "editing/change_case.h"
#include "editing/font_commands.h"
#include "editing/line_end_repair.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QTest>

// Every slot runs against its own TestFrame, built in init and destroyed in cleanup, so documents
// and recorded prompts never carry over from one row to the next.
class tst_CaseFonts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changeCase_data();
    void changeCase();
    void changeCaseKeepsBytesThatAreNotCharacters_data();
    void changeCaseKeepsBytesThatAreNotCharacters();
    void convertAgreesWithCharacterMapping_data();
    void convertAgreesWithCharacterMapping();
    void fixNewLineCharacters_data();
    void fixNewLineCharacters();
    void fontDialog();
    void dosFontToggle();

private:
    // Creates a document window whose bytes come from a file, so the encoding is picked as it
    // would be on opening, then sets the selection in bytes.
    frmChild *document(const QByteArray &bytes, int selStart, int selLength);

    std::unique_ptr<TestFrame> t;
};

void tst_CaseFonts::init()
{
    // Built before each test function and each data row, so prompt records start empty and the
    // active document is the one the test creates.
    t = std::make_unique<TestFrame>();
}

void tst_CaseFonts::cleanup()
{
    // Destroys the frame and every window it holds before the next row's init runs.
    t.reset();
}

frmChild *tst_CaseFonts::document(const QByteArray &bytes, int selStart, int selLength)
{
    frmChild *window = t->newDocument();
    // Loading rather than setting the text lets the load decide between UTF-8 and Windows-1252,
    // which the Windows-1252 rows depend on.
    window->Text1->LoadFile(t->writeFile(QStringLiteral("doc"), bytes));
    window->Text1->SetSelStart(selStart);
    window->Text1->SetSelLength(selLength);
    return window;
}

void tst_CaseFonts::changeCase_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    // Passed to ChangeCase as is: the rows use 1 for upper, 2 for lower and 3 for proper case.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("after");
    // The expected SelStart afterwards, in bytes; the selection length is always expected to end
    // at 0.
    QTest::addColumn<int>("caret");

    // With no selection the character after the caret changes: "abc" with the caret at 1 becomes
    // "aBc", and the caret moves past it to 2.
    QTest::newRow("one character after the caret")
            << QByteArray("abc") << 1 << 0 << 1 << QByteArray("aBc") << 2;
    // With the caret at the end there is no character after it, so the text and the caret (3) stay
    // as they are.
    QTest::newRow("at the end nothing")
            << QByteArray("abc") << 3 << 0 << 1 << QByteArray("abc") << 3;
    QTest::newRow("lower") << QByteArray("AbC") << 0 << 3 << 2 << QByteArray("abc") << 3;
    QTest::newRow("proper") << QByteArray("hELLO wORLD") << 0 << 11 << 3
                            << QByteArray("Hello World") << 11;
    // A hyphen does not start a new word, so only the first letter is capitalised.
    QTest::newRow("proper: hyphen joins")
            << QByteArray("one-two") << 0 << 7 << 3 << QByteArray("One-two") << 7;
    QTest::newRow("proper: tab separates")
            << QByteArray("a\tb") << 0 << 3 << 3 << QByteArray("A\tB") << 3;
    QTest::newRow("proper: line end separates")
            << QByteArray("a\r\nb") << 0 << 4 << 3 << QByteArray("A\r\nB") << 4;
    // An empty selection covers the whole two-byte character after the caret, not just its first
    // byte, so the caret ends at 2.
    QTest::newRow("UTF-8 accented, one whole character")
            << QByteArray("\xC3\xA9t\xC3\xA9") << 0 << 0 << 1 << QByteArray("\xC3\x89t\xC3\xA9")
            << 2;
    QTest::newRow("Windows-1252 accented")
            << QByteArray("caf\xE9 \xFF") << 0 << 6 << 1 << QByteArray("CAF\xC9 \x9F") << 6;
    // A lower-case character whose upper case has no single byte in Windows-1252 keeps its byte,
    // while its neighbour still changes.
    QTest::newRow("Windows-1252 keeps what it cannot hold")
            << QByteArray("\xB5m") << 0 << 2 << 1 << QByteArray("\xB5M") << 2;
    // An upper-case form that would be longer than one byte is refused, so the byte stays and the
    // length is still 6.
    QTest::newRow("Windows-1252 upper keeps the length") << QByteArray("stra\xDF"
                                                                       "e")
                                                         << 0 << 6 << 1
                                                         << QByteArray("STRA\xDF"
                                                                       "E")
                                                         << 6;
    QTest::newRow("Windows-1252 lower")
            << QByteArray("\x8A\x9F\xC9") << 0 << 3 << 2 << QByteArray("\x9A\xFF\xE9") << 3;
    QTest::newRow("UTF-8 four-byte letter") << QByteArray("\xF0\x90\x90\xA8x") << 0 << 5 << 1
                                            << QByteArray("\xF0\x90\x90\x80X") << 5;
    // In UTF-8 the result may be longer: 40 two-byte characters become 40 three-byte ones, so 80
    // bytes turn into 120 and the caret follows to 120.
    QTest::newRow("UTF-8 upper longer than the original")
            << QByteArray("\xC8\xBF").repeated(40) << 0 << 80 << 1
            << QByteArray("\xE2\xB1\xBE").repeated(40) << 120;
    QTest::newRow("UTF-8 proper") << QByteArray("\xC3\xA9T\xC3\x89 \xC3\x89t\xC3\xA9") << 0 << 11
                                  << 3 << QByteArray("\xC3\x89t\xC3\xA9 \xC3\x89t\xC3\xA9") << 11;
}

void tst_CaseFonts::changeCase()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(int, mode);
    QFETCH(QByteArray, after);
    QFETCH(int, caret);

    frmChild *window = document(bytes, selStart, selLength);
    // Passes the frame rather than the window; the command works on the frame's active document,
    // which is the one just created.
    Module1::ChangeCase(t->frame(), std::int16_t(mode));
    QCOMPARE(window->Text1->Text(), after);
    QCOMPARE(window->Text1->SelStart(), caret);
    // The selection is always collapsed after the change, whatever its length was before.
    QCOMPARE(window->Text1->SelLength(), 0);
}

void tst_CaseFonts::changeCaseKeepsBytesThatAreNotCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("upper: Windows-1252 byte")
            << QByteArray("caf\xE9") << 0 << 4 << 1 << QByteArray("CAF\xE9");
    QTest::newRow("lower: Windows-1252 byte")
            << QByteArray("CAF\xC9!") << 0 << 5 << 2 << QByteArray("caf\xC9!");
    QTest::newRow("proper: Windows-1252 bytes")
            << QByteArray("caf\xE9 \xE9T\xE9") << 0 << 8 << 3 << QByteArray("Caf\xE9 \xE9t\xE9");
    QTest::newRow("caret on a Windows-1252 byte")
            << QByteArray("\xE9t") << 0 << 0 << 1 << QByteArray("\xE9t");
    QTest::newRow("selection cuts a character at its end")
            << QByteArray("ab\xC3\xA9") << 0 << 3 << 1 << QByteArray("AB\xC3\xA9");
    QTest::newRow("selection cuts a character at its start")
            << QByteArray("\xC3\xA9z") << 1 << 2 << 1 << QByteArray("\xC3\xA9Z");
    QTest::newRow("whole characters beside a byte still change")
            << QByteArray("\xC3\xA9\xE9\xC3\xA9") << 0 << 5 << 1
            << QByteArray("\xC3\x89\xE9\xC3\x89");
    QTest::newRow("overlong and surrogate forms stay")
            << QByteArray("\xC1\xA1\xED\xA0\x80\xE0\x80\xA1"
                          "a")
            << 0 << 9 << 1
            << QByteArray("\xC1\xA1\xED\xA0\x80\xE0\x80\xA1"
                          "A");
    QTest::newRow("truncated sequence before a letter")
            << QByteArray("\xE2\x82z\xF0\x90\x90") << 0 << 6 << 1
            << QByteArray("\xE2\x82Z\xF0\x90\x90");
}

void tst_CaseFonts::changeCaseKeepsBytesThatAreNotCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(int, mode);
    QFETCH(QByteArray, after);

    // Inserting the bytes keeps the document in UTF-8, as checked next, so invalid sequences stay
    // in a UTF-8 document instead of causing a switch to Windows-1252.
    frmChild *window = t->insertedDocument(bytes, selStart, selLength);
    QCOMPARE(window->Text1->Encoding(), TextEncoding::Utf8);
    QCOMPARE(window->Text1->SelLength(), selLength); // the selection may cut a character
    // The caret ends after the selection, or after one byte when nothing is selected: for "caret
    // on a Windows-1252 byte", 0 + max(0, 1) gives 1.
    const qsizetype end = selStart + std::max(selLength, 1);
    Module1::ChangeCase(t->frame(), std::int16_t(mode));
    QCOMPARE(window->Text1->Text(), after);
    QCOMPARE(window->Text1->SelStart(), end);
    QCOMPARE(window->Text1->SelLength(), 0);
    // A single undo must bring back the original bytes, so the whole change is one undo step.
    window->Text1->Undo(); // one step
    QCOMPARE(window->Text1->Text(), bytes);
}

void tst_CaseFonts::convertAgreesWithCharacterMapping_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<int>("mode");

    QTest::newRow("UTF-8 upper") << TextEncoding::Utf8 << int(CaseConversion::Upper);
    QTest::newRow("UTF-8 lower") << TextEncoding::Utf8 << int(CaseConversion::Lower);
    QTest::newRow("Windows-1252 upper") << TextEncoding::Windows1252 << int(CaseConversion::Upper);
    QTest::newRow("Windows-1252 lower") << TextEncoding::Windows1252 << int(CaseConversion::Lower);
}

// Every character, converted alone through QString, as the one-pass byte conversion must
// convert it: in Windows-1252 a result that is not one byte of the encoding keeps the byte.
void tst_CaseFonts::convertAgreesWithCharacterMapping()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(int, mode);

    const bool utf8 = encoding == TextEncoding::Utf8;
    // UTF-8 covers every code point up to 0x10FFFF; Windows-1252 covers each of its 256 byte
    // values.
    for (char32_t c = 0; c <= (utf8 ? 0x10FFFF : 0xFF); ++c) {
        // Lone surrogate code points are not characters, so no byte form of them is tested.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // In Windows-1252 the loop value is a byte, turned into the character it stands for before
        // QString maps its case.
        const QString character = utf8 ? QString::fromUcs4(&c, 1)
                                       : QString(QChar(Encoding::windows1252ToUnicode(uchar(c))));
        const QString other
                = mode == CaseConversion::Upper ? character.toUpper() : character.toLower();
        const QByteArray bytes = Encoding::encode(character, encoding);
        bool ok = true;
        QByteArray expected = Encoding::encode(other, encoding, &ok);
        // When the mapped character cannot be encoded, or in Windows-1252 would change the byte
        // count, the original bytes are the expected result.
        if (!ok || (!utf8 && expected.size() != bytes.size()))
            expected = bytes;
        const QByteArray converted = CaseConversion::Convert(bytes, mode, encoding);
        // Stops at the first mismatch, naming the code point and the bytes obtained and expected
        // in hex.
        if (converted != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1: %2, expected %3")
                                     .arg(uint(c), 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(converted.toHex()),
                                          QString::fromLatin1(expected.toHex()))));
    }
}

void tst_CaseFonts::fixNewLineCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message");

    QTest::newRow("CR LF only") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n")
                                << "0 replacements made";
    // Only line feeds without a carriage return before them are replaced, and the count of those
    // makes up the message.
    QTest::newRow("one bare LF") << QByteArray("a\nb\r\nc") << QByteArray("a\r\nb\r\nc")
                                 << "1 replacements made";
    QTest::newRow("no line feed") << QByteArray("a\rb") << QByteArray("a\rb")
                                  << "0 replacements made";
    // Of the four line feeds only the one after CR is already paired, so three are replaced.
    QTest::newRow("bare LFs in a row")
            << QByteArray("\n\n\r\n\n") << QByteArray("\r\n\r\n\r\n\r\n") << "3 replacements made";
}

void tst_CaseFonts::fixNewLineCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);

    frmChild *window = document(bytes, 0, 0);
    LineEndRepair::FixNewLineCharacters(*window);
    QCOMPARE(window->Text1->Text(), after);
    // The command always reports once, even when nothing was replaced.
    QCOMPARE(t->prompts->records.size(), 1);
    QCOMPARE(t->prompts->records.first().prompt, message);
    QCOMPARE(t->prompts->records.first().style, int(Prompts::Information));
    // The frame must leave busy mode once the repair ends.
    QVERIFY(!t->frame().busy().IsBusy());
}

void tst_CaseFonts::fontDialog()
{
    frmChild *window = t->newDocument();
    // The queued answer is what the next font dialog returns: Courier, size 12, bold.
    t->dialogs->fontAnswers.append(DialogBackend::FontChoice{QStringLiteral("Courier"), 12, true});
    FontCommands::ChooseFont(*window);
    // The dialog is opened with the document's current font, Arial.
    QCOMPARE(t->dialogs->fontRequests.last().name, QStringLiteral("Arial"));
    QCOMPARE(window->Text1->FontName(), QStringLiteral("Courier"));
    QCOMPARE(window->Text1->FontSize(), 12.0);
    QVERIFY(window->Text1->FontBold());

    // Cancelled: name and size stay, bold is the dialog's last one.
    frmChild *other = t->newDocument();
    // No answer is queued this time, so the dialog acts as cancelled.
    FontCommands::ChooseFont(*other);
    QCOMPARE(other->Text1->FontName(), QStringLiteral("Arial"));
    QCOMPARE(other->Text1->FontSize(), 9.0);
    // Bold still comes from the dialog's last state, left bold by the first call.
    QVERIFY(other->Text1->FontBold());
}

void tst_CaseFonts::dosFontToggle()
{
    frmChild *window = t->newDocument();
    // A fractional size shows whether the toggle keeps the size exactly.
    window->Text1->SetFontSize(8.25);
    // The first toggle switches the active document to Terminal and saves the old font in its
    // entry in the module's document list.
    FontCommands::ToggleDosFont(t->frame());
    QCOMPARE(window->Text1->FontName(), QStringLiteral("Terminal"));
    QCOMPARE(window->Text1->FontSize(), 8.25);
    // Docs[1] is the entry of the only document created in this test.
    QCOMPARE(t->frame().module().Docs[1].OldFontName, QStringLiteral("Arial"));
    // The saved size is an int16, so 8.25 is kept as 8.
    QCOMPARE(t->frame().module().Docs[1].OldFontSize, std::int16_t(8));
    FontCommands::ToggleDosFont(t->frame());
    QCOMPARE(window->Text1->FontName(), QStringLiteral("Arial"));
    // Toggling back restores the saved name and size, so the size comes back as 8.0, not the 8.25
    // it had before.
    QCOMPARE(window->Text1->FontSize(), 8.0);
}

QTEST_MAIN(tst_CaseFonts)
#include "tst_casefonts.moc"
