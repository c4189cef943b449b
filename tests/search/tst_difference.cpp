#include "documents/child_menus.h"
#include "documents/doc_table.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/encoding.h"
#include "platform/text_editor.h"
#include "search/difference.h"
#include "search/difference_compare.h"
#include "support/test_frame.h"

#include <QMdiArea>
#include <QMenu>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(TextEncoding)

namespace {

using Difference::kChunkSize;

constexpr TextEncoding kUtf8 = TextEncoding::Utf8;
constexpr TextEncoding k1252 = TextEncoding::Windows1252;
const QString kEnd = QStringLiteral("End of document reached.");

// The selection as "pos+length".
QString selection(const TextEditor &text)
{
    return QStringLiteral("%1+%2").arg(text.SelStart()).arg(text.SelLength());
}

// ---- the comparison as the command describes it ----------------------------------
//
// Pairs of chunks copied from the texts, read anew for each pair; a loop over their
// characters with 1-based positions I and J; a position beyond a chunk's end reads as a
// blank. A chunk holds kChunk positions, and a character that begins in it is read whole.

struct Char
{
    char32_t key; // the character without regard to case; bytes that are none apart
    qsizetype length;
    bool cr;
};

// A character of a document. UTF-8 is decoded by Qt: a sequence is a character when it
// decodes to one and encodes back to the same bytes.
Char literalChar(const QByteArray &text, qsizetype pos, TextEncoding encoding, bool mixed)
{
    const uchar byte = uchar(text[pos]);
    if (byte < 0x80 && !mixed) // the same character in both encodings
        return {char32_t(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte), 1, byte == '\r'};
    if (encoding == k1252) {
        const char32_t key
                = mixed ? QChar::toCaseFolded(char32_t(Encoding::windows1252ToUnicode(byte)))
                        : char32_t(Encoding::foldWindows1252(byte));
        return {key, 1, byte == '\r'};
    }
    for (qsizetype k = 1; k <= 4 && pos + k <= text.size(); ++k) {
        const QByteArray bytes = text.mid(pos, k);
        const QString decoded = QString::fromUtf8(bytes);
        const QList<uint> ucs = decoded.toUcs4();
        if (ucs.size() == 1 && decoded.toUtf8() == bytes)
            return {QChar::toCaseFolded(char32_t(ucs.first())), k, byte == '\r'};
    }
    return {char32_t(0x110000 + byte), 1, false};
}

Difference::Reached literalCompare(const TextEditor &text1,
                                   qsizetype P1,
                                   const TextEditor &text2,
                                   qsizetype P2,
                                   qsizetype L,
                                   qint64 stopAt,
                                   qsizetype chunk)
{
    const bool mixed = text1.Encoding() != text2.Encoding();
    qint64 pairs = 0;
    while (P1 < L) {
        if (++pairs == stopAt)
            break; // Esc
        const QByteArray t1 = text1.Text();
        const QByteArray t2 = text2.Text();
        const qsizetype lengthC1 = std::min(chunk, t1.size() - P1);
        const qsizetype lengthC2 = std::clamp<qsizetype>(t2.size() - P2, 0, chunk);
        qsizetype I = 1, J = 1;
        do {
            const Char A = literalChar(t1, P1, text1.Encoding(), mixed);
            const Char B = J > lengthC2 ? Char{' ', 1, false}
                                        : literalChar(t2, P2, text2.Encoding(), mixed);
            if (A.key == B.key) {
                I += A.length;
                J += B.length;
                P1 += A.length;
                P2 += B.length;
            } else if (!A.cr && !B.cr) {
                return {P1, P2};
            } else {
                if (A.cr) {
                    ++I;
                    ++P1;
                }
                if (B.cr) {
                    ++J;
                    ++P2;
                }
            }
        } while (I < lengthC1 && J < lengthC2);
    }
    return {P1, P2};
}

// carryOn that says no at its stopAt-th call (never when 0).
std::function<bool()> stoppingAt(qint64 stopAt)
{
    auto calls = std::make_shared<qint64>(0);
    return [calls, stopAt] { return ++*calls != stopAt; };
}

qsizetype limitOf(const TextEditor &text1, qsizetype p1, const TextEditor &text2, qsizetype p2)
{
    return p1 + std::min(text1.Length() - p1, text2.Length() - p2);
}

// Random texts made of pieces, and a second text that mostly follows the first.
struct Piece
{
    QByteArray bytes;
    int partner; // the piece in the other letter case, or itself
};

const Piece kPieces[] = {
        {"a", 1},
        {"A", 0},
        {"word ", 3},
        {"WoRd ", 2},
        {"\r", 4},
        {"\n", 5},
        {"\r\n", 6},
        {" ", 7},
        {"\xC3\xA9", 9},          // é
        {"\xC3\x89", 8},          // É
        {"\xE2\x82\xAC", 10},     // €
        {"\xF0\x9F\x98\x80", 11}, // a four-byte character
        {"\xE9", 13},             // é in Windows-1252, no character in UTF-8
        {"\xC9", 12},             // É in Windows-1252
        {"\x8A", 15},             // Š
        {"\x9A", 14},             // š
        {"\xFF", 16},
        {"\x80", 17},
        {"\xC3", 18},         // a cut sequence
        {"\xE2\x82", 19},     // a cut sequence
        {"\xE2\x84\xAA", 21}, // the Kelvin sign, which folds to k
        {"k", 20},
        {QByteArray(1, '\0'), 22},
        {"lorem ipsum dolor sit amet, consectetur adipiscing elit\r\n", 24},
        {"LOREM ipsum dolor sit amet, consectetur adipiscing elit\n", 23},
};
constexpr int kPieceCount = int(std::size(kPieces));

void makeTexts(QRandomGenerator &random, QByteArray &first, QByteArray &second)
{
    first.clear();
    second.clear();
    const int count = random.bounded(40);
    for (int i = 0; i < count; ++i) {
        const int piece = random.bounded(kPieceCount);
        first += kPieces[piece].bytes;
        const int roll = random.bounded(100);
        if (roll < 70)
            second += kPieces[piece].bytes;
        else if (roll < 82)
            second += kPieces[kPieces[piece].partner].bytes;
        else if (roll < 88)
            second += "\r" + kPieces[piece].bytes;
        else if (roll < 92)
            ; // left out
        else
            second += kPieces[random.bounded(kPieceCount)].bytes;
    }
    if (random.bounded(8) == 0) { // the second text's CRs take it to its end first
        first += "  \r ";
        second += "\r\r";
    }
}

} // namespace

