#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/encoding.h"
#include "platform/text_editor.h"
#include "platform/text_search.h"
#include "search/frmfind.h"
#include "search/search_commands.h"
#include "search/search_engine.h"
#include "support/test_frame.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(SearchScope)
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// The selection as "pos+length".
QString selection(const TextEditor &text)
{
    return QStringLiteral("%1+%2").arg(text.SelStart()).arg(text.SelLength());
}

// The search state as the Find window leaves it when it opens on `text` and the scope
// is chosen: the region starts at the caret (Selection: it is the selection, which the
// Find button collapses before its first search) and the document walk is not set.
void startSearch(SearchEngine &engine, TextEditor &text, SearchScope scope)
{
    SearchState &state = engine.state;
    state.Txt1 = &text;
    state.TopDoc = &text;
    state.StartPos = text.SelStart() + 1;
    state.Wrapped = 0;
    state.NextDoc = -1;
    state.Till = text.Length();
    if (scope == SearchScope::Selection) {
        state.Till = text.SelStart() + text.SelLength();
        text.SetSelLength(0);
    }
}

// A table's column "encoding", with a row for each encoding of documents.
void addEncodingRows()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("UTF-8") << TextEncoding::Utf8;
    QTest::newRow("Windows-1252") << TextEncoding::Windows1252;
}

} // namespace

class tst_Search : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void findNextAfterWrapWithCaretBeyondStart();
    void caseIgnoredBothWays_data();
    void caseIgnoredBothWays();
    void agreesWithLiteralFind_data();
    void agreesWithLiteralFind();
    void allDocumentsOrder_data();
    void allDocumentsOrder();
    void walkWhenDocumentsCloseOrOpen_data();
    void walkWhenDocumentsCloseOrOpen();

private:
    // A document holding the bytes with the given selection: a new (UTF-8) document, or
    // a file opened, which is Windows-1252 when its bytes are not valid UTF-8.
    frmChild *document(const QByteArray &bytes, bool windows1252, int selStart, int selLength);

    std::unique_ptr<TestFrame> t;
};

void tst_Search::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_Search::cleanup()
{
    t.reset();
}

frmChild *tst_Search::document(const QByteArray &bytes,
                               bool windows1252,
                               int selStart,
                               int selLength)
{
    frmChild *window = nullptr;
    if (windows1252) {
        window = t->open(t->writeFile(
                QStringLiteral("file%1").arg(t->frame().module().Docs.Count()), bytes));
    } else {
        window = t->newDocument();
        window->Text1->SetText(bytes);
    }
    window->Text1->SetSelStart(selStart);
    window->Text1->SetSelLength(selLength);
    return window;
}

