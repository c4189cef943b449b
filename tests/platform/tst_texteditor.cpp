/*
 * Tests TextEditor, a QScintilla-based editor that works in byte offsets over the document's own
 * bytes in UTF-8 or Windows-1252. The tests cover find, caret moves over line ends, byte-exact
 * round trips, choice of encoding, load limits, long-line styling and painting, key events, drag
 * and drop, change signals, undo grouping, buffer memory and the accessible interface. Before each
 * test function, init makes a new shown 400 by 300 editor, and cleanup destroys it. load writes
 * the bytes to a new numbered file in one shared temporary directory, so the encoding is detected
 * as it is for a real file.
 */
#include "platform/editor_accessible.h"
#include "platform/encoding.h"
#include "platform/text_editor.h"
#include "platform/text_file_loader.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sys/resource.h>

class tst_TextEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void find_data();
    void find();
    void findLeavesSelectionOnFailure();
    void caretSteps_data();
    void caretSteps();
    void selStartBetweenCrAndLf();
    void selTextReplacesSelection();
    void allByteValuesRoundTrip();
    void encodingChoice_data();
    void encodingChoice();
    void windows1252Boundary();
    void loadFailureKeepsText();
    void loadLimits_data();
    void loadLimits();
    void caretStillOnLongLines();
    void repaintsKeepLayouts();
    void longLinesStyledByCharacter_data();
    void longLinesStyledByCharacter();
    void hourglassWhileSlowLinesDraw_data();
    void hourglassWhileSlowLinesDraw();
    void longLineDrawnOnceAfterLongCommand();
    void keyDownCodes_data();
    void keyDownCodes();
    void keyDownCancel();
    void ctrlAndAltTypeNothing();
    void keysWithTheirText_data();
    void keysWithTheirText();
    void typingInWindows1252();
    void dropKeepsLineEnds();
    void draggedTextKeepsBytes_data();
    void draggedTextKeepsBytes();
    void changeAndSelChange();
    void undo();
    void firstFont();
    void bulkEditsAreOneUndoStep();
    void bulkEditsLeaveTheView();
    void runsReadWithoutMovingTheGap();
    void firstKeysNeedNoNewBuffer();
    void accessibleText_data();
    void accessibleText();

private:
    // Loads the bytes through a file, so the encoding is chosen as for a real document.
    void load(const QByteArray &bytes);
    // A period of 0 means the caret does not blink; caretStillOnLongLines compares this value
    // before and after moves.
    long caretPeriod() const
    {
        return editor->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    }

    // Replaced by init for every test function, so no text, encoding or signal connection carries
    // over.
    std::unique_ptr<TextEditor> editor;
    // Shared by the whole run; fileNumber gives each load a fresh name, the first being "1".
    QTemporaryDir dir;
    int fileNumber = 0;
};

void tst_TextEditor::init()
{
    editor = std::make_unique<TextEditor>();
    editor->resize(400, 300);
    editor->show();
}

void tst_TextEditor::cleanup()
{
    editor.reset();
}

void tst_TextEditor::load(const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::number(++fileNumber));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString error;
    // The loader's error text becomes the failure message.
    QVERIFY2(editor->LoadFile(path, TextEditor::LoadPlainText, &error), qPrintable(error));
}