class tst_Difference : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void examples_data();
    void examples();
    void walk_data();
    void walk();
    void chunkBoundaries_data();
    void chunkBoundaries();
    void agreesWithLiteralForm();
    void caseIgnoredBothWays_data();
    void caseIgnoredBothWays();
    void searchMenu_data();
    void searchMenu();
    void keyWorksOutTheOtherDocument();
    void tilesMaximizedWindows_data();
    void tilesMaximizedWindows();
    void escapeStops();

private:
    // A new document holding the bytes in the encoding, with the given selection.
    frmChild *document(const QByteArray &bytes,
                       TextEncoding encoding = kUtf8,
                       qsizetype selStart = 0,
                       qsizetype selLength = 0);
    // The messages shown so far.
    QStringList messages() const;

    std::unique_ptr<TestFrame> t;
};

void tst_Difference::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_Difference::cleanup()
{
    t.reset();
}

frmChild *tst_Difference::document(const QByteArray &bytes,
                                   TextEncoding encoding,
                                   qsizetype selStart,
                                   qsizetype selLength)
{
    frmChild *window = t->newDocument();
    window->Text1->SetEncoding(encoding);
    window->Text1->SetText(bytes);
    window->Text1->SetSelection(selStart, selStart + selLength);
    t->entryOf(window).Changed = 0; // closes without asking
    return window;
}

QStringList tst_Difference::messages() const
{
    QStringList shown;
    for (const ScriptedPrompts::Record &record : t->prompts->records) {
        if (record.kind == ScriptedPrompts::Record::Message && record.style == Prompts::Information)
            shown << record.prompt;
        else
            shown << QStringLiteral("<unexpected prompt: %1>").arg(record.prompt);
    }
    return shown;
}