void tst_Search::steps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("options");
    QTest::addColumn<SearchScope>("scope");
    // One search per item: the hit selected ("pos+length"), or "end:" and the selection
    // left when the region was finished.
    QTest::addColumn<QString>("steps");

    const auto thisDoc = SearchScope::ThisDocument, sel = SearchScope::Selection;
    const int matchCase = 4, whole = 2;
    const QByteArray words("Word word Words Word");

    QTest::newRow("only hit before the caret, then the region ends at the start point")
            << QByteArray("xx ab cd") << false << 6 << 0 << "ab" << 0 << thisDoc << "3+2 end:3+2";
    QTest::newRow("hit at the first character, by the second pass")
            << QByteArray("ab cd") << false << 2 << 0 << "ab" << 0 << thisDoc << "0+2 end:0+2";
    QTest::newRow("hit across the start point is not found")
            << QByteArray("abc") << false << 1 << 0 << "ab" << 0 << thisDoc << "end:1+0";
    QTest::newRow("hits do not overlap")
            << QByteArray("aaaa") << false << 0 << 0 << "aa" << 0 << thisDoc << "0+2 2+2 end:2+2";
    QTest::newRow("the selection is a hit: after it, then before it")
            << QByteArray("ab ab ab") << false << 3 << 2 << "ab" << 0 << thisDoc
            << "6+2 0+2 end:0+2";
    QTest::newRow("after a finished region the search starts afresh at the caret")
            << QByteArray("ab ab") << false << 0 << 0 << "ab" << 0 << thisDoc
            << "0+2 3+2 end:3+2 0+2";
    QTest::newRow("Selection: a hit reaching beyond the region counts, one after it not")
            << QByteArray("ab ab ab ab") << false << 0 << 7 << "ab" << 0 << sel
            << "0+2 3+2 6+2 end:9+2";
    QTest::newRow("Selection: a hit at the first character after the region does not count")
            << QByteArray("ab ab") << false << 0 << 3 << "ab" << 0 << sel << "0+2 end:3+2";
    QTest::newRow("Selection: no second pass before the region")
            << QByteArray("ab xx ab yy") << false << 3 << 8 << "ab" << 0 << sel << "6+2 end:6+2";
    QTest::newRow("All documents with one document: its two passes")
            << QByteArray("ab ab") << false << 2 << 0 << "ab" << 0 << SearchScope::AllDocuments
            << "3+2 0+2 end:0+2";
    QTest::newRow("no options") << words << false << 0 << 0 << "Word" << 0 << thisDoc
                                << "0+4 5+4 10+4 16+4 end:16+4";
    QTest::newRow("match case") << words << false << 0 << 0 << "Word" << matchCase << thisDoc
                                << "0+4 10+4 16+4 end:16+4";
    QTest::newRow("whole words") << words << false << 0 << 0 << "Word" << whole << thisDoc
                                 << "0+4 5+4 16+4 end:16+4";
    QTest::newRow("match case and whole words")
            << words << false << 0 << 0 << "Word" << (matchCase | whole) << thisDoc
            << "0+4 16+4 end:16+4";
    QTest::newRow("a line break in the box is CR LF")
            << QByteArray("ab\r\ncd") << false << 0 << 0 << "b\nc" << 0 << thisDoc << "1+4 end:1+4";

    // The find text is matched as the document's bytes.
    QTest::newRow("UTF-8, letter case ignored")
            << QByteArray("caf\xc3\xa9 CAF\xc3\x89") << false << 0 << 0 << "café" << 0 << thisDoc
            << "0+5 6+5 end:6+5";
    QTest::newRow("UTF-8, match case") << QByteArray("caf\xc3\xa9 CAF\xc3\x89") << false << 0 << 0
                                       << "café" << matchCase << thisDoc << "0+5 end:0+5";
    QTest::newRow("Windows-1252, letter case ignored")
            << QByteArray("caf\xe9 CAF\xc9") << true << 0 << 0 << "café" << 0 << thisDoc
            << "0+4 5+4 end:5+4";
    QTest::newRow("Windows-1252, match case") << QByteArray("caf\xe9 CAF\xc9") << true << 0 << 0
                                              << "café" << matchCase << thisDoc << "0+4 end:0+4";
    QTest::newRow("Windows-1252, a character it cannot hold is never a '?'")
            << QByteArray("x?y?\xe9") << true << 0 << 0 << "Ω" << 0 << thisDoc << "end:0+0";
    QTest::newRow("Windows-1252, text around a character it cannot hold")
            << QByteArray("x?y?\xe9") << true << 0 << 0 << "x\u03A9y" << 0 << thisDoc << "end:0+0";
    QTest::newRow("UTF-8 holds it")
            << QByteArray("x?y\xce\xa9") << false << 0 << 0 << "Ω" << 0 << thisDoc << "3+2 end:3+2";
    // ſ (the long s) folds to s and the Kelvin sign to k: each finds the other either way,
    // though they take more bytes than their letters.
    QTest::newRow("UTF-8, s finds the long s") << QByteArray("a\xc5\xbf S") << false << 0 << 0
                                               << "s" << 0 << thisDoc << "1+2 4+1 end:4+1";
    QTest::newRow("UTF-8, the long s finds s") << QByteArray("as S\xc5\xbf") << false << 0 << 0
                                               << "ſ" << 0 << thisDoc << "1+1 3+1 4+2 end:4+2";
    QTest::newRow("UTF-8, K finds the Kelvin sign")
            << QByteArray("\xe2\x84\xaa k") << false << 0 << 0 << "K" << 0 << thisDoc
            << "0+3 4+1 end:4+1";
    QTest::newRow("UTF-8, the long s and the Kelvin sign inside a word")
            << QByteArray("xx ca\xc5\xbf"
                          "e \xe2\x84\xaa"
                          "CASE\xc5\xbf CASE")
            << false << 0 << 0 << "case" << 0 << thisDoc << "3+5 12+4 19+4 end:19+4";
    QTest::newRow("UTF-8, sk finds the long s and the Kelvin sign")
            << QByteArray("x \xc5\xbf\xe2\x84\xaa SK") << false << 0 << 0 << "sk" << 0 << thisDoc
            << "2+5 8+2 end:8+2";
    QTest::newRow("UTF-8, match case: s is not the long s")
            << QByteArray("\xc5\xbf s") << false << 0 << 0 << "s" << matchCase << thisDoc
            << "3+1 end:3+1";
    QTest::newRow("UTF-8, a find text that begins with a zero-width no-break space")
            << QByteArray("abc \xef\xbb\xbf"
                          "abc")
            << false << 0 << 0 << QString(QChar(0xFEFF)) + "ABC" << 0 << thisDoc << "4+6 end:4+6";
    QTest::newRow("UTF-8, a byte that is no character is not the letter of that value")
            << QByteArray("x\xe9\xc9 \xc3\xa9") << false << 0 << 0 << "é" << 0 << thisDoc
            << "4+2 end:4+2";

    // หน is a word of its own, and the start of หนี, whose vowel mark belongs to its word.
    const QByteArray thai("\xe0\xb8\xab\xe0\xb8\x99\xe0\xb8\xb5 \xe0\xb8\xab\xe0\xb8\x99");
    QTest::newRow("Thai, whole words")
            << thai << false << 0 << 0 << "หน" << whole << thisDoc << "10+6 end:10+6";
    QTest::newRow("Thai, inside a word too")
            << thai << false << 0 << 0 << "หน" << 0 << thisDoc << "0+6 10+6 end:10+6";
}