void tst_TextEditor::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");

    // Failures leave the selection at 0..0, where each row starts.
    QTest::newRow("plain") << QByteArray("Hello world") << QByteArray("world") << 0 << -1 << 0 << 6
                           << 6 << 5;
    // Case is ignored unless option 4 is set, so the next row misses the same text.
    QTest::newRow("case ignored") << QByteArray("Hello World") << QByteArray("wORLD") << 0 << -1
                                  << 0 << 6 << 6 << 5;
    QTest::newRow("match case misses")
            << QByteArray("Hello World") << QByteArray("world") << 0 << -1 << 4 << -1 << 0 << 0;
    QTest::newRow("match case skips")
            << QByteArray("world World") << QByteArray("World") << 0 << -1 << 4 << 6 << 6 << 5;
    // Start 1 skips the match at 0, so the second "abc" at 4 is found.
    QTest::newRow("from start") << QByteArray("abc abc") << QByteArray("abc") << 1 << -1 << 0 << 4
                                << 4 << 3;
    // End 6 cuts the second "abc" (bytes 4 to 7) short, so it fails; end 7 in the next row lets it
    // match.
    QTest::newRow("match must end by end")
            << QByteArray("abc abc") << QByteArray("abc") << 1 << 6 << 0 << -1 << 0 << 0;
    QTest::newRow("match ending at end")
            << QByteArray("abc abc") << QByteArray("abc") << 1 << 7 << 0 << 4 << 4 << 3;
    // A start past the end fails instead of being swapped with it.
    QTest::newRow("start beyond end")
            << QByteArray("abcabc") << QByteArray("a") << 3 << 2 << 0 << -1 << 0 << 0;
    QTest::newRow("start beyond text")
            << QByteArray("abc") << QByteArray("c") << 10 << -1 << 0 << -1 << 0 << 0;
    // An empty needle finds nothing rather than matching at the start.
    QTest::newRow("empty text") << QByteArray("abc") << QByteArray() << 0 << -1 << 0 << -1 << 0
                                << 0;
    QTest::newRow("whole word skips inner")
            << QByteArray("concat cat") << QByteArray("cat") << 0 << -1 << 2 << 7 << 7 << 3;
    QTest::newRow("whole word skips prefix")
            << QByteArray("catalog cat") << QByteArray("cat") << 0 << -1 << 2 << 8 << 8 << 3;
    QTest::newRow("whole word at edges")
            << QByteArray("cat") << QByteArray("cat") << 0 << -1 << 2 << 0 << 0 << 3;
    QTest::newRow("whole word and case")
            << QByteArray("Cat cat") << QByteArray("cat") << 0 << -1 << 6 << 4 << 4 << 3;
    QTest::newRow("whole word none")
            << QByteArray("cats scat") << QByteArray("cat") << 0 << -1 << 2 << -1 << 0 << 0;
    // The match is reported at 2 but the selection starts at 1 with length 3: it cannot begin
    // between CR and LF, so it takes in the CR.
    QTest::newRow("LF of CR LF selected from CR")
            << QByteArray("a\r\nb") << QByteArray("\nb") << 0 << -1 << 0 << 2 << 1 << 3;
    QTest::newRow("CR LF pair") << QByteArray("a\r\nb") << QByteArray("\r\n") << 0 << -1 << 0 << 1
                                << 1 << 2;
    QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("\nb") << 0 << -1 << 0 << 1 << 1
                             << 2;
    // NUL bytes are searched as ordinary bytes, with match case on.
    QTest::newRow("NUL byte") << QByteArray("a\0b\0c", 5) << QByteArray("\0c", 2) << 0 << -1 << 4
                              << 3 << 3 << 2;
    // The document is not valid UTF-8, so it loads as Windows-1252 and letters are compared in
    // that encoding; the next row shows they match only when case is ignored.
    QTest::newRow("Windows-1252 letters")
            << QByteArray("caf\xC9!") << QByteArray("\xE9") << 0 << -1 << 0 << 3 << 3 << 1;
    QTest::newRow("Windows-1252 match case")
            << QByteArray("caf\xC9!") << QByteArray("\xE9") << 0 << -1 << 4 << -1 << 0 << 0;
    // Byte counts of needle and match may differ: in the sharp s row below, a 3-byte needle
    // selects 4 bytes of text, so the selection length comes from the text.
    QTest::newRow("UTF-8 letters") << QByteArray("x CAF\xC3\x89") << QByteArray("caf\xC3\xA9") << 0
                                   << -1 << 0 << 2 << 2 << 5;
    QTest::newRow("UTF-8 capital sharp s") << QByteArray("x \xE1\xBA\x9E"
                                                         "a \xC3\x9F"
                                                         "a")
                                           << QByteArray("\xC3\x9F"
                                                         "a")
                                           << 0 << -1 << 0 << 2 << 2 << 4;
    // The bytes of a multibyte letter are part of a word, so the "t" between them is skipped and
    // the lone "t" at byte 6 matches.
    QTest::newRow("UTF-8 whole word")
            << QByteArray("\xC3\xA9t\xC3\xA9 t") << QByteArray("t") << 0 << -1 << 2 << 6 << 6 << 1;

    // Whole words: letters with their combining marks, decimal digits and the underscore
    // make up words; other numbers (superscripts, fractions) end them.
    const auto word = [](const char *name,
                         const QByteArray &text,
                         const QByteArray &needle,
                         int result,
                         int length) {
        // A failed search (-1) expects the selection to stay at 0, hence std::max; the options are
        // whole word alone.
        QTest::newRow(name) << text << needle << 0 << -1 << int(TextEditor::FindWholeWord) << result
                            << std::max(result, 0) << length;
    };
    // Rows with -1 reject the needle as a whole word because the character after it belongs to the
    // same word.
    word("Thai vowel mark inside the word",
         "\xE0\xB8\xAB\xE0\xB8\x99\xE0\xB8\xB5",
         "\xE0\xB8\xAB\xE0\xB8\x99",
         -1,
         0);
    word("Thai vowel mark after a space",
         "\xE0\xB8\xAB\xE0\xB8\x99 \xE0\xB8\xB5",
         "\xE0\xB8\xAB\xE0\xB8\x99",
         0,
         6);
    word("Devanagari spacing vowel mark", "\xE0\xA4\x95\xE0\xA4\xBF", "\xE0\xA4\x95", -1, 0);
    word("combining accent", "cafe\xCC\x81", "cafe", -1, 0);
    // Superscripts and fractions end a word, so the letter before them matches.
    word("superscript digit", "m\xC2\xB2", "m", 0, 1);
    word("fraction", "a\xC2\xBD", "a", 0, 1);
    // The same rules applied to the single-byte characters of a Windows-1252 document.
    word("Windows-1252 superscript digit", "m\xB2", "m", 0, 1);
    // The result is 1 because the match is the "a" after a one-byte fraction.
    word("Windows-1252 fraction",
         "\xBD"
         "a\xBE",
         "a",
         1,
         1);
    word("Windows-1252 ordinal letter", "n\xBA", "n", -1, 0);
    word("underscore", "x_y", "x", -1, 0);
    word("digit", "a1", "1", -1, 0);
    word("UTF-8 letter", "caf\xC3\xA9", "\xC3\xA9", -1, 0);
    word("Windows-1252 letter", "caf\xE9", "\xE9", -1, 0);
}

void tst_TextEditor::find()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, options);
    QFETCH(int, result);
    QFETCH(int, selStart);
    QFETCH(int, selLength);

    load(text);
    // Each row loads a fresh file, so the selection begins at 0..0 before Find.
    QCOMPARE(editor->Find(needle, start, end, options), result);
    QCOMPARE(editor->SelStart(), selStart);
    QCOMPARE(editor->SelLength(), selLength);
}

void tst_TextEditor::findLeavesSelectionOnFailure()
{
    // Find with only a start searches to the end with no options; on failure the previous
    // selection must stay.
    load("one two three");
    editor->SetSelStart(4);
    editor->SetSelLength(3);
    QCOMPARE(editor->Find("four", 0), -1);
    QCOMPARE(editor->SelStart(), 4);
    QCOMPARE(editor->SelText(), QByteArray("two"));
}

void tst_TextEditor::caretSteps_data()
{
    // Caret positions are byte offsets: a CR LF pair is one step of two bytes, a lone CR or LF one
    // step of one byte.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("right over CR LF")
            << QByteArray("a\r\nb") << 1 << int(Qt::Key_Right) << 3 << QByteArray("a\r\nb");
    QTest::newRow("left over CR LF")
            << QByteArray("a\r\nb") << 3 << int(Qt::Key_Left) << 1 << QByteArray("a\r\nb");
    QTest::newRow("right over lone CR")
            << QByteArray("a\rb") << 1 << int(Qt::Key_Right) << 2 << QByteArray("a\rb");
    QTest::newRow("right over lone LF")
            << QByteArray("a\nb") << 1 << int(Qt::Key_Right) << 2 << QByteArray("a\nb");
    QTest::newRow("backspace takes the pair")
            << QByteArray("a\r\nb") << 3 << int(Qt::Key_Backspace) << 1 << QByteArray("ab");
    QTest::newRow("delete takes the pair")
            << QByteArray("a\r\nb") << 1 << int(Qt::Key_Delete) << 1 << QByteArray("ab");
    // Enter inserts CR LF even in a document with no line ends yet.
    QTest::newRow("enter types CR LF")
            << QByteArray("ab") << 1 << int(Qt::Key_Return) << 3 << QByteArray("a\r\nb");
}

void tst_TextEditor::caretSteps()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, caret);
    QFETCH(QByteArray, after);

    load(text);
    editor->SetSelStart(start);
    QTest::keyClick(editor.get(), Qt::Key(key));
    QCOMPARE(editor->SelStart(), caret);
    QCOMPARE(editor->Text(), after);
}