// Difference in the second window (the active one) against the first: the selections it
// leaves and whether it reports the end.
void tst_Difference::examples_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<int>("selEnd"); // selection of one character before it, or the caret
    QTest::addColumn<QByteArray>("otherText");
    QTest::addColumn<TextEncoding>("otherEncoding");
    QTest::addColumn<int>("otherSelEnd");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("otherSelected");
    QTest::addColumn<bool>("end");

    QTest::newRow("identical, ending in CR LF: the line feed search selects it")
            << QByteArray("one\r\ntwo\r\n") << kUtf8 << 0 << QByteArray("one\r\ntwo\r\n") << kUtf8
            << 0 << "8+2"
            << "8+2" << true;
    QTest::newRow("identical, no line break at the end: carets at the ends")
            << QByteArray("same text") << kUtf8 << 0 << QByteArray("same text") << kUtf8 << 0
            << "9+0"
            << "9+0" << true;
    QTest::newRow("abc and abd") << QByteArray("abc") << kUtf8 << 0 << QByteArray("abd") << kUtf8
                                 << 0 << "2+1"
                                 << "2+1" << false;
    QTest::newRow("CR LF against a bare LF") << QByteArray("a\r\nb\r\ncde") << kUtf8 << 0
                                             << QByteArray("a\nb\nXde") << kUtf8 << 0 << "6+1"
                                             << "4+1" << false;
    // The limit is where the shorter rest ends counted in this document's positions: its
    // CRs passed over bring it there first.
    QTest::newRow("CR LF against a bare LF near the end: the message too")
            << QByteArray("a\r\nb\r\nc") << kUtf8 << 0 << QByteArray("a\nb\nX") << kUtf8 << 0
            << "6+1"
            << "4+1" << true;
    QTest::newRow("a bare LF against CR LF") << QByteArray("a\nb\nc") << kUtf8 << 0
                                             << QByteArray("a\r\nb\r\nX") << kUtf8 << 0 << "4+1"
                                             << "6+1" << false;
    QTest::newRow("a lone CR on either side")
            << QByteArray("a\rbc") << kUtf8 << 0 << QByteArray("ab\rX") << kUtf8 << 0 << "3+1"
            << "3+1" << false;
    QTest::newRow("case only, ASCII") << QByteArray("Hello World") << kUtf8 << 0
                                      << QByteArray("hELLO wORLD") << kUtf8 << 0 << "11+0"
                                      << "11+0" << true;
    QTest::newRow("é against É, then ! against ?")
            << QByteArray("caf\xC3\xA9!") << kUtf8 << 0 << QByteArray("CAF\xC3\x89?") << kUtf8 << 0
            << "5+1"
            << "5+1" << false;
    QTest::newRow("é against è: the whole character selected")
            << QByteArray("a\xC3\xA9z") << kUtf8 << 0 << QByteArray("a\xC3\xA8z") << kUtf8 << 0
            << "1+2"
            << "1+2" << false;
    QTest::newRow("a four-byte character against a two-byte one")
            << QByteArray("x\xF0\x9F\x98\x80") << kUtf8 << 0 << QByteArray("x\xC3\xA9") << kUtf8
            << 0 << "1+4"
            << "1+2" << false;
    QTest::newRow("the Kelvin sign against k") << QByteArray("\xE2\x84\xAA!end") << kUtf8 << 0
                                               << QByteArray("k?end") << kUtf8 << 0 << "3+1"
                                               << "1+1" << false;
    QTest::newRow("UTF-8: a byte that is no character against é")
            << QByteArray("a\xE9") << kUtf8 << 0 << QByteArray("a\xC3\xA9") << kUtf8 << 0 << "1+1"
            << "1+2" << false;
    QTest::newRow("UTF-8: equal bytes that are no characters")
            << QByteArray("a\xFF\xC3z") << kUtf8 << 0 << QByteArray("a\xFF\xC3y") << kUtf8 << 0
            << "3+1"
            << "3+1" << false;
    QTest::newRow("Windows-1252: É against é, Š against š, then ! against ?")
            << QByteArray("\xC9t\xE9\x8A!") << k1252 << 0 << QByteArray("\xE9T\xC9\x9A?") << k1252
            << 0 << "4+1"
            << "4+1" << false;
    QTest::newRow("Windows-1252: the byte of é against Ã")
            << QByteArray("\xE9") << k1252 << 0 << QByteArray("\xC3") << k1252 << 0 << "0+1"
            << "0+1" << false;
    QTest::newRow("Windows-1252 against UTF-8: É against é")
            << QByteArray("\xC9!") << k1252 << 0 << QByteArray("\xC3\xA9?") << kUtf8 << 0 << "1+1"
            << "2+1" << false;
    QTest::newRow("this text is the start of the other")
            << QByteArray("abc") << kUtf8 << 0 << QByteArray("ABCdef") << kUtf8 << 0 << "3+0"
            << "3+1" << true;
    QTest::newRow("the other text is the start of this one")
            << QByteArray("abcdef") << kUtf8 << 0 << QByteArray("abc") << kUtf8 << 0 << "3+1"
            << "3+0" << true;
    QTest::newRow("from after each selection")
            << QByteArray("xxabc") << kUtf8 << 2 << QByteArray("abd") << kUtf8 << 0 << "4+1"
            << "2+1" << false;
    QTest::newRow("a difference at the line feed of a CR LF selects the pair")
            << QByteArray("x\r\ny") << kUtf8 << 0 << QByteArray("x\rzy") << kUtf8 << 0 << "1+2"
            << "2+1" << false;
    QTest::newRow("CRs passed over reach the limit first: the message, though they differ")
            << QByteArray("\r\r\r\r\rabc") << kUtf8 << 0 << QByteArray("abX") << kUtf8 << 0 << "7+1"
            << "2+1" << true;
    QTest::newRow("CRs passed over in the other text: blanks beyond its end")
            << QByteArray("  x") << kUtf8 << 0 << QByteArray("\r\r") << kUtf8 << 0 << "2+1"
            << "2+0" << true;
    QTest::newRow("two empty documents")
            << QByteArray() << kUtf8 << 0 << QByteArray() << kUtf8 << 0 << "0+0"
            << "0+0" << true;
    QTest::newRow("an empty document and a line break")
            << QByteArray() << kUtf8 << 0 << QByteArray("\n") << kUtf8 << 0 << "0+0"
            << "0+1" << true;
}