void tst_Search::steps()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, windows1252);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, find);
    QFETCH(int, options);
    QFETCH(SearchScope, scope);
    QFETCH(QString, steps);

    TextEditor &editor = *document(text, windows1252, selStart, selLength)->Text1;
    QCOMPARE(editor.Encoding(), windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8);
    QCOMPARE(editor.Text(), text);
    SearchEngine engine(t->frame());
    startSearch(engine, editor, scope);
    SearchQuery query;
    query.find = SearchText(find);
    query.matchCase = options & 4;
    query.wholeWords = options & 2;
    query.scope = scope;
    QCOMPARE(query.options(), options);

    QStringList done;
    for (qsizetype i = 0; i < steps.split(QLatin1Char(' ')).size(); ++i) {
        engine.SearchNext(query);
        QCOMPARE(engine.state.Txt1, &editor);
        done << (engine.state.StartPos == 0 ? QStringLiteral("end:") : QString())
                        + selection(editor);
    }
    QCOMPARE(done.join(QLatin1Char(' ')), steps);
    QCOMPARE(editor.Text(), text);
}

void tst_Search::findNextAfterWrapWithCaretBeyondStart()
{
    frmChild *window = document("ab ab ab", false, 4, 0);
    TextEditor &text = *window->Text1;
    frmFind &find = FindWindow(t->frame());
    find.setFindText(SearchText(QStringLiteral("ab")));
    const auto findNext = [&] {
        window->menus->mnuSearchFindNext->trigger();
        return selection(text);
    };

    QCOMPARE(findNext(), QStringLiteral("6+2"));
    QCOMPARE(findNext(), QStringLiteral("0+2")); // wrapped: the start point is 5 (1-based)
    QVERIFY(!find.isVisible());
    text.SetSelStart(5);
    // The first pass would run from 5 to the start point: nothing; no second pass.
    QVERIFY(t->prompts->records.isEmpty());
    QCOMPARE(findNext(), QStringLiteral("5+0"));
    QCOMPARE(t->prompts->records.size(), 1);
    QCOMPARE(t->prompts->records[0].prompt,
             QStringLiteral("Finished searching the specified region."));
    // Then afresh from the caret.
    QCOMPARE(findNext(), QStringLiteral("6+2"));
    QCOMPARE(t->prompts->records.size(), 1);
}