// Offset 2 lies between CR and LF; SetSelStart moves it back to 1, so a selection of length 2 then
// covers the whole pair.
void tst_TextEditor::selStartBetweenCrAndLf()
{
    load("a\r\nb");
    editor->SetSelStart(2);
    QCOMPARE(editor->SelStart(), 1);
    QCOMPARE(editor->SelLength(), 0);
    editor->SetSelLength(2);
    QCOMPARE(editor->SelText(), QByteArray("\r\n"));
}

void tst_TextEditor::selTextReplacesSelection()
{
    load("one two three");
    editor->SetSelStart(4);
    editor->SetSelLength(3);
    // The inserted bytes include a NUL and a CR LF; the caret ends after them, at 4 + 4 = 8, with
    // nothing selected.
    editor->SetSelText(QByteArray("2\0\r\n", 4));
    QCOMPARE(editor->Text(), QByteArray("one 2\0\r\n three", 14));
    QCOMPARE(editor->SelStart(), 8);
    QCOMPARE(editor->SelLength(), 0);
}

void tst_TextEditor::allByteValuesRoundTrip()
{
    QByteArray bytes;
    // Two rounds of every byte value plus a trailing NUL, 513 bytes; the invalid UTF-8 makes the
    // file load as Windows-1252, and every byte must come back unchanged.
    for (int round = 0; round < 2; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    }
    bytes.append('\0');
    load(bytes);
    QCOMPARE(editor->Encoding(), TextEncoding::Windows1252);
    QCOMPARE(editor->Length(), bytes.size());
    QCOMPARE(editor->Text(), bytes);
    // Bytes 250 to 260 cross from the end of the first round into the second.
    QCOMPARE(editor->TextRange(250, 260), bytes.mid(250, 10));

    // Inserting into an empty document must keep the bytes as exactly as loading does.
    editor->SetText(QByteArray());
    editor->SetSelText(bytes);
    QCOMPARE(editor->Text(), bytes);
    editor->SetSelStart(0);
    editor->SetSelLength(bytes.size());
    QCOMPARE(editor->SelText(), bytes);
}

void tst_TextEditor::encodingChoice_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    // The reader's block size less one, in lines short enough to type in.
    const QByteArray block = "a\n" + QByteArray((4 << 20) - 3, 'a');
    // An empty file, and one of ASCII only, count as UTF-8.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII") << QByteArray("plain text\r\n") << true;
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    // The block is (4 << 20) - 1 bytes, so the first byte of the appended sequence is the last
    // byte of the first block and the rest start the next; a sequence split this way must still be
    // judged whole.
    QTest::newRow("UTF-8 across a block") << block + "\xC3\xA9" << true;
    QTest::newRow("Latin letter") << QByteArray("caf\xE9") << false;
    // A sequence cut off at the end of the file makes it Windows-1252.
    QTest::newRow("cut-off sequence") << QByteArray("caf\xC3") << false;
    QTest::newRow("cut-off across a block") << block + "\xE2\x82" << false;
    // Sequences that are well formed in shape but not valid UTF-8 also fall back to Windows-1252.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
}

void tst_TextEditor::encodingChoice()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);

    load(bytes);
    QCOMPARE(editor->Encoding(), utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252);
    // Whichever encoding is chosen, the bytes are kept exactly as loaded.
    QCOMPARE(editor->Text(), bytes);
}

void tst_TextEditor::windows1252Boundary()
{
    load("\x80 \x9F \xE9");
    // decode and encode convert between the document's bytes and QString in the current encoding,
    // Windows-1252 here.
    QCOMPARE(editor->decode(editor->Text()), QStringLiteral("€ Ÿ é"));
    QCOMPARE(editor->encode(QStringLiteral("€ Ÿ é")), QByteArray("\x80 \x9F \xE9"));
    bool ok = true;
    // A character with no Windows-1252 byte is written as '?' and clears ok.
    QCOMPARE(editor->encode(QStringLiteral("\u4e2d"), &ok), QByteArray("?"));
    QVERIFY(!ok);
}