void tst_Difference::examples()
{
    QFETCH(QByteArray, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(int, selEnd);
    QFETCH(QByteArray, otherText);
    QFETCH(TextEncoding, otherEncoding);
    QFETCH(int, otherSelEnd);
    QFETCH(QString, selected);
    QFETCH(QString, otherSelected);
    QFETCH(bool, end);

    frmChild *other = document(
            otherText, otherEncoding, std::max(otherSelEnd - 1, 0), std::min(otherSelEnd, 1));
    frmChild *window = document(text, encoding, std::max(selEnd - 1, 0), std::min(selEnd, 1));
    other->Text1->SetFocus();
    Difference::FindDifference(*window);
    QCOMPARE(selection(*window->Text1), selected);
    QCOMPARE(selection(*other->Text1), otherSelected);
    QCOMPARE(messages(), end ? QStringList{kEnd} : QStringList{});
    if (end) // the message gives the focus back to this document
        QVERIFY(window->Text1->hasFocus());
    QVERIFY(!t->frame().busy().IsBusy());
    // Nothing changed but the selections.
    QVERIFY(window->Text1->Text() == text);
    QVERIFY(other->Text1->Text() == otherText);
}

// Difference pressed again and again (Ctrl+D in this document): each starts after the
// characters the last one selected.
void tst_Difference::walk_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("otherText");
    QTest::addColumn<QStringList>("steps"); // "selected otherSelected", "end" after a message

    QTest::newRow("two differences, then the end")
            << QByteArray("abXdeYg") << QByteArray("abZdeWg")
            << QStringList{"2+1 2+1", "5+1 5+1", "7+0 7+0 end"};
    QTest::newRow("CR LF against LF lines, a difference on each")
            << QByteArray("one\r\ntwX\r\nthreY\r\n") << QByteArray("one\ntwo\nthree\n")
            << QStringList{"7+1 6+1", "14+1 12+1", "15+2 13+1 end"};
    QTest::newRow("a difference at a line feed after a CR goes on after the pair")
            << QByteArray("a\r\nb\r\nc") << QByteArray("a\rXb\rYc")
            << QStringList{"1+2 2+1", "4+2 5+1", "7+0 7+0 end"};
    QTest::newRow("UTF-8 characters selected whole, one after the other")
            << QByteArray("\xC3\xA9\xC3\xA9x") << QByteArray("\xC3\xA8\xC3\xA8x")
            << QStringList{"0+2 0+2", "2+2 2+2", "5+0 5+0 end"};
}

void tst_Difference::walk()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, otherText);
    QFETCH(QStringList, steps);

    frmChild *other = document(otherText);
    frmChild *window = document(text);
    window->Text1->SetFocus();
    for (const QString &step : steps) {
        t->prompts->records.clear();
        QTest::keyClick(window->Text1, Qt::Key_D, Qt::ControlModifier);
        const QStringList parts = step.split(' ');
        QCOMPARE(selection(*window->Text1) + ' ' + selection(*other->Text1),
                 parts[0] + ' ' + parts[1]);
        QCOMPARE(messages(), parts.size() > 2 ? QStringList{kEnd} : QStringList{});
    }
}