// Ignoring case is the same in both directions: a finds b exactly when b finds a, exactly
// when their folded forms (Unicode's simple case folding) are equal. Every character of
// the Basic Multilingual Plane in UTF-8, every byte in Windows-1252, is looked for in a
// text holding another: each of its fold class, and in UTF-8 a sample of the others (its
// neighbour, its upper and lower case, one more), in Windows-1252 all the others.
void tst_Search::caseIgnoredBothWays_data()
{
    addEncodingRows();
}

void tst_Search::caseIgnoredBothWays()
{
    QFETCH(TextEncoding, encoding);
    const bool utf8 = encoding == TextEncoding::Utf8;

    struct Char
    {
        char32_t c;
        QByteArray bytes; // in the document
    };
    QList<Char> chars;
    if (utf8) {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c))
                chars.append({c, QString(QChar(char16_t(c))).toUtf8()});
        }
    } else {
        for (int b = 0; b < 256; ++b)
            chars.append({Encoding::windows1252ToUnicode(uchar(b)), QByteArray(1, char(b))});
    }
    // The fold classes, built once: the characters by their folded form.
    QHash<char32_t, QList<qsizetype>> classes;
    for (qsizetype i = 0; i < chars.size(); ++i)
        classes[QChar::toCaseFolded(chars[i].c)].append(i);
    QHash<char32_t, qsizetype> indexOf;
    for (qsizetype i = 0; i < chars.size(); ++i)
        indexOf.insert(chars[i].c, i);

    // Whether the matcher of a finds b, alone between two characters of other classes;
    // anything but the whole of b or nothing is wrong.
    QStringList failures;
    const auto finds = [&](const TextMatcher &matcher, const Char &a, const Char &b) {
        char pad = 1;
        while (QChar::toCaseFolded(a.c) == char32_t(pad)
               || QChar::toCaseFolded(b.c) == char32_t(pad))
            ++pad;
        const QByteArray text = pad + b.bytes + pad;
        qsizetype length = 0;
        const qsizetype at = matcher.findIn(text.constData(), text.size(), 0, &length);
        if (at != -1 && (at != 1 || length != b.bytes.size()) && failures.size() < 20)
            failures << QStringLiteral("U+%1 in U+%2 found at %3, %4 bytes")
                                .arg(quint32(a.c), 4, 16, QLatin1Char('0'))
                                .arg(quint32(b.c), 4, 16, QLatin1Char('0'))
                                .arg(at)
                                .arg(length);
        return at != -1;
    };
    const auto check = [&](const Char &a, const TextMatcher &aMatcher, const Char &b) {
        const TextMatcher bMatcher(b.bytes, encoding, false);
        const bool aInB = finds(aMatcher, a, b);
        const bool bInA = finds(bMatcher, b, a);
        const bool same = QChar::toCaseFolded(a.c) == QChar::toCaseFolded(b.c);
        if ((aInB != same || bInA != same) && failures.size() < 20)
            failures << QStringLiteral("U+%1 and U+%2 (%3): found %4 one way, %5 the other")
                                .arg(quint32(a.c), 4, 16, QLatin1Char('0'))
                                .arg(quint32(b.c), 4, 16, QLatin1Char('0'))
                                .arg(same ? "one class" : "two classes")
                                .arg(aInB ? "yes" : "no", bInA ? "yes" : "no");
    };

    for (qsizetype i = 0; i < chars.size(); ++i) {
        const Char &a = chars[i];
        const TextMatcher matcher(a.bytes, encoding, false);
        QList<qsizetype> others;
        if (utf8) {
            others = classes.value(QChar::toCaseFolded(a.c));
            for (const char32_t c : {char32_t(a.c + 1), QChar::toUpper(a.c), QChar::toLower(a.c)})
                others.append(indexOf.value(c, i));
            others.append((i * 7919 + 13) % chars.size());
        } else {
            for (qsizetype j = 0; j < chars.size(); ++j)
                others.append(j);
        }
        for (const qsizetype j : others)
            check(a, matcher, chars[j]);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// The matcher behind every search, without regard to case, against its definition: the
// first place at or after the start where a run of the text's characters has the find
// text's folded forms. Random texts made of characters whose folded forms are known (in
// several cases, of other lengths in bytes, bytes that are no characters), short, and long
// with their characters around the places where the search goes on in a new block
// (64 KiB) or sixteen bytes at a time; random find texts taken from them in other cases;
// starting anywhere, inside a character too (a search for whole words goes on from the
// byte after a rejected hit).
void tst_Search::agreesWithLiteralFind_data()
{
    addEncodingRows();
}

void tst_Search::agreesWithLiteralFind()
{
    QFETCH(TextEncoding, encoding);

    struct Piece
    {
        QByteArray bytes;
        char32_t key; // its folded form, or for a byte that is no character, beyond Unicode
    };
    const std::vector<Piece> pieces = [encoding] {
        std::vector<Piece> made;
        if (encoding == TextEncoding::Utf8) {
            for (const char16_t c : u"aAbBsSſkKKéÉßẞσςΣ€ \r\n")
                made.push_back({QString(QChar(c)).toUtf8(), QChar::toCaseFolded(char32_t(c))});
            for (const char byte : {'\xE9', '\xC9', '\xFF'}) // none begins a character here
                made.push_back({QByteArray(1, byte), char32_t(0x110000 + uchar(byte))});
        } else {
            for (const char byte : QByteArray("aAbBsSkK\xE9\xC9\x8A\x9A\xFF\x9F\xB5\xDF \r\n"))
                made.push_back(
                        {QByteArray(1, byte),
                         QChar::toCaseFolded(char32_t(Encoding::windows1252ToUnicode(byte)))});
        }
        return made;
    }();
    const int pieceCount = int(pieces.size());
    QHash<char32_t, QList<int>> classes; // pieces by key
    for (int i = 0; i < pieceCount; ++i)
        classes[pieces[i].key].append(i);
    const int filler = 2; // "b"

    QRandomGenerator random(3);
    for (int round = 0; round < 3000; ++round) {
        // The text, piece by piece: a few pieces between runs of filler that the search
        // goes over sixteen bytes at a time; one round in twenty, a block's worth of filler
        // first, and a search from where the block it begins ends inside the find text's
        // run of pieces.
        const bool longRound = round % 20 == 0;
        std::vector<int> text(longRound ? 64 * 1024 - random.bounded(80) : random.bounded(40),
                              filler);
        const qsizetype firstPiece = qsizetype(text.size());
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i)
            text.push_back(random.bounded(4) ? random.bounded(pieceCount) : filler);
        text.resize(text.size() + random.bounded(40), filler);
        const qsizetype textSize = qsizetype(text.size());
        QByteArray hay;
        std::vector<qsizetype> starts;
        starts.reserve(text.size() + 1);
        for (const int piece : text) {
            starts.push_back(hay.size());
            hay += pieces[piece].bytes;
        }
        starts.push_back(hay.size());

        // The find text: a run of the text's pieces, each in a case of its own choosing
        // (once in a while not from the text).
        const qsizetype first = firstPiece + random.bounded(count);
        const qsizetype length
                = random.bounded(1, int(std::min<qsizetype>(6, textSize - first)) + 1);
        QByteArray needle;
        std::vector<char32_t> keys;
        for (qsizetype i = first; i < first + length; ++i) {
            const QList<int> &fellows = classes[pieces[text[i]].key];
            int piece = fellows[random.bounded(int(fellows.size()))];
            if (random.bounded(20) == 0)
                piece = random.bounded(pieceCount);
            needle += pieces[piece].bytes;
            keys.push_back(pieces[piece].key);
        }

        const qsizetype inRun = starts[first] + random.bounded(int(needle.size())) + 1;
        const qsizetype from = longRound           ? std::max<qsizetype>(0, inRun - 64 * 1024)
                               : random.bounded(2) ? starts[firstPiece]
                                                   : random.bounded(int(hay.size()));
        qsizetype want = -1, wantLength = 0;
        const qsizetype needleSize = qsizetype(keys.size());
        for (qsizetype k = std::lower_bound(starts.begin(), starts.end(), from) - starts.begin();
             k + needleSize <= textSize && want < 0;
             ++k) {
            qsizetype i = 0;
            while (i < needleSize && pieces[text[k + i]].key == keys[i])
                ++i;
            if (i == needleSize) {
                want = starts[k];
                wantLength = starts[k + i] - starts[k];
            }
        }
        const TextMatcher matcher(needle, encoding, false);
        qsizetype gotLength = 0;
        const qsizetype got = matcher.findIn(hay.constData(), hay.size(), from, &gotLength);
        if (got != want || (got >= 0 && gotLength != wantLength)) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2 from %3 in %4 bytes: found at %5 (%6 "
                                            "bytes), not at %7 (%8 bytes)\n  %9")
                                     .arg(round)
                                     .arg(QString::fromLatin1(needle.toHex(' ')))
                                     .arg(from)
                                     .arg(hay.size())
                                     .arg(got)
                                     .arg(gotLength)
                                     .arg(want)
                                     .arg(wantLength)
                                     .arg(QString::fromLatin1(hay.right(200).toHex(' ')))));
        }
    }
}

