#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "search/frmfind.h"
#include "search/search_commands.h"
#include "search/search_engine.h"
#include "support/test_frame.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(SearchScope)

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