// Texts longer than a chunk, with the difference or the line ends placed around the
// places where one pair of chunks ends and the next begins (from the start, at the
// chunk's last position: kChunkSize - 1, 2 * (kChunkSize - 1), ...).
void tst_Difference::chunkBoundaries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("otherText");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("otherSelected");

    const qsizetype boundaries[] = {kChunkSize - 1, 2 * (kChunkSize - 1)};
    for (const qsizetype boundary : boundaries) {
        for (const qsizetype shift : {-2, -1, 0, 1}) {
            const qsizetype at = boundary + shift;
            // Lines of the same text on both sides, ending in a bare LF.
            const QByteArray before = (QByteArray(99, 'a') + '\n').repeated(at / 100 + 1).left(at);
            const QByteArray after(40, 'b');
            const QByteArray tail = "tail"; // the limit lies beyond the difference
            QTest::addRow("difference at %lld", qint64(at))
                    << before + "X" + after << before + "Y" + after
                    << QStringLiteral("%1+1").arg(at) << QStringLiteral("%1+1").arg(at);
            QTest::addRow("case only at %lld, then a difference", qint64(at))
                    << before + "Q" + after + "X" + tail << before + "q" + after + "Y" + tail
                    << QStringLiteral("%1+1").arg(at + 41) << QStringLiteral("%1+1").arg(at + 41);
            QTest::addRow("CR LF against LF at %lld", qint64(at))
                    << before + "\r\n" + after + "X" + tail << before + "\n" + after + "Y" + tail
                    << QStringLiteral("%1+1").arg(at + 42) << QStringLiteral("%1+1").arg(at + 41);
            QTest::addRow("LF against CR LF at %lld", qint64(at))
                    << before + "\n" + after + "X" + tail << before + "\r\n" + after + "Y" + tail
                    << QStringLiteral("%1+1").arg(at + 41) << QStringLiteral("%1+1").arg(at + 42);
            QTest::addRow("CR CR LF against LF at %lld", qint64(at))
                    << before + "\r\r\n" + after + "X" + tail << before + "\n" + after + "Y" + tail
                    << QStringLiteral("%1+1").arg(at + 43) << QStringLiteral("%1+1").arg(at + 41);
            // A two-byte character over the boundary, differing in its second byte.
            QTest::addRow("é against è at %lld", qint64(at))
                    << before + "\xC3\xA9" + after << before + "\xC3\xA8" + after
                    << QStringLiteral("%1+2").arg(at) << QStringLiteral("%1+2").arg(at);
        }
    }
    // Lines of every length, so their ends fall on every place in the chunks.
    QByteArray crlf, lf;
    for (int i = 0; crlf.size() < 5 * kChunkSize; ++i) {
        const QByteArray line = QByteArray(i % 97, char('a' + i % 26));
        crlf += line + "\r\n";
        lf += line + "\n";
    }
    QTest::newRow("LF lines against CR LF lines")
            << lf + "X" << crlf + "Y" << QStringLiteral("%1+1").arg(lf.size())
            << QStringLiteral("%1+1").arg(crlf.size());
}

void tst_Difference::chunkBoundaries()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, otherText);
    QFETCH(QString, selected);
    QFETCH(QString, otherSelected);

    frmChild *other = document(otherText);
    frmChild *window = document(text);
    // The step-by-step form agrees.
    const Difference::Reached literal = literalCompare(*window->Text1,
                                                       0,
                                                       *other->Text1,
                                                       0,
                                                       limitOf(*window->Text1, 0, *other->Text1, 0),
                                                       0,
                                                       kChunkSize);
    QCOMPARE(QStringLiteral("%1+%2").arg(literal.p1).arg(literal.p2),
             QStringLiteral("%1+%2").arg(selected.section('+', 0, 0),
                                         otherSelected.section('+', 0, 0)));

    Difference::FindDifference(*window);
    QCOMPARE(selection(*window->Text1), selected);
    QCOMPARE(selection(*other->Text1), otherSelected);
    QCOMPARE(messages(), QStringList{});
}

// The comparison in one pass over the buffers against the step-by-step form, over random
// texts in both encodings and mixed, from anywhere, with chunks of every small size and
// stopped by Esc before any pair.
void tst_Difference::agreesWithLiteralForm()
{
    TextEditor text1, text2;
    QRandomGenerator random(44);
    const qsizetype chunks[] = {1, 2, 3, 4, 5, 7, 16, 61, kChunkSize};
    QByteArray first, second;
    for (int round = 0; round < 4000; ++round) {
        makeTexts(random, first, second);
        const int encodings = random.bounded(6);
        // Mostly one encoding on both sides; a UTF-8 document against a Windows-1252 one
        // in a third of the rounds.
        const TextEncoding same = encodings % 2 ? kUtf8 : k1252;
        text1.SetEncoding(encodings == 4 ? k1252 : encodings == 5 ? kUtf8 : same);
        text2.SetEncoding(encodings == 4 ? kUtf8 : encodings == 5 ? k1252 : same);
        text1.SetText(first);
        text2.SetText(second);
        const qsizetype p1 = random.bounded(4) ? 0 : random.bounded(first.size() + 1);
        const qsizetype p2 = random.bounded(4) ? 0 : random.bounded(second.size() + 1);
        const qsizetype limit = limitOf(text1, p1, text2, p2);
        const qsizetype chunk = chunks[random.bounded(int(std::size(chunks)))];
        const qint64 stopAt = random.bounded(3) ? 0 : random.bounded(1, 12);
        const Difference::Reached want = literalCompare(text1, p1, text2, p2, limit, stopAt, chunk);
        const Difference::Reached got
                = Difference::Compare(text1, p1, text2, p2, limit, stoppingAt(stopAt), chunk);
        QVERIFY2(got.p1 == want.p1 && got.p2 == want.p2,
                 qPrintable(QStringLiteral("round %1, %2 / %3, from %4 / %5, chunk %6, stop at "
                                           "%7: step by step %8 / %9, one pass %10 / %11\n  %12\n  "
                                           "%13")
                                    .arg(round)
                                    .arg(text1.Encoding() == kUtf8 ? "UTF-8" : "1252",
                                         text2.Encoding() == kUtf8 ? "UTF-8" : "1252")
                                    .arg(p1)
                                    .arg(p2)
                                    .arg(chunk)
                                    .arg(stopAt)
                                    .arg(want.p1)
                                    .arg(want.p2)
                                    .arg(got.p1)
                                    .arg(got.p2)
                                    .arg(QString::fromLatin1(first.toHex(' ')),
                                         QString::fromLatin1(second.toHex(' ')))));
    }
}