void tst_Search::allDocumentsOrder_data()
{
    QTest::addColumn<int>("rememberedState");
    QTest::newRow("normal") << 0;
    QTest::newRow("minimized") << 1;
    QTest::newRow("maximized") << 2;
}

void tst_Search::allDocumentsOrder()
{
    QFETCH(int, rememberedState);
    frmChild *windows[] = {document("ab", false, 0, 0),
                           document("ab.ab", false, 2, 0),
                           document("ab.ab", false, 2, 0)};
    for (frmChild *window : windows)
        window->showNormal();
    // The document with the third hit waits in another state than the remembered one.
    setWindowStateCode(*windows[2], rememberedState == 1 ? 0 : 1);
    t->frame().mdiArea()->setActiveSubWindow(windows[1]);

    SearchEngine engine(t->frame());
    startSearch(engine, *windows[1]->Text1, SearchScope::AllDocuments);
    engine.state.DocWindowState = rememberedState;
    SearchQuery query;
    query.find = SearchText(QStringLiteral("ab"));
    query.scope = SearchScope::AllDocuments;

    // "document:position" per hit, "end" when the region is finished.
    QStringList done;
    const auto step = [&] {
        engine.SearchNext(query);
        done << (engine.state.StartPos == 0 ? QStringLiteral("end")
                                            : QStringLiteral("%1:%2")
                                                      .arg(engine.IndexOf(engine.state.Txt1))
                                                      .arg(engine.state.Txt1->SelStart()));
    };
    step();
    step();
    QCOMPARE(done.join(QLatin1Char(' ')), QStringLiteral("2:3 2:0"));
    QCOMPARE(t->frame().ActiveDocument(), windows[1]); // hits in the document searched first
    QCOMPARE(engine.state.TopDoc, windows[1]->Text1);

    step();
    QCOMPARE(t->frame().ActiveDocument(), windows[2]);
    QCOMPARE(windowStateCode(*windows[2]), rememberedState);
    QCOMPARE(engine.state.TopDoc, windows[2]->Text1);

    for (int i = 0; i < 3; ++i)
        step();
    QCOMPARE(done.join(QLatin1Char(' ')), QStringLiteral("2:3 2:0 3:3 3:0 1:0 end"));
    QCOMPARE(engine.state.NextDoc, 0);
}