void tst_TextEditor::loadFailureKeepsText()
{
    // A failed load must report a reason and leave the earlier text in place.
    editor->SetText("kept");
    QString error;
    QVERIFY(!editor->LoadFile(dir.filePath("missing"), TextEditor::LoadPlainText, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(editor->Text(), QByteArray("kept"));
}

namespace {

// The process's peak resident memory so far, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    // ru_maxrss is the peak so far and never falls, so the difference of two calls is how much the
    // peak rose; on Linux it is given in KiB, hence the factor 1024.
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

void tst_TextEditor::loadLimits_data()
{
    // The file is before, then zeros bytes, then after; named is the 1-based number of the first
    // line longer than kLongLine.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<qint64>("zeros"); // a run of zero bytes, left as a hole in the file
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("refusal"); // part of the reason, empty when the file opens
    QTest::addColumn<qint64>("longLine"); // the line named as slow to type in, 0 for none

    // With line as kLongLine: a line of exactly line bytes is not long, one of line + 1 is.
    const qint64 line = TextFileLoader::kLongLine;
    const QString tooLarge = QStringLiteral("too large");
    QTest::newRow("2 GiB + 1 with no line end")
            << QByteArray() << (qint64(1) << 31) + 1 << QByteArray() << tooLarge << qint64(0);
    QTest::newRow("5 GB") << QByteArray("a\r\n") << qint64(5'000'000'000) << QByteArray("\r\n")
                          << tooLarge << qint64(0);
    QTest::newRow("a line one byte over")
            << QByteArray() << line + 1 << QByteArray() << QString() << qint64(1);
    QTest::newRow("a long line after short lines") << QByteArray("a\r\nb\rc\n") << line + 1
                                                   << QByteArray("\r\nd") << QString() << qint64(4);
    QTest::newRow("a long line at the end")
            << QByteArray("a\n") << line << QByteArray("z") << QString() << qint64(2);
    QTest::newRow("the first of two long lines")
            << QByteArray("a\r\n") << 2 * line + 3 << QByteArray("\n") << QString() << qint64(2);
    QTest::newRow("longest short line")
            << QByteArray() << line << QByteArray() << QString() << qint64(0);
    QTest::newRow("longest short line between lines")
            << QByteArray("a\r\n") << line << QByteArray("\r\nb") << QString() << qint64(0);
    QTest::newRow("longest short line after CR")
            << QByteArray("ab\r") << line << QByteArray("\r") << QString() << qint64(0);
}

void tst_TextEditor::loadLimits()
{
    QFETCH(QByteArray, before);
    QFETCH(qint64, zeros);
    QFETCH(QByteArray, after);
    QFETCH(QString, refusal);
    QFETCH(qint64, longLine);

    const QString path = dir.filePath(QStringLiteral("limits"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(before), before.size());
        // Resizing adds the zeros as a hole without writing them, so the 5 GB row uses little
        // disk; file systems that refuse skip the row.
        if (!file.resize(before.size() + zeros))
            QSKIP("This file system cannot hold a sparse file of this size");
        QVERIFY(file.seek(before.size() + zeros));
        QCOMPARE(file.write(after), after.size());
    }
    // 2 GiB + 1 is (1 << 31) + 1 = 2147483649 bytes, just over what the editor accepts.
    const qint64 size = before.size() + zeros + after.size();

    editor->SetText("kept");
    const qint64 peakBefore = peakMemory();
    QString error;
    qint64 named = -1;
    const bool opened = editor->LoadFile(path, TextEditor::LoadPlainText, &error, &named);
    // Removed at once so the large file does not stay on disk while the checks run.
    QFile::remove(path);
    if (!refusal.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(editor->Text(), QByteArray("kept"));
        // Refused before the document was built: no more than a few blocks were read.
        QVERIFY(peakMemory() - peakBefore < 64 << 20);
        return;
    }
    QVERIFY2(opened, qPrintable(error));
    QCOMPARE(named, longLine);
    QCOMPARE(editor->Length(), size);
    // One byte into the hole at each end: the zeros must read back as NUL bytes next to the real
    // text.
    QCOMPARE(editor->TextRange(0, before.size() + 1), before + '\0');
    QCOMPARE(editor->TextRange(size - after.size() - 1, size), '\0' + after);
}

void tst_TextEditor::caretStillOnLongLines()
{
    // Each blink repaints the caret's line, at a cost that grows with its length: the caret
    // stays still on a very long line, so a window left alone costs nothing.
    load("short\r\n" + QByteArray(100'000, 'x') + "\r\nend");
    const long period = caretPeriod();
    QVERIFY(period > 0);
    editor->SetSelStart(50'000);
    QCOMPARE(caretPeriod(), 0);
    // Down moves to "end", a short line, so blinking resumes; Up returns to the long line and
    // stops it again.
    QTest::keyClick(editor.get(), Qt::Key_Down);
    QCOMPARE(caretPeriod(), period);
    QTest::keyClick(editor.get(), Qt::Key_Up);
    QCOMPARE(caretPeriod(), 0);

    // A line that grows long while the caret stays on it.
    editor->SetSelStart(0);
    QCOMPARE(caretPeriod(), period);
    editor->SetSelText(QByteArray(100'000, 'y'));
    QCOMPARE(caretPeriod(), 0);
    // Undo shortens the line again, and the caret blinks again.
    editor->Undo();
    QCOMPARE(caretPeriod(), period);
}

void tst_TextEditor::repaintsKeepLayouts()
{
    // The text has no styles and counts as styled to its end. Text left unstyled is asked
    // for again at every repaint, and each time the control checks the layouts it keeps
    // character by character: with a long line, an idle repaint would cost time.
    load(QByteArray(100'000, 'x') + "\r\nend");
    const auto styledTo
            = [this] { return editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED); };
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->repaint();
    // After a repaint, and again after typing, all of the text must count as styled.
    QCOMPARE(styledTo(), editor->Length());
    QTest::keyClicks(editor.get(), "ab");
    editor->repaint();
    QCOMPARE(styledTo(), editor->Length());
}

// A line of words, long enough to be a long line.
static QByteArray longLineOfWords(qsizetype bytes)
{
    QByteArray line;
    // Repeats the phrase, with its tags, entity, spaces and multibyte characters, until the line
    // has at least the given bytes; it may go past by up to one phrase.
    while (line.size() < bytes)
        line += "lorem ipsum <b>dolor</b> sit &amp; \xC3\xA9t\xC3\xA9 ";
    return line;
}

void tst_TextEditor::longLinesStyledByCharacter_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("set, caret into it") << "set";
    QTest::newRow("joined by a bulk edit") << "bulk";
    QTest::newRow("typed into, repainted") << "typed";
    QTest::newRow("scrolled to, repainted") << "scrolled";
}

void tst_TextEditor::longLinesStyledByCharacter()
{
    // The control lays a line out in runs of one style and keeps the widths of short runs
    // only: a long line is styled so that each character is a run of its own, before the
    // control lays it out, while short lines stay in one style. Keys typed into it join
    // a run of a few characters instead of having the whole line styled and laid out again.
    QFETCH(QString, how);
    const QByteArray line = longLineOfWords(200'000);
    const QByteArray shortLine = "short line\r\n";
    const auto styleAt = [this](qsizetype pos) {
        return int(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                         static_cast<unsigned long>(pos)));
    };
    // Offset of the long line's first byte, 12 in every mode but the scrolled one, which changes
    // it.
    qsizetype from = shortLine.size();
    QList<int> after; // the styles after the caret before the keys
    if (how == "set") {
        editor->SetText(shortLine + line + "\r\nend");
        editor->SetSelStart(from + 1000);
    } else if (how == "bulk") {
        QByteArray lines = line;
        // Every 100th byte becomes a line end, so the text loads as many short lines; the bulk
        // edit then turns them back into one long line.
        for (qsizetype at = 100; at < lines.size(); at += 100)
            lines[at] = '\n';
        editor->SetText(shortLine + lines + "\r\nend");
        editor->BeginUndoAction();
        editor->ReplaceRange(from, from + lines.size(), line);
        editor->EndUndoAction();
        editor->SetSelStart(from + 1000);
    } else if (how == "typed") {
        editor->SetText(shortLine + line + "\r\nend");
        editor->SetSelStart(from + 1000);
        editor->repaint();
        // Styles of the 100 bytes after the caret before typing; after "xyz" the same bytes sit 3
        // further on and must keep those styles, so the typing did not restyle what follows.
        for (qsizetype pos = from + 1000; pos < from + 1100; ++pos)
            after.append(styleAt(pos));
        QTest::keyClicks(editor.get(), "xyz");
        editor->repaint();
        for (qsizetype pos = from + 1003; pos < from + 1103; ++pos)
            QCOMPARE(styleAt(pos), after[pos - from - 1003]);
    } else {
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += shortLine;
        editor->SetText(many + line + "\r\nend");
        from = many.size();
        editor->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 995UL);
        editor->repaint();
    }
    // run counts neighbouring ASCII bytes that share a style, checked around from + 1000; no run
    // may pass 4, and a non-ASCII byte starts a new count.
    for (qsizetype pos = from + 990, run = 1; pos < from + 1010; ++pos) {
        run = styleAt(pos + 1) == styleAt(pos) && uchar(editor->CharAt(pos + 1)) < 0x80 ? run + 1
                                                                                        : 1;
        QVERIFY2(run <= 4, qPrintable(QString::number(pos)));
    }
    // A character beyond ASCII is one run with the bytes before it, so that letters
    // that join or combine are shaped together.
    const qsizetype accented = editor->Find("\xC3\xA9t\xC3\xA9", from);
    // Both bytes of each 2-byte character share the style of the byte before them: bytes 0 and 1,
    // and bytes 3 and 4, of the found text.
    QCOMPARE(styleAt(accented + 1), styleAt(accented));
    QCOMPARE(styleAt(accented + 4), styleAt(accented + 3));
    // Short lines keep one style.
    QCOMPARE(styleAt(1), styleAt(0));
}

void tst_TextEditor::hourglassWhileSlowLinesDraw_data()
{
    QTest::addColumn<qsizetype>("longLine");
    QTest::addColumn<bool>("hourglass");
    // A line of kLongLine bytes expects the wait cursor while it is drawn; a line of 1 MiB expects
    // none.
    QTest::newRow("a line of 4 MiB") << qsizetype(TextFileLoader::kLongLine) << true;
    QTest::newRow("a line of 1 MiB") << qsizetype(1 << 20) << false;
}

void tst_TextEditor::hourglassWhileSlowLinesDraw()
{
    // Drawing a very long line after a change takes long, however it is styled: the
    // hourglass shows meanwhile.
    QFETCH(qsizetype, longLine);
    QFETCH(bool, hourglass);
    editor->SetText("short\r\n" + longLineOfWords(longLine) + "\r\nend");
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    bool painted = false;
    bool waitCursor = false;
    // Samples the override cursor during painting, since it must be gone again by the end of the
    // test.
    connect(editor.get(), &QsciScintillaBase::SCN_PAINTED, this, [&] {
        painted = true;
        waitCursor = QApplication::overrideCursor()
                     && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    // Half the length falls inside the long line, so the key is typed into it.
    editor->SetSelStart(editor->Length() / 2);
    QTest::keyClick(editor.get(), Qt::Key_A);
    editor->viewport()->repaint();
    QVERIFY(painted);
    QCOMPARE(waitCursor, hourglass);
    // The wait cursor is removed once painting ends.
    QVERIFY(!QApplication::overrideCursor());
}

void tst_TextEditor::longLineDrawnOnceAfterLongCommand()
{
    // A long command lets events through at every step; a long line that it changes is
    // drawn once, when it ends, not laid out whole at every step.
    editor->SetText("short\r\n" + longLineOfWords(200'000) + "\r\nend");
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    // "short\r\n" is 7 bytes, so the edits at 10 to 11 also fall in the long line.
    editor->SetSelStart(100); // in the long line, where the caret does not blink
    int paints = 0;
    connect(editor.get(), &QsciScintillaBase::SCN_PAINTED, this, [&] { ++paints; });
    // While scrolling is deferred, repaints do not draw the changed long line.
    editor->SetDeferScrolling(true);
    for (int step = 0; step < 3; ++step) {
        editor->ReplaceRange(10, 11, "x");
        editor->viewport()->repaint();
    }
    QCOMPARE(paints, 0);
    editor->SetDeferScrolling(false);
    // Ending the deferral draws it once, possibly only after events are processed, hence QTRY.
    QTRY_COMPARE(paints, 1);
}

void tst_TextEditor::keyDownCodes_data()
{
    // In these rows shift is a mask: 1 for Shift, 2 for Ctrl, 4 for Alt, 3 for Ctrl and Shift.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shift");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int keypad = Qt::KeypadModifier;
    // Letters report their capital codes, 65 for A; keypad digits report codes of their own, 97
    // for keypad 1 against 54 for the main 6.
    QTest::newRow("A") << int(Qt::Key_A) << none << 65 << 0;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << 90 << 2;
    QTest::newRow("Ctrl+Shift+U") << int(Qt::Key_U) << int(ctrl | Qt::ShiftModifier) << 85 << 3;
    QTest::newRow("Ctrl+6") << int(Qt::Key_6) << ctrl << 54 << 2;
    QTest::newRow("Ctrl+keypad 1") << int(Qt::Key_1) << int(ctrl | keypad) << 97 << 2;
    QTest::newRow("Ctrl+keypad point") << int(Qt::Key_Period) << int(ctrl | keypad) << 110 << 2;
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << 187 << 2;
    QTest::newRow("Ctrl+`") << int(Qt::Key_QuoteLeft) << ctrl << 192 << 2;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 13 << 1;
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << 13 << 4;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << 45 << 0;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 46 << 0;
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << 37 << 4;
    QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << 39 << 4;
    QTest::newRow("F2") << int(Qt::Key_F2) << none << 113 << 0;
    QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << ctrl << 114 << 2;
    QTest::newRow("F6") << int(Qt::Key_F6) << none << 117 << 0;
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << ctrl << 32 << 2;
}

void tst_TextEditor::keyDownCodes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QFETCH(int, shift);

    QList<QPair<int, int>> seen;
    connect(editor.get(), &TextEditor::KeyDown, this, [&seen](int &keyCode, int mask) {
        if (keyCode < 16 || keyCode > 18) // the modifier keys report themselves too
            seen.append({keyCode, mask});
    });
    QTest::keyClick(editor.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Exactly one non-modifier event per click, with the code and mask from the row.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().first, code);
    QCOMPARE(seen.first().second, shift);
}

void tst_TextEditor::keyDownCancel()
{
    // A handler that sets the code to 0 keeps the key from the control.
    connect(editor.get(), &TextEditor::KeyDown, this, [](int &keyCode, int) {
        if (keyCode == 'X' || keyCode == 46)
            keyCode = 0;
    });
    // The "x" is dropped, so "ab" remains.
    QTest::keyClicks(editor.get(), "axb");
    QCOMPARE(editor->Text(), QByteArray("ab"));
    editor->SetSelStart(0);
    // Delete at offset 0 is cancelled the same way, so the "a" stays.
    QTest::keyClick(editor.get(), Qt::Key_Delete);
    QCOMPARE(editor->Text(), QByteArray("ab"));
}

void tst_TextEditor::ctrlAndAltTypeNothing()
{
    // Ctrl and Alt combinations with letters insert no text and run no editing command of the
    // control.
    QTest::keyClick(editor.get(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(editor.get(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor.get(), Qt::Key_W, Qt::AltModifier);
    QTest::keyClick(editor.get(), Qt::Key_D, Qt::ControlModifier); // no line duplicated either
    QCOMPARE(editor->Text(), QByteArray());
    // Plain typing still works after them.
    QTest::keyClicks(editor.get(), "ok");
    QCOMPARE(editor->Text(), QByteArray("ok"));
}

void tst_TextEditor::keysWithTheirText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // what the desktop delivers with the key
    QTest::addColumn<QString>("typed");

    // On a US layout Ctrl+Alt with a digit or punctuation still carries the key's text.
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const struct
    {
        const char *name;
        Qt::Key key;
        const char *text;
    } ctrlAltKeys[] = {
            {"0", Qt::Key_0, "0"},
            {"1", Qt::Key_1, "1"},
            {"9", Qt::Key_9, "9"},
            {"-", Qt::Key_Minus, "-"},
            {"=", Qt::Key_Equal, "="},
            {";", Qt::Key_Semicolon, ";"},
            {"'", Qt::Key_Apostrophe, "'"},
            {"comma", Qt::Key_Comma, ","},
            {"period", Qt::Key_Period, "."},
            {"A", Qt::Key_A, "a"},
    };
    // An empty typed column means the key must insert nothing, even though its event carries text.
    for (const auto &row : ctrlAltKeys)
        QTest::addRow("Ctrl+Alt+%s", row.name)
                << int(row.key) << ctrlAlt << QString::fromLatin1(row.text) << QString();
    QTest::newRow("Ctrl+Alt+Shift+1")
            << int(Qt::Key_Exclam) << int(ctrlAlt | Qt::ShiftModifier) << "!" << QString();
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << "1" << QString();
    QTest::newRow("Alt+;") << int(Qt::Key_Semicolon) << int(Qt::AltModifier) << ";" << QString();

    // AltGr (ISO_Level3_Shift) comes without Ctrl and Alt: as the group switch or as no
    // modifier at all, and its characters type.
    const int altGr = Qt::GroupSwitchModifier;
    // AltGr arrives as the group switch modifier, or, in the level-three row, with no modifier,
    // and its text is typed.
    QTest::newRow("AltGr+Q") << int(Qt::Key_At) << altGr << "@"
                             << "@";
    QTest::newRow("AltGr+E") << int(Qt::Key_unknown) << altGr << "€"
                             << "€";
    QTest::newRow("AltGr+Shift+ß") << int(Qt::Key_Question) << int(altGr | Qt::ShiftModifier) << "¿"
                                   << "¿";
    QTest::newRow("Q on level three") << int(Qt::Key_At) << int(Qt::NoModifier) << "@"
                                      << "@";
    QTest::newRow("a") << int(Qt::Key_A) << int(Qt::NoModifier) << "a"
                       << "a";
    QTest::newRow("Shift+1") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << "!"
                             << "!";
}

void tst_TextEditor::keysWithTheirText()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, typed);

    // Typing goes through the control in UTF-8 and through the document's own bytes in
    // Windows-1252.
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
        // "x" is the same byte in both encodings, so only the typed part depends on the encoding.
        editor->SetText("x");
        editor->SetEncoding(encoding);
        editor->SetSelStart(1);
        QTest::sendKeyEvent(
                QTest::Click, editor.get(), Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        // An empty typed value expects the document to stay "x".
        QCOMPARE(editor->Text(), "x" + Encoding::encode(typed, encoding));
    }
}

void tst_TextEditor::typingInWindows1252()
{
    load("caf\xE9");
    editor->SetSelStart(4);
    // Each character is stored as its Windows-1252 byte, one byte each, so the file grows from 4
    // to 6 bytes.
    QTest::sendKeyEvent(
            QTest::Click, editor.get(), Qt::Key_unknown, QStringLiteral("€"), Qt::NoModifier);
    QTest::sendKeyEvent(
            QTest::Click, editor.get(), Qt::Key_unknown, QStringLiteral("“"), Qt::NoModifier);
    // Not a Windows-1252 character: refused rather than typed as '?'.
    QTest::sendKeyEvent(
            QTest::Click, editor.get(), Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
    QCOMPARE(editor->Text(), QByteArray("caf\xE9\x80\x93"));
}

void tst_TextEditor::dropKeepsLineEnds()
{
    load("xy");
    QMimeData data;
    data.setText(QStringLiteral("a\nb\rc"));
    // The drop at 1,1 lands at the start of "xy"; the mixed line ends must be inserted as they
    // are, not converted to CR LF.
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(editor->Text(), QByteArray("a\nb\rcxy"));
    // The dropped text is left selected.
    QCOMPARE(editor->SelText(), QByteArray("a\nb\rc"));
}

// Text dragged within Quillix, or taken from the desktop's selection that the editor
// fills, carries the exact bytes: a stray byte or a cut character of a UTF-8 document
// arrives as it left.
void tst_TextEditor::draggedTextKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("dragged");
    QTest::addColumn<bool>("fromUtf8");
    QTest::addColumn<bool>("intoUtf8");
    QTest::addColumn<QByteArray>("dropped");

    QTest::newRow("stray byte") << QByteArray("caf\xE9") << true << true << QByteArray("caf\xE9");
    QTest::newRow("cut character") << QByteArray("b\xC3") << true << true << QByteArray("b\xC3");
    // A valid 2-byte character becomes one byte in the target, while the stray byte passes through
    // unchanged.
    QTest::newRow("into Windows-1252")
            << QByteArray("\xC3\xA9\xFF") << true << false << QByteArray("\xE9\xFF");
    QTest::newRow("from Windows-1252")
            << QByteArray("\xE9") << false << true << QByteArray("\xC3\xA9");
}

namespace {

// The editor's own drag data, which QScintilla makes when a drag starts.
class DragSource : public TextEditor
{
public:
    // toMimeData belongs to QScintilla's editor class and is protected there; this subclass makes
    // it callable from the test.
    QMimeData *dragData(const QByteArray &text) const { return toMimeData(text, false); }
};

} // namespace

void tst_TextEditor::draggedTextKeepsBytes()
{
    QFETCH(QByteArray, dragged);
    QFETCH(bool, fromUtf8);
    QFETCH(bool, intoUtf8);
    QFETCH(QByteArray, dropped);
    DragSource source;
    source.SetEncoding(fromUtf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252);
    // The returned mime data is owned here and freed at the end of the test.
    const std::unique_ptr<QMimeData> data(source.dragData(dragged));
    QCOMPARE(data->text(), Encoding::decode(dragged, source.Encoding())); // for other programs

    // The drop target's encoding may differ from the source's, so the dropped bytes are converted
    // only where a character can be read.
    editor->SetEncoding(intoUtf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252);
    editor->SetText("xy");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(editor->Text(), dropped + "xy");
}

void tst_TextEditor::changeAndSelChange()
{
    QSignalSpy changes(editor.get(), &TextEditor::Change);
    QSignalSpy moves(editor.get(), &TextEditor::SelChange);
    // Each typed key gives one Change and one SelChange.
    QTest::keyClicks(editor.get(), "ab");
    QCOMPARE(changes.count(), 2);
    QCOMPARE(moves.count(), 2);

    changes.clear();
    moves.clear();
    // Moving the caret gives SelChange only, and only when it really moves.
    editor->SetSelStart(0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(moves.count(), 1);
    editor->SetSelStart(0); // no move, no event
    QCOMPARE(moves.count(), 1);

    // Replacing the selection gives one of each.
    editor->SetSelText("x");
    QCOMPARE(changes.count(), 1);
    QCOMPARE(moves.count(), 2);
}

void tst_TextEditor::undo()
{
    // Loading a file leaves nothing to undo.
    load("loaded\r\n"); // a loaded file can be undone as well
    QVERIFY(!editor->CanUndo());
    QTest::keyClicks(editor.get(), "abc");
    QVERIFY(editor->CanUndo());
    editor->Undo();
    // The three typed keys form one undo step, so one Undo restores the loaded text.
    QCOMPARE(editor->Text(), QByteArray("loaded\r\n")); // typing is one step
    QVERIFY(!editor->CanUndo());
    QTest::keyClicks(editor.get(), "x");
    // EmptyUndoBuffer drops the step left by the typed "x".
    editor->EmptyUndoBuffer();
    QVERIFY(!editor->CanUndo());
}

void tst_TextEditor::firstFont()
{
    // The font every new editor starts with.
    QCOMPARE(editor->FontName(), QStringLiteral("Arial"));
    QCOMPARE(editor->FontSize(), 9.0);
    QCOMPARE(editor->FontBold(), false);
}

void tst_TextEditor::bulkEditsAreOneUndoStep()
{
    load("one two three\r\n");
    QSignalSpy changes(editor.get(), &TextEditor::Change);
    editor->BeginUndoAction();
    // Edits run from right to left, so each range's offsets are still those of the original text:
    // "three" at 8, "two" at 4, "one" at 0.
    editor->ReplaceRange(8, 13, "3");
    editor->BeginUndoAction(); // nested pairs make no step of their own
    editor->ReplaceRange(4, 7, "2");
    editor->EndUndoAction();
    editor->ReplaceRange(0, 3, "1");
    editor->EndUndoAction();
    QCOMPARE(editor->Text(), QByteArray("1 2 3\r\n"));
    // Change still fires for each of the three edits inside the group, yet one Undo reverts them
    // all.
    QCOMPARE(changes.count(), 3);
    editor->Undo();
    QCOMPARE(editor->Text(), QByteArray("one two three\r\n"));
    QVERIFY(!editor->CanUndo());

    // A pair with no edit leaves no step.
    editor->BeginUndoAction();
    editor->EndUndoAction();
    QVERIFY(!editor->CanUndo());
    QTest::keyClicks(editor.get(), "x");
    // An empty pair after typing leaves no step, so the next Undo removes the typed "x".
    editor->BeginUndoAction();
    editor->EndUndoAction();
    editor->Undo();
    QCOMPARE(editor->Text(), QByteArray("one two three\r\n"));
}

void tst_TextEditor::bulkEditsLeaveTheView()
{
    QByteArray lines;
    for (int i = 0; i < 2000; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    load(lines);
    const auto firstVisible
            = [this] { return editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE); };
    editor->SetSelStart(5);
    // The selection covers bytes 5 to 8.
    editor->SetSelLength(3);
    const long top = firstVisible();
    // Before the selection: it moves with its text. At the end: nothing scrolls there.
    editor->ReplaceRange(0, 4, "LINE!");
    editor->ReplaceRange(editor->Length() - 2, editor->Length(), "END");
    QCOMPARE(editor->SelStart(), 6);
    QCOMPARE(editor->SelLength(), 3);
    // Neither edit scrolls the view.
    QCOMPARE(firstVisible(), top);
    QVERIFY(editor->Text().startsWith("LINE! 0\r\n"));
    QVERIFY(editor->Text().endsWith("line 1999END"));
}

void tst_TextEditor::runsReadWithoutMovingTheGap()
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += "word" + QByteArray::number(i) + (i % 7 ? " " : "\r\n");
    load(bytes);
    editor->SetSelStart(bytes.size() / 2);
    // Typing in the middle moves the gap of the control's buffer to just after the typed text.
    QTest::keyClicks(editor.get(), "typed"); // the buffer's gap now lies after it
    const QByteArray text = editor->Text();
    const auto gap = [this] {
        return qsizetype(editor->SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION));
    };
    const qsizetype gapBefore = gap();
    QVERIFY(gapBefore > 0 && gapBefore < text.size());

    // Four ranges: the whole text, one ending at the gap, one crossing it, and one starting at it.
    for (const auto &[from, to] : {std::pair<qsizetype, qsizetype>{0, text.size()},
                                   {10, gapBefore},
                                   {gapBefore - 3, gapBefore + 3},
                                   {gapBefore, text.size() - 1}}) {
        QByteArray read;
        int runs = 0;
        for (qsizetype pos = from; pos < to; ++runs) {
            // RunAt returns the longest stretch of bytes from pos up to to that lies in one piece
            // of the buffer, a view of the control's storage.
            const QByteArrayView run = editor->RunAt(pos, to);
            QVERIFY(!run.isEmpty());
            read += run;
            pos += run.size();
        }
        QCOMPARE(read, text.mid(from, to - from));
        // A range crossing the gap needs two runs, any other one; reading must never move the gap.
        QCOMPARE(runs, from < gapBefore && to > gapBefore ? 2 : 1);
        QCOMPARE(gap(), gapBefore);
    }
    // At the end of the text there is nothing left to read.
    QVERIFY(editor->RunAt(text.size()).isEmpty());
}

namespace {

// The process's resident memory and its peak since the last resetPeakMemory(), in bytes.
std::pair<qint64, qint64> residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = -1, peak = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // "VmRSS:" and "VmHWM:" are 6 characters each; the number after them is in KiB. A
            // value stays -1 if the file cannot be read.
            const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmRSS:"))
                rss = kib * 1024;
            else if (line.startsWith("VmHWM:"))
                peak = kib * 1024;
        }
    }
    return {rss, peak};
}

bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to clear_refs resets the process's peak resident memory (VmHWM) to its
    // current value.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

} // namespace

void tst_TextEditor::firstKeysNeedNoNewBuffer()
{
    // A document read from a file has room for edits: the first keys typed, at its start
    // or its end, do not make the control copy the whole text into a larger buffer
    // (holding both copies for a moment).
    constexpr qsizetype kSize = 48 << 20;
    QByteArray lines;
    lines.reserve(kSize);
    while (lines.size() < kSize)
        lines += "a line of words in a big document\r\n";
    load(lines);
    // Freeing the test's copy leaves the document as the only large holder of the text.
    lines = QByteArray(); // only the document holds the text now
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->repaint();
    for (const bool atEnd : {false, true}) {
        editor->SetSelStart(atEnd ? editor->Length() : 0);
        if (!resetPeakMemory())
            QSKIP("The peak of resident memory cannot be reset here");
        const auto [before, peakBefore] = residentMemory();
        // Resident memory must already hold the document before typing starts.
        QVERIFY(before > kSize && peakBefore >= before);
        QTest::keyClicks(editor.get(), "ab");
        editor->repaint();
        const qint64 grown = residentMemory().second - before;
        // Growth of the peak must stay under kSize / 8, 6 MiB; a copy of the whole text would add
        // about 48 MiB.
        QVERIFY2(grown < kSize / 8,
                 qPrintable(QStringLiteral("%1 MiB more at the %2")
                                    .arg(grown >> 20)
                                    .arg(atEnd ? "end" : "start")));
    }
    // Both pairs of keys reached the document, one at each end.
    QCOMPARE(editor->TextRange(0, 2), QByteArray("ab"));
    QVERIFY(editor->Text().endsWith("document\r\nab"));
}

void tst_TextEditor::accessibleText_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // UTF-8 with characters of one to four bytes (the last two UTF-16 units), and the
    // same kinds of line end as files have.
    QTest::newRow("UTF-8") << QByteArray("ab\xC3\xA9\r\n\xE2\x82\xAC x\n\xF0\x9F\x98\x80 y\r"
                                         "last \xC3\xA9\xF0\x9F\x98\x80");
    QTest::newRow("Windows-1252") << QByteArray("ab\xE9\r\n\x80 x\n\xFF y\rlast \xE9\x9F");
}

void tst_TextEditor::accessibleText()
{
    QFETCH(QByteArray, bytes);
    load(bytes);
    // The editor must supply its own accessible object rather than QScintilla's.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor.get());
    QVERIFY(iface);
    // Not QScintilla's, which counts every character before the caret at each repaint.
    QVERIFY(dynamic_cast<EditorAccessible *>(iface));
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QVERIFY(iface->editableTextInterface());

    // The second round repeats every check after the edits made at the end of the first.
    for (int round = 0; round < 2; ++round) {
        const QByteArray now = editor->Text();
        const QString all = editor->decode(now);
        // Accessible offsets count UTF-16 units, so a 4-byte character counts 2 and a 2-byte one
        // counts 1.
        QCOMPARE(text->characterCount(), all.size());
        QCOMPARE(text->text(0, all.size()), all);
        for (qsizetype pos = 0; pos <= now.size(); ++pos) {
            // UTF-8 continuation bytes are not character starts and are skipped.
            if (pos < now.size() && (uchar(now[pos]) & 0xC0) == 0x80
                && editor->Encoding() == TextEncoding::Utf8)
                continue; // inside a character
            // The accessible offset of a byte position is the length of the decoded text before
            // it.
            const int offset = editor->decode(now.left(pos)).size();
            editor->SetSelStart(pos);
            if (editor->SelStart() != pos)
                continue; // between CR and LF
            QCOMPARE(text->cursorPosition(), offset);
            // Going to 0 first makes sure the second call has to move the caret.
            text->setCursorPosition(0);
            text->setCursorPosition(offset);
            QCOMPARE(editor->SelStart(), pos);
            QCOMPARE(text->text(offset, all.size()), all.mid(offset));
        }
        // Lines are read with their line ends.
        int start = -1, end = -1;
        // Offset 1 lies in the first line, which is returned with its CR LF, up to and including
        // the first LF.
        QCOMPARE(text->textAtOffset(1, QAccessible::LineBoundary, &start, &end),
                 all.left(all.indexOf(u'\n') + 1));
        QCOMPARE(start, 0);
        // The last line starts after the last CR, which ends the line before it.
        const int lastLine = all.lastIndexOf(u'\r') + 1;
        QCOMPARE(text->textAtOffset(all.size(), QAccessible::LineBoundary, &start, &end),
                 all.mid(lastLine));
        // The line before the last runs from after the last LF up to and including that CR.
        QCOMPARE(text->textBeforeOffset(lastLine, QAccessible::LineBoundary, &start, &end),
                 all.mid(all.lastIndexOf(u'\n') + 1, lastLine - all.lastIndexOf(u'\n') - 1));
        // A selection of accessible offsets 1 to 4 must select the encoded bytes of those same
        // characters.
        text->setSelection(0, 1, 4);
        QCOMPARE(editor->SelText(), editor->encode(all.mid(1, 3)));
        int from = -1, to = -1;
        text->selection(0, &from, &to);
        QCOMPARE(std::pair(from, to), std::pair(1, 4));

        // The counts stay right after edits.
        editor->SetSelStart(0);
        // Typing, replacing the selection and inserting through the accessible interface change
        // the text before the next round checks the counts again.
        QTest::keyClicks(editor.get(), "z");
        editor->SetSelText(editor->encode(QStringLiteral("\u00E9")));
        iface->editableTextInterface()->insertText(3, QStringLiteral("\u00E9\r\n"));
    }
}

QTEST_MAIN(tst_TextEditor)
#include "tst_texteditor.moc"