// Letter case is ignored the same way whichever document holds which character. Each
// character of the Basic Multilingual Plane in UTF-8 (each byte in Windows-1252) is set
// against every character of the other document's encoding that folds together with it
// (Unicode's simple case folding) and against its neighbour and its upper and lower case,
// one pair after the other, each document in each place: the comparison stops exactly at
// the pairs whose folded forms differ. Carriage returns are left out (they are passed
// over where they differ).
void tst_Difference::caseIgnoredBothWays_data()
{
    QTest::addColumn<TextEncoding>("encoding1");
    QTest::addColumn<TextEncoding>("encoding2");
    QTest::newRow("UTF-8") << kUtf8 << kUtf8;
    QTest::newRow("Windows-1252") << k1252 << k1252;
    QTest::newRow("Windows-1252 against UTF-8") << k1252 << kUtf8;
    QTest::newRow("UTF-8 against Windows-1252") << kUtf8 << k1252;
}

void tst_Difference::caseIgnoredBothWays()
{
    QFETCH(TextEncoding, encoding1);
    QFETCH(TextEncoding, encoding2);

    struct Char
    {
        char32_t c;
        QByteArray bytes; // in the document
    };
    const auto charsOf = [](TextEncoding encoding) {
        QList<Char> chars;
        if (encoding == kUtf8) {
            for (char32_t c = 0; c < 0x10000; ++c) {
                if (!QChar::isSurrogate(c) && c != '\r')
                    chars.append({c, QString(QChar(char16_t(c))).toUtf8()});
            }
        } else {
            for (int b = 0; b < 256; ++b) {
                if (b != '\r')
                    chars.append(
                            {Encoding::windows1252ToUnicode(uchar(b)), QByteArray(1, char(b))});
            }
        }
        return chars;
    };
    const QList<Char> chars1 = charsOf(encoding1);
    const QList<Char> chars2 = charsOf(encoding2);
    QHash<char32_t, QList<qsizetype>> classes2; // the second encoding's, by folded form
    QHash<char32_t, qsizetype> indexOf2;
    for (qsizetype i = 0; i < chars2.size(); ++i) {
        classes2[QChar::toCaseFolded(chars2[i].c)].append(i);
        indexOf2.insert(chars2[i].c, i);
    }

    // The pairs, as two texts, with where each pair begins and whether it is equal.
    QByteArray text1, text2;
    QList<qsizetype> starts1, starts2;
    QList<bool> equal;
    QList<std::pair<char32_t, char32_t>> chars; // of each pair, to name it
    for (const Char &a : chars1) {
        QList<qsizetype> others = classes2.value(QChar::toCaseFolded(a.c));
        for (const char32_t c : {char32_t(a.c + 1), QChar::toUpper(a.c), QChar::toLower(a.c)}) {
            if (indexOf2.contains(c))
                others.append(indexOf2.value(c));
        }
        for (const qsizetype j : others) {
            starts1.append(text1.size());
            starts2.append(text2.size());
            text1 += a.bytes;
            text2 += chars2[j].bytes;
            equal.append(QChar::toCaseFolded(a.c) == QChar::toCaseFolded(chars2[j].c));
            chars.append({a.c, chars2[j].c});
        }
    }
    starts1.append(text1.size());
    starts2.append(text2.size());

    TextEditor first, second;
    first.SetEncoding(encoding1);
    second.SetEncoding(encoding2);
    first.SetText(text1);
    second.SetText(text2);
    // Compares from pair to pair, with this and the other document in either place.
    for (const bool swapped : {false, true}) {
        const TextEditor &this1 = swapped ? second : first;
        const TextEditor &other = swapped ? first : second;
        const QList<qsizetype> &at1 = swapped ? starts2 : starts1;
        const QList<qsizetype> &at2 = swapped ? starts1 : starts2;
        for (qsizetype pair = 0; pair < equal.size();) {
            qsizetype stop = pair;
            while (stop < equal.size() && equal[stop])
                ++stop;
            const Difference::Reached reached = Difference::Compare(
                    this1, at1[pair], other, at2[pair], this1.Length(), [] { return true; });
            if (reached.p1 != at1[stop] || reached.p2 != at2[stop]) {
                // The pairs from the one it should stop at: U+this/U+other.
                QStringList next;
                for (qsizetype k = stop; k < std::min(stop + 3, chars.size()); ++k) {
                    const auto [c1, c2] = chars[k];
                    next << QStringLiteral("U+%1/U+%2")
                                    .arg(quint32(swapped ? c2 : c1), 4, 16, QLatin1Char('0'))
                                    .arg(quint32(swapped ? c1 : c2), 4, 16, QLatin1Char('0'));
                }
                QFAIL(qPrintable(QStringLiteral("%1 from pair %2: stopped at %3 / %4, not at "
                                                "pair %5 (%6 / %7: %8)")
                                         .arg(swapped ? "swapped" : "in order")
                                         .arg(pair)
                                         .arg(reached.p1)
                                         .arg(reached.p2)
                                         .arg(stop)
                                         .arg(at1[stop])
                                         .arg(at2[stop])
                                         .arg(next.join(' '))));
            }
            pair = stop + 1;
        }
    }
}