void tst_Search::walkWhenDocumentsCloseOrOpen_data()
{
    QTest::addColumn<int>("startIn");
    QTest::addColumn<int>("change");   // the document closed after the first hit; 0: one opened
    QTest::addColumn<bool>("replace"); // Replace (with the same text) goes on, not Find
    QTest::addColumn<QString>("steps");

    // Documents are told apart by their first character: "1ab", "2ab", "3ab".
    QTest::newRow("the document next in turn closed") << 1 << 3 << false << "1:1 2:1 end";
    QTest::newRow("the document being searched closed") << 3 << 3 << false << "3:1 2:1 1:1 end";
    QTest::newRow("the document being searched closed, Replace")
            << 3 << 3 << true << "3:1 2:1 1:1 end";
    QTest::newRow("a document opened") << 3 << 0 << false << "3:1 2:1 1:1 end";
}

// The All documents walk, as the Find window runs it, when documents are closed or opened
// while the window is open: it never searches a closed document nor goes beyond the
// document table.
void tst_Search::walkWhenDocumentsCloseOrOpen()
{
    QFETCH(int, startIn);
    QFETCH(int, change);
    QFETCH(bool, replace);
    QFETCH(QString, steps);

    for (const char *text : {"1ab", "2ab", "3ab"})
        document(text, false, 0, 0);
    frmChild *start = t->document(startIn);
    t->frame().mdiArea()->setActiveSubWindow(start);
    QCOMPARE(t->frame().ActiveDocument(), start);

    QStringList done;
    frmFind &find = FindWindow(t->frame());
    find.setFindText(SearchText(QStringLiteral("ab")));
    QTimer::singleShot(0, &find, [&] {
        const auto step = [&](QPushButton *button) {
            const qsizetype messages = t->prompts->records.size();
            button->click();
            const TextEditor *text = find.engine.state.Txt1;
            if (t->prompts->records.size() > messages)
                done << QStringLiteral("end");
            else if (!text)
                done << QStringLiteral("nothing");
            else
                done << QStringLiteral("%1:%2").arg(QChar(text->CharAt(0))).arg(text->SelStart());
        };
        [&] {
            find.txtReplace->setPlainText(QStringLiteral("ab"));
            find.optAllDocs->click();
            step(find.cmdFind);
            if (change == 0) {
                document("4ab", false, 0, 0);
            } else {
                QPointer<frmChild> closed = t->document(change);
                closed->ApproveClose();
                closed->close();
                QTRY_VERIFY(!closed);
            }
            while (!done.contains(QStringLiteral("end")) && done.size() < 6)
                step(replace ? find.cmdReplace : find.cmdFind);
        }();
        find.cmdCancel->click();
    });
    (replace ? start->menus->mnuSearchReplace : start->menus->mnuSearchFind)->trigger();
    QCOMPARE(done.join(QLatin1Char(' ')), steps);
    for (int i = 1; i <= t->frame().module().Docs.Count(); ++i)
        QCOMPARE(t->document(i)->Text1->Text().mid(1), QByteArray("ab"));
}

QTEST_MAIN(tst_Search)
#include "tst_search.moc"