// The Search menu opening in one of one, two or three windows, some minimized: whether
// Difference is offered, which document becomes OtherText, and what the item compares.
void tst_Difference::searchMenu_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("minimized"); // 0: none
    QTest::addColumn<int>("menuIn");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("otherText"); // 0: none

    QTest::newRow("one window") << 1 << 0 << 1 << false << 0;
    QTest::newRow("two windows, in the first") << 2 << 0 << 1 << true << 2;
    QTest::newRow("two windows, in the second") << 2 << 0 << 2 << true << 1;
    QTest::newRow("two windows, the other minimized") << 2 << 2 << 1 << false << 0;
    QTest::newRow("three shown, in the first: the last made is OtherText")
            << 3 << 0 << 1 << false << 3;
    QTest::newRow("three shown, in the last") << 3 << 0 << 3 << false << 2;
    QTest::newRow("the first minimized, in the second") << 3 << 1 << 2 << true << 3;
    QTest::newRow("the first minimized, in the third") << 3 << 1 << 3 << true << 2;
    QTest::newRow("the second minimized, in the first") << 3 << 2 << 1 << true << 3;
    QTest::newRow("the second minimized, in the third") << 3 << 2 << 3 << true << 1;
    QTest::newRow("the third minimized, in the first") << 3 << 3 << 1 << true << 2;
}

void tst_Difference::searchMenu()
{
    QFETCH(int, windows);
    QFETCH(int, minimized);
    QFETCH(int, menuIn);
    QFETCH(bool, enabled);
    QFETCH(int, otherText);

    for (int i = 1; i <= windows; ++i) // all differ at their third character
        document("ab" + QByteArray::number(i) + "z");
    if (minimized) { // as its minimize button does, in the active window
        t->frame().mdiArea()->setActiveSubWindow(t->document(minimized));
        t->document(minimized)->showMinimized();
    }
    frmChild *window = t->document(menuIn);
    QCOMPARE(Difference::OtherText(*window), nullptr); // empty in a new window
    QMenu *menu = window->menus->mnuSearch;
    QAction *item = window->menus->mnuSearchDifference;

    emit menu->aboutToShow();
    QCOMPARE(item->isEnabled(), enabled);
    QCOMPARE(Difference::OtherText(*window), otherText ? t->document(otherText)->Text1 : nullptr);
    item->trigger(); // chosen from the open menu
    for (int i = 1; i <= windows; ++i) {
        const bool compared = enabled && (i == menuIn || i == otherText);
        QCOMPARE(selection(*t->document(i)->Text1), QString(compared ? "2+1" : "0+0"));
    }
    QCOMPARE(messages(), QStringList{});

    // Closed, the menu lets Ctrl+D through to the command, which checks for itself.
    emit menu->aboutToHide();
    QVERIFY(item->isEnabled());
    emit menu->aboutToShow();
    QCOMPARE(item->isEnabled(), enabled);
}

// Ctrl+D without the Search menu opened since the windows changed: the other document
// is the one there is at that moment, and nothing happens without exactly one.
void tst_Difference::keyWorksOutTheOtherDocument()
{
    frmChild *first = document("abc");
    frmChild *second = document("abX");
    second->Text1->SetFocus();
    QTest::keyClick(second->Text1, Qt::Key_D, Qt::ControlModifier); // the menu never opened
    QCOMPARE(selection(*first->Text1), QStringLiteral("2+1"));
    QCOMPARE(selection(*second->Text1), QStringLiteral("2+1"));

    // Three shown: the key does nothing.
    frmChild *third = document("abY");
    emit third->menus->mnuSearch->aboutToShow();
    QVERIFY(!third->menus->mnuSearchDifference->isEnabled());
    QCOMPARE(Difference::OtherText(*third), second->Text1);
    emit third->menus->mnuSearch->aboutToHide();
    third->Text1->SetFocus();
    QTest::keyClick(third->Text1, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(selection(*third->Text1), QStringLiteral("0+0"));
    QCOMPARE(selection(*second->Text1), QStringLiteral("2+1"));
    QCOMPARE(messages(), QStringList{});

    // The second closed: OtherText is gone, the first is the other document now.
    second->close();
    QTRY_VERIFY(!Difference::OtherText(*third));
    QCOMPARE(t->frame().ActiveDocument(), third);
    first->Text1->SetSelStart(0);
    third->Text1->SetFocus();
    QTest::keyClick(third->Text1, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(selection(*third->Text1), QStringLiteral("2+1"));
    QCOMPARE(selection(*first->Text1), QStringLiteral("2+1"));

    // The first closed as well: no other document, nothing happens.
    first->close();
    QTRY_COMPARE(t->frame().module().Docs.Count(), 1);
    third->Text1->SetSelStart(0);
    QTest::keyClick(third->Text1, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(selection(*third->Text1), QStringLiteral("0+0"));
    QCOMPARE(messages(), QStringList{});
}

void tst_Difference::tilesMaximizedWindows_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("maximized: tiled") << true;
    QTest::newRow("not maximized: left where it is") << false;
}

void tst_Difference::tilesMaximizedWindows()
{
    QFETCH(bool, maximized);

    frmChild *other = document("same");
    frmChild *window = document("same");
    const QRect place(10, 20, 200, 100);
    if (!maximized) {
        window->showNormal();
        window->setGeometry(place);
    }
    QCOMPARE(window->isMaximized(), maximized);
    Difference::FindDifference(*window);
    QCOMPARE(messages(), QStringList{kEnd});
    if (maximized) {
        const QRect space = t->frame().mdiArea()->viewport()->rect();
        QVERIFY(!window->isMaximized());
        QVERIFY(!other->isMaximized());
        // One above the other, in the order they were made, each as wide as the area.
        QCOMPARE(other->geometry(), QRect(0, 0, space.width(), space.height() / 2));
        QCOMPARE(window->geometry().top(), space.height() / 2);
        QCOMPARE(window->geometry().width(), space.width());
    } else {
        QCOMPARE(window->geometry(), place);
    }
}

// Esc, pressed on the editor while the comparison of two long identical documents runs,
// stops it before the next pair of chunks: both selections where it got to, no message.
void tst_Difference::escapeStops()
{
    QByteArray text;
    while (text.size() < 8 * (1 << 20))
        text += "<p>A line of text, the same in both documents.</p>\r\n";
    frmChild *other = document(text);
    frmChild *window = document(text);
    window->Text1->SetFocus();
    QCOMPARE(t->frame().ActiveDocument(), window);
    BusyMode &busy = t->frame().busy();
    // Events are let through at every reading of the clock, which doubles the pairs of
    // chunks between readings at most: Esc, at the fifth time, comes after at most 31
    // pairs, well before the end.
    const int passes = pressEscAtEventPass(busy, window->Text1, 5, [&] {
        QTest::keyClick(window->Text1, Qt::Key_D, Qt::ControlModifier);
    });

    QCOMPARE(passes, 5);
    QCOMPARE(messages(), QStringList{});
    QVERIFY(!busy.IsBusy());
    const qsizetype reached = window->Text1->SelStart();
    QVERIFY2(reached > 0 && reached < 32 * kChunkSize, qPrintable(QString::number(reached)));
    QVERIFY(window->Text1->SelLength() > 0); // a character, or a CR LF pair
    QCOMPARE(selection(*other->Text1), selection(*window->Text1));

    // The next Difference goes on from there to the end.
    busy.SetEventInterval(std::chrono::milliseconds(20));
    QTest::keyClick(window->Text1, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(messages(), QStringList{kEnd});
    QCOMPARE(selection(*window->Text1), QStringLiteral("%1+2").arg(text.size() - 2));
    QCOMPARE(selection(*other->Text1), QStringLiteral("%1+2").arg(text.size() - 2));
}

QTEST_MAIN(tst_Difference)
#include "tst_difference.moc"
