#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/encoding.h"
#include "platform/text_editor.h"
#include "search/frmfind.h"
#include "search/replace_all.h"
#include "support/test_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <functional>

// Replace all (the Find window's All button) works out each document's new text in one
// pass. It is held here against the loop it stands for: replace the current hit, search
// the next, until the region is finished.
class tst_replaceall : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithStepByStepOnRandomCases();
    void agreesOnFixedCases_data();
    void agreesOnFixedCases();
    void refusesWhatADocumentCannotHold_data();
    void refusesWhatADocumentCannotHold();
    void oneUndoStepPerDocument();
    void closingTheWindowStopsTheRun_data();
    void closingTheWindowStopsTheRun();
    void pressesDuringARunStartNothing_data();
    void pressesDuringARunStartNothing();
};

Q_DECLARE_METATYPE(SearchScope)

namespace {

// Scripted prompts that also let a test look at the program at the moment a message
// shows: for Replace all, right after its loop.
class WatchedPrompts : public ScriptedPrompts
{
public:
    int MsgBox(const QString &prompt, int style, const QString &title) override
    {
        if (onMessage)
            onMessage(prompt);
        return ScriptedPrompts::MsgBox(prompt, style, title);
    }

    std::function<void(const QString &)> onMessage;
};

// A frame with a number of documents and its Find window, shown (not modal) so that its
// buttons work as the user's clicks do; or left for the test to open with ShowForm.
struct Bench
{
    enum FindWindowUse { ShownAlongside, OpenedByTest };

    explicit Bench(int documents, FindWindowUse use = ShownAlongside)
        : t(std::make_unique<TestFrame>())
    {
        auto watched = std::make_unique<WatchedPrompts>();
        prompts = watched.get();
        t->prompts = prompts;
        t->frame().setPrompts(std::move(watched));
        // The windows stay in the normal state, so that a search moving between them
        // changes no window's state.
        for (int i = 0; i < documents; ++i)
            t->newDocument()->showNormal();
        find = &FindWindow(t->frame());
        if (use == OpenedByTest)
            return;
        find->show();
        // Thousands of runs: the windows are laid out but not painted.
        t->frame().setUpdatesEnabled(false);
        find->setUpdatesEnabled(false);
    }

    TextEditor &editor(int i) { return *t->document(i)->Text1; }
    int documents() { return find->engine.DocumentCount(); }

    std::unique_ptr<TestFrame> t;
    WatchedPrompts *prompts = nullptr;
    frmFind *find = nullptr;
};

// ---- a case ---------------------------------------------------------------------------

struct Document
{
    QByteArray bytes;
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype selStart = 0;
    qsizetype selLength = 0;
};

struct Case
{
    QList<Document> documents;
    int start = 1; // the active document, where the run starts
    // The find text: typed into the box, or taken as exact bytes from a document.
    QString findBox;
    bool findExact = false;
    QByteArray findBytes;
    int findSource = 1; // the document whose encoding the exact bytes are in
    QString replacement;
    bool matchCase = false;
    bool wholeWords = false;
    SearchScope scope = SearchScope::ThisDocument;
    int nextDoc = 0;     // NextDoc left by earlier searches (This document, Selection)
    int findsBefore = 0; // clicks on Find before All
};

// One UTF-8 document with the caret at its start; the find text and the replacement typed.
Case oneDocument(const QByteArray &bytes, const QString &find, const QString &replacement)
{
    Case c;
    c.documents << Document{bytes, TextEncoding::Utf8, 0, 0};
    c.findBox = find;
    c.replacement = replacement;
    return c;
}

QString escaped(const QByteArray &bytes)
{
    QString out = QStringLiteral("\"");
    for (const char c : bytes) {
        const auto b = uchar(c);
        if (b == '\r')
            out += QLatin1String("\\r");
        else if (b == '\n')
            out += QLatin1String("\\n");
        else if (b == '\\' || b == '"')
            out += QLatin1String(b == '\\' ? "\\\\" : "\\\"");
        else if (b < 0x20 || b >= 0x7F)
            out += QStringLiteral("\\%1").arg(b, 3, 8, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out + QLatin1Char('"');
}

QString escaped(const QString &text)
{
    return escaped(text.toUtf8()) + QLatin1String(" (UTF-8)");
}

const char *scopeName(SearchScope scope)
{
    switch (scope) {
    case SearchScope::ThisDocument:
        return "This document";
    case SearchScope::AllDocuments:
        return "All documents";
    case SearchScope::Selection:
        return "Selection";
    }
    return "?";
}

QString describe(const Case &c)
{
    QString out;
    for (int i = 0; i < c.documents.size(); ++i) {
        const Document &d = c.documents[i];
        out += QStringLiteral("  document %1 (%2): %3, selection %4 +%5\n")
                       .arg(i + 1)
                       .arg(d.encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252")
                       .arg(escaped(d.bytes))
                       .arg(d.selStart)
                       .arg(d.selLength);
    }
    out += QStringLiteral("  starts in document %1, scope %2, match case %3, whole words %4\n")
                   .arg(c.start)
                   .arg(scopeName(c.scope))
                   .arg(c.matchCase)
                   .arg(c.wholeWords);
    if (c.findExact)
        out += QStringLiteral("  find: exact bytes %1 of document %2\n")
                       .arg(escaped(c.findBytes))
                       .arg(c.findSource);
    else
        out += QStringLiteral("  find: box text %1\n").arg(escaped(c.findBox));
    out += QStringLiteral("  replace with: box text %1\n").arg(escaped(c.replacement));
    out += QStringLiteral("  NextDoc before %1, Find clicked %2 times before All\n")
                   .arg(c.nextDoc)
                   .arg(c.findsBefore);
    return out;
}

// Puts the frame's documents and Find window in the state of the case: the window as
// ShowForm leaves it on opening, the boxes and options set, the scope chosen with its
// click handler, then Find clicked as often as the case says.
void setUp(Bench &bench, const Case &c)
{
    for (int i = 1; i <= c.documents.size(); ++i) {
        const Document &d = c.documents[i - 1];
        TextEditor &editor = bench.editor(i);
        editor.SetEncoding(d.encoding);
        editor.SetText(d.bytes);
        editor.EmptyUndoBuffer();
        editor.SetSelStart(d.selStart);
        editor.SetSelLength(d.selLength);
    }
    frmChild *active = bench.t->document(c.start);
    if (bench.t->frame().ActiveDocument() != active)
        bench.t->frame().mdiArea()->setActiveSubWindow(active);
    frmFind &find = *bench.find;
    SearchState &state = find.engine.state;
    TextEditor &text = *active->Text1;
    state = SearchState();
    state.Txt1 = &text;
    state.TopDoc = &text;
    state.StartPos = text.SelStart() + 1;
    state.Till = text.Length();
    state.DocWindowState = windowStateCode(*active);
    state.NextDoc = c.nextDoc;
    find.optAllDocs->setEnabled(c.documents.size() >= 2);
    find.optSel->setEnabled(text.SelLength() > 0);
    find.setFindText(c.findExact ? SearchText::fromDocument(c.findBytes, bench.editor(c.findSource))
                                 : SearchText(c.findBox));
    find.txtReplace->setPlainText(c.replacement);
    find.chkCase->setChecked(c.matchCase);
    find.chkWhole->setChecked(c.wholeWords);
    switch (c.scope) {
    case SearchScope::ThisDocument:
        find.optThisDoc->setChecked(true);
        find.optThisDoc_Click();
        break;
    case SearchScope::AllDocuments:
        find.optAllDocs->setChecked(true);
        find.optAllDocs_Click();
        break;
    case SearchScope::Selection:
        find.optSel->setChecked(true);
        find.optSel_Click();
        break;
    }
    for (int i = 0; i < c.findsBefore; ++i)
        find.cmdFind_Click();
    bench.prompts->records.clear();
}

// ---- what is compared -----------------------------------------------------------------

struct Snapshot
{
    QList<QByteArray> texts;
    QList<qsizetype> selStarts;
    QList<qsizetype> selLengths;
    QList<int> windowStates;
    QString message;
    qsizetype Till = 0;
    qsizetype StartPos = 0;
    int Wrapped = 0;
    int Txt1 = 0;
    int TopDoc = 0;
    int NextDoc = 0;
    int FirstDoc = 0;
    bool SelPending = false;
    int active = 0;
    QString scope;
    bool selectionOffered = false;
};

Snapshot snapshot(Bench &bench, const QString &message)
{
    Snapshot s;
    for (int i = 1; i <= bench.documents(); ++i) {
        TextEditor &editor = bench.editor(i);
        s.texts << editor.Text();
        s.selStarts << editor.SelStart();
        s.selLengths << editor.SelLength();
        s.windowStates << windowStateCode(*bench.t->document(i));
    }
    const SearchEngine &engine = bench.find->engine;
    s.message = message;
    s.Till = engine.state.Till;
    s.StartPos = engine.state.StartPos;
    s.Wrapped = engine.state.Wrapped;
    s.Txt1 = engine.IndexOf(engine.state.Txt1);
    s.TopDoc = engine.IndexOf(engine.state.TopDoc);
    s.NextDoc = engine.state.NextDoc;
    s.FirstDoc = engine.state.FirstDoc;
    s.SelPending = engine.state.SelPending;
    s.active = engine.IndexOf(
            bench.t->frame().ActiveDocument() ? bench.t->frame().ActiveDocument()->Text1 : nullptr);
    s.scope = scopeName(bench.find->query().scope);
    s.selectionOffered = bench.find->optSel->isEnabled();
    return s;
}

// The fields that differ, each with the step-by-step value first.
QString differences(const Snapshot &expected, const Snapshot &actual)
{
    QString out;
    const auto field = [&](const char *name, const auto &a, const auto &b) {
        if (a != b)
            out += QStringLiteral("    %1: step by step %2, Replace all %3\n")
                           .arg(QLatin1String(name),
                                QVariant::fromValue(a).toString(),
                                QVariant::fromValue(b).toString());
    };
    for (int i = 0; i < expected.texts.size(); ++i) {
        if (expected.texts[i] != actual.texts[i])
            out += QStringLiteral("    text of document %1: step by step %2, Replace all %3\n")
                           .arg(i + 1)
                           .arg(escaped(expected.texts[i]), escaped(actual.texts[i]));
        const QByteArray doc = "document " + QByteArray::number(i + 1);
        field((doc + " SelStart").constData(), expected.selStarts[i], actual.selStarts[i]);
        field((doc + " SelLength").constData(), expected.selLengths[i], actual.selLengths[i]);
        field((doc + " window state").constData(),
              expected.windowStates[i],
              actual.windowStates[i]);
    }
    field("message", expected.message, actual.message);
    field("Till", expected.Till, actual.Till);
    field("StartPos", expected.StartPos, actual.StartPos);
    field("Wrapped", expected.Wrapped, actual.Wrapped);
    field("Txt1", expected.Txt1, actual.Txt1);
    field("TopDoc", expected.TopDoc, actual.TopDoc);
    field("NextDoc", expected.NextDoc, actual.NextDoc);
    field("FirstDoc", expected.FirstDoc, actual.FirstDoc);
    field("SelPending", expected.SelPending, actual.SelPending);
    field("active document", expected.active, actual.active);
    field("scope", expected.scope, actual.scope);
    field("Selection offered", expected.selectionOffered, actual.selectionOffered);
    return out;
}

// ---- the two ways ---------------------------------------------------------------------

struct Outcome
{
    Snapshot atMessage; // right after the loop, when the count shows
    Snapshot after;     // when the click is done
};

// Replace all as the literal loop: the All button's preparation and closing steps
// around "replace the current hit (by the replacement in the document's encoding, the
// count moving Till, and StartPos in the wrapped part, by the real change in length),
// then search the next", repeated until the region is finished. With `stopAfter` the
// loop ends after that many replacements and the search that follows the last one, as
// a run does that the user stops.
Outcome stepByStep(Bench &bench, qint64 stopAfter = -1)
{
    frmFind &find = *bench.find;
    SearchEngine &engine = find.engine;
    SearchState &state = engine.state;
    const SearchQuery query = find.query();
    const SearchText replacement = find.replaceText();
    state.StartPos = state.Txt1->SelStart() + 1;
    state.Wrapped = 0;
    if (!engine.SelectionIsFindText(query) || state.SelPending) {
        state.Txt1->SetSelLength(0);
        state.SelPending = false;
    }
    if (!find.optSel->isChecked())
        find.optSel->setEnabled(false);
    qint64 count = 0;
    do {
        TextEditor &text = *state.Txt1;
        if (text.SelLength() > 0) {
            const qsizetype length = text.SelLength();
            const QByteArray bytes = replacement.bytesFor(text).value_or(QByteArray());
            text.SetSelText(bytes);
            const qsizetype change = bytes.size() - length;
            state.Till += change;
            if (state.Wrapped == 1)
                state.StartPos += change;
            ++count;
        }
        engine.SearchNext(query);
    } while (state.StartPos != 0 && count != stopAfter);
    Outcome outcome;
    outcome.atMessage
            = snapshot(bench, QString::number(count) + QStringLiteral(" replacements made"));
    state.Txt1 = state.TopDoc;
    if (find.optAllDocs->isChecked()) {
        find.optAllDocs_Click();
    } else if (find.optSel->isChecked()) {
        find.optThisDoc->setChecked(true);
        find.optThisDoc_Click();
        find.optSel->setEnabled(false);
    }
    outcome.after = snapshot(bench, outcome.atMessage.message);
    return outcome;
}

// Replace all as the user runs it: a click on All.
Outcome clickAll(Bench &bench)
{
    Outcome outcome;
    bool shown = false;
    bench.prompts->onMessage = [&](const QString &message) {
        outcome.atMessage = snapshot(bench, message);
        shown = true;
    };
    bench.find->cmdAll_Click();
    bench.prompts->onMessage = nullptr;
    outcome.after = snapshot(bench, shown ? outcome.atMessage.message : QString());
    return outcome;
}

// What became of the Find window around a click on All.
struct Opening
{
    bool modal = false;        // it was open modal when All was clicked
    bool openAfterRun = false; // and still open when the run had ended
};

// Replace all as the user runs it in the open window: the Find window shown modal in
// replace mode (ShowForm), then a click on All. `eachPass` is called with the number of
// each event pass of the run, which lets events through at every reading of its clock.
// The window is closed after the run if it is still open.
Opening clickAllWhileOpen(Bench &bench, const std::function<void(int pass)> &eachPass)
{
    frmFind &find = *bench.find;
    bench.t->frame().busy().SetEventInterval(std::chrono::milliseconds(0));
    int passes = 0;
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, &pass, [&] { eachPass(++passes); });
    Opening opening;
    QTimer::singleShot(0, &find, [&] {
        opening.modal = QApplication::activeModalWidget() == &find && find.isVisible();
        if (opening.modal) {
            pass.start();
            QTest::mouseClick(find.cmdAll, Qt::LeftButton);
            pass.stop();
            opening.openAfterRun = find.isVisible();
        }
        if (find.isVisible())
            find.reject();
    });
    find.ShowForm(true);
    return opening;
}

// ---- random cases ---------------------------------------------------------------------

class CaseMaker
{
public:
    explicit CaseMaker(quint32 seed)
        : m_random(seed)
    {}

    Case make()
    {
        Case c;
        const int documents = 1 + bounded(4);
        for (int i = 0; i < documents; ++i)
            c.documents << document();
        c.start = 1 + bounded(documents);
        const Document &start = c.documents[c.start - 1];
        makeFind(c);
        makeReplacement(c);
        c.matchCase = bounded(2);
        c.wholeWords = bounded(3) == 0;
        // The scopes the window offers: All documents with two documents or more,
        // Selection while there is a selection.
        const int scope = bounded(3);
        if (scope == 1 && documents >= 2)
            c.scope = SearchScope::AllDocuments;
        else if (scope == 2 && start.selLength > 0)
            c.scope = SearchScope::Selection;
        c.nextDoc = bounded(3) == 0 ? -1 : 0;
        c.findsBefore = bounded(4) == 0 ? 1 + bounded(2) : 0;
        return c;
    }

private:
    int bounded(int n) { return int(m_random.bounded(n)); }
    template<typename T, std::size_t N>
    const T &any(const T (&items)[N])
    {
        return items[bounded(int(N))];
    }

    Document document()
    {
        static const char *const ascii[]
                = {"a", "b", "A", "B", "ab", "AB", "Ab", "abc", "s",  "S", "k",   "K",
                   "i", "I", "x", " ", " ",  ".",  "-",  "1",   "42", "_", "a_b", "word"};
        static const char *const lineBreaks[] = {"\r\n", "\r\n", "\n", "\r"};
        // é É ß ſ K(Kelvin) İ ı ÿ Ÿ, Thai with its marks, a lone combining mark.
        static const char *const utf8[] = {"\xC3\xA9",
                                           "\xC3\x89",
                                           "\xC3\x9F",
                                           "\xC5\xBF",
                                           "\xE2\x84\xAA",
                                           "\xC4\xB0",
                                           "\xC4\xB1",
                                           "\xC3\xBF",
                                           "\xC5\xB8",
                                           "\xE0\xB8\x81",
                                           "\xE0\xB8\x81\xE0\xB8\xB1",
                                           "\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88",
                                           "\xCC\x81"};
        // Bytes that are no characters in UTF-8: a stray continuation byte, a cut-off
        // sequence, an overlong form, a surrogate.
        static const char *const invalid[]
                = {"\x80", "\xC3", "\xFF", "\xE2\x84", "\xC0\xAF", "\xED\xA0\x80"};
        // é É ß Š š ÿ Ÿ in Windows-1252.
        static const char *const cp1252[]
                = {"\xE9", "\xC9", "\xDF", "\x8A", "\x9A", "\xFF", "\x9F"};

        Document d;
        d.encoding = bounded(3) == 0 ? TextEncoding::Windows1252 : TextEncoding::Utf8;
        const int target = bounded(61);
        while (d.bytes.size() < target) {
            const int kind = bounded(10);
            if (kind < 5)
                d.bytes += any(ascii);
            else if (kind < 7)
                d.bytes += any(lineBreaks);
            else if (d.encoding == TextEncoding::Windows1252)
                d.bytes += kind == 9 ? QByteArray(1, char(0x80 + bounded(0x80)))
                                     : QByteArray(any(cp1252));
            else
                d.bytes += kind == 9 ? any(invalid) : any(utf8);
        }
        d.bytes.truncate(target);
        d.selStart = bounded(int(d.bytes.size()) + 1);
        d.selLength = bounded(2) ? 0 : bounded(int(d.bytes.size() - d.selStart) + 1);
        return d;
    }

    QString flipCase(QString text)
    {
        switch (bounded(8)) {
        case 0:
            return text.toUpper();
        case 1:
            return text.toLower();
        case 2:
            for (QChar &ch : text) {
                if (ch.unicode() < 0x80 && bounded(2))
                    ch = ch.isUpper() ? ch.toLower() : ch.toUpper();
            }
            return text;
        default:
            return text;
        }
    }

    // One to three characters of a document; sometimes a byte run that may cut one.
    QByteArray piece(const Document &d)
    {
        if (bounded(3) == 0)
            return d.bytes.mid(bounded(int(d.bytes.size())), 1 + bounded(3));
        QList<qsizetype> starts; // where a character, or a byte that is none, begins
        for (qsizetype at = 0; at < d.bytes.size();) {
            starts << at;
            char32_t ch = 0;
            const int length = d.encoding == TextEncoding::Utf8 ? Encoding::decodeUtf8(
                                       reinterpret_cast<const uchar *>(d.bytes.data()) + at,
                                       d.bytes.size() - at,
                                       &ch)
                                                                : 1;
            at += std::max(length, 1);
        }
        starts << d.bytes.size();
        const int first = bounded(int(starts.size()) - 1);
        const int last = std::min(int(starts.size()) - 1, first + 1 + bounded(3));
        return d.bytes.mid(starts[first], starts[last] - starts[first]);
    }

    void makeFind(Case &c)
    {
        // Mostly a piece of a document, the starting one above all, so that there are
        // hits.
        const int source = bounded(3) ? c.start : 1 + bounded(int(c.documents.size()));
        const Document &from = c.documents[source - 1];
        if (bounded(2)) {
            // Exact bytes, as taken from a selection: a lone CR or LF, a line break cut
            // in two, a character cut in two, bytes that are no characters.
            static const char *const bytes[]
                    = {"\n", "\na", "\nA", "a\r", "\r", "\r\n", "\x80", "\xC3", "a\xFF", "\xE9"};
            c.findExact = true;
            c.findSource = source;
            c.findBytes = any(bytes);
            if (!from.bytes.isEmpty() && bounded(5) != 0)
                c.findBytes = piece(from);
            if (bounded(3) == 0) {
                for (char &ch : c.findBytes) {
                    if (QChar::isLetter(uchar(ch)) && uchar(ch) < 0x80 && bounded(2))
                        ch = char(QChar::isUpper(uchar(ch)) ? ch | 0x20 : ch & ~0x20);
                }
            }
            return;
        }
        static const char16_t *const box[]
                = {u"a",      u"b",      u"A",      u"ab",     u"aB",     u"abc",
                   u"s",      u"ss",     u"SS",     u"\u00DF", u"\u017F", u"k",
                   u"K",      u"\u212A", u"i",      u"I",      u"\u0130", u"\u0131",
                   u"\u00E9", u"\u00C9", u"\u00FF", u"\u0178", u"\u0E01", u"\u0E01\u0E31",
                   u"\u0E31", u"\n",     u"\na",    u"a\n",    u" ",      u".",
                   u" a",     u"_",      u"1",      u"x"};
        // Typed text: a few characters of the document, or characters of the list.
        QString text = QString::fromUtf16(any(box));
        if (bounded(5) != 0) {
            const QString decoded = Encoding::decode(from.bytes, from.encoding);
            if (!decoded.isEmpty()) {
                const int at = bounded(int(decoded.size()));
                text = decoded.mid(at, 1 + bounded(3));
            }
        }
        if (bounded(8) == 0)
            text += QString::fromUtf16(any(box));
        c.findBox = flipCase(text);
        if (c.findBox.isEmpty())
            c.findBox = QStringLiteral("a");
    }

    void makeReplacement(Case &c)
    {
        const QString findText
                = c.findExact
                          ? Encoding::decode(c.findBytes, c.documents[c.findSource - 1].encoding)
                          : c.findBox;
        static const char16_t *const pieces[] = {
                u"r", u"RR", u"\n", u" ", u"\u00E9", u"\u00DF", u"\u0E01\u0E31", u"\u212A", u"xyz"};
        QString text;
        switch (bounded(7)) {
        case 0:
            break; // empty: every hit is deleted
        case 1:
            text = findText;
            break;
        case 2:
            text = QLatin1Char('x') + findText; // holds the find text
            break;
        case 3:
            text = findText + findText;
            break;
        case 4:
            text = QStringLiteral("z"); // shorter, mostly
            break;
        default:
            for (int i = 1 + bounded(3); i > 0; --i)
                text += QString::fromUtf16(any(pieces));
            break;
        }
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // The run refuses a replacement that a Windows-1252 document cannot hold; the
        // random cases are about runs that happen.
        for (const Document &d : std::as_const(c.documents)) {
            bool ok = true;
            Encoding::encode(text, d.encoding, &ok);
            if (!ok) {
                text = QStringLiteral("r\u00E9");
                break;
            }
        }
        c.replacement = text;
    }

    QRandomGenerator m_random;
};

constexpr quint32 kBaseSeed = 20240611;
constexpr int kCases = 3000;

} // namespace

void tst_replaceall::agreesWithStepByStepOnRandomCases()
{
    // One frame runs the loop step by step, another the All button, from the same
    // documents, selections and Find window. QUILLIX_SEED=<seed> replays one case, and
    // QUILLIX_CASES=<count> with it runs that many from there.
    std::vector<std::unique_ptr<Bench>> stepFrames;
    std::vector<std::unique_ptr<Bench>> clickFrames;
    for (int documents = 1; documents <= 4; ++documents) {
        stepFrames.push_back(std::make_unique<Bench>(documents));
        clickFrames.push_back(std::make_unique<Bench>(documents));
    }
    quint32 first = kBaseSeed;
    int cases = kCases;
    if (qEnvironmentVariableIsSet("QUILLIX_SEED")) {
        first = quint32(qEnvironmentVariableIntValue("QUILLIX_SEED"));
        cases = std::max(1, qEnvironmentVariableIntValue("QUILLIX_CASES"));
    }
    int withReplacements = 0;
    for (int i = 0; i < cases; ++i) {
        const quint32 seed = first + quint32(i);
        const Case c = CaseMaker(seed).make();
        Bench &step = *stepFrames[c.documents.size() - 1];
        Bench &click = *clickFrames[c.documents.size() - 1];
        setUp(step, c);
        setUp(click, c);
        const Outcome expected = stepByStep(step);
        const Outcome actual = clickAll(click);
        const QString atMessage = differences(expected.atMessage, actual.atMessage);
        const QString after = differences(expected.after, actual.after);
        if (!atMessage.isEmpty() || !after.isEmpty()) {
            const QString report = QStringLiteral("seed %1 (QUILLIX_SEED=%1 replays it):\n%2"
                                                  "  when the count shows:\n%3"
                                                  "  after the click:\n%4")
                                           .arg(seed)
                                           .arg(describe(c), atMessage, after);
            QFAIL(qPrintable(report));
        }
        if (!expected.atMessage.message.startsWith(QLatin1String("0 ")))
            ++withReplacements;
    }
    // The cases are worth their time only when many of them replace something (others
    // find nothing: the letter case differs and must match, a word is cut, ...).
    QVERIFY2(cases < 100 || withReplacements > cases * 2 / 5,
             qPrintable(QString::number(withReplacements)));
}

void tst_replaceall::agreesOnFixedCases_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("find");         // typed, or
    QTest::addColumn<QByteArray>("findBytes"); // the exact bytes of a selection
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<SearchScope>("scope");
    QTest::addColumn<QString>("message");

    // Deleting a CR LF brings a CR next to the LF of the next hit, which is then
    // selected (and replaced) together with that CR; the text after it stays.
    QTest::newRow("a lone LF joins a CR left by the last replacement")
            << QByteArray("x\r\r\n\na") << 0 << 0 << QString() << QByteArray("\n") << QString()
            << SearchScope::ThisDocument << "2 replacements made";
    QTest::newRow("the same in the wrapped part")
            << QByteArray("x\r\r\n\nab") << 6 << 0 << QString() << QByteArray("\n") << QString()
            << SearchScope::ThisDocument << "2 replacements made";
    // More replacements than 16 bits count, most of them in the wrapped part.
    QTest::newRow("40000 hits, caret near the end")
            << QByteArray("ab\r\n").repeated(40'000) << 4 * 39'000 << 0 << "ab" << QByteArray()
            << "xyz" << SearchScope::ThisDocument << "40000 replacements made";
    const QString longer = QStringLiteral("ab") + QString(40'000, QLatin1Char('q'));
    // Each replacement in the wrapped part moves the start point by more than 32767.
    QTest::newRow("replacement longer by 40000, wrapped part")
            << QByteArray("ab x ab y ab z ab") << 10 << 0 << "ab" << QByteArray() << longer
            << SearchScope::ThisDocument << "4 replacements made";
    const QByteArray ys(40'000, 'y');
    QTest::newRow("find text longer by 40000, wrapped part")
            << QByteArray("a" + ys + "b" + ys + "c" + ys) << 40'003 + 40'000 << 0
            << QString::fromLatin1(ys) << QByteArray() << QString() << SearchScope::ThisDocument
            << "3 replacements made";
    // The end of the region follows each replacement.
    QTest::newRow("replacement longer by 40000, selection")
            << QByteArray("ab ab ab ab ab") << 3 << 8 << "ab" << QByteArray() << longer
            << SearchScope::Selection << "3 replacements made";
    QTest::newRow("longer by 40000, all documents")
            << QByteArray("ab x ab") << 4 << 0 << "ab" << QByteArray() << longer
            << SearchScope::AllDocuments << "6 replacements made";
}

void tst_replaceall::agreesOnFixedCases()
{
    QFETCH(QByteArray, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, find);
    QFETCH(QByteArray, findBytes);
    QFETCH(QString, replacement);
    QFETCH(SearchScope, scope);
    QFETCH(QString, message);

    Case c;
    const int documents = scope == SearchScope::AllDocuments ? 3 : 1;
    for (int i = 0; i < documents; ++i)
        c.documents << Document{text, TextEncoding::Utf8, selStart, selLength};
    c.start = documents == 3 ? 2 : 1;
    c.findBox = find;
    c.findExact = !findBytes.isEmpty();
    c.findBytes = findBytes;
    c.replacement = replacement;
    c.scope = scope;
    Bench step(documents);
    Bench click(documents);
    setUp(step, c);
    setUp(click, c);
    const Outcome expected = stepByStep(step);
    const Outcome actual = clickAll(click);
    QCOMPARE(expected.atMessage.message, message);
    const QString atMessage = differences(expected.atMessage, actual.atMessage);
    QVERIFY2(atMessage.isEmpty(), qPrintable(atMessage.left(2000)));
    const QString after = differences(expected.after, actual.after);
    QVERIFY2(after.isEmpty(), qPrintable(after.left(2000)));
}

void tst_replaceall::refusesWhatADocumentCannotHold_data()
{
    QTest::addColumn<SearchScope>("scope");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QByteArray>("after"); // the Windows-1252 document; empty: refused

    QTest::newRow("dotless i, this document")
            << SearchScope::ThisDocument << QStringLiteral("\u0131") << QByteArray();
    // Refused although the document the run starts in could hold it.
    QTest::newRow("Thai, all documents from a UTF-8 one")
            << SearchScope::AllDocuments << QStringLiteral("\u0E01") << QByteArray();
    QTest::newRow("e acute and euro sign fit")
            << SearchScope::ThisDocument << QStringLiteral("\u00E9\u20AC")
            << QByteArray("x\xE9\x80 \xE9\x80 \xE9\x80");
}

void tst_replaceall::refusesWhatADocumentCannotHold()
{
    QFETCH(SearchScope, scope);
    QFETCH(QString, replacement);
    QFETCH(QByteArray, after);

    Case c;
    c.documents << Document{"xab ab ab", TextEncoding::Windows1252, 1, 2}
                << Document{"ab", TextEncoding::Utf8, 0, 0};
    c.start = scope == SearchScope::AllDocuments ? 2 : 1;
    c.findBox = QStringLiteral("ab");
    c.replacement = replacement;
    c.scope = scope;
    Bench bench(2);
    setUp(bench, c);
    const Snapshot before = snapshot(bench, QString());
    bench.find->cmdAll_Click();

    QCOMPARE(bench.prompts->records.size(), 1);
    const ScriptedPrompts::Record message = bench.prompts->records.first();
    QCOMPARE(message.style, int(Prompts::Information));
    if (!after.isEmpty()) {
        QCOMPARE(message.prompt, QStringLiteral("3 replacements made"));
        QCOMPARE(bench.editor(1).Text(), after);
        return;
    }
    QVERIFY2(message.prompt.contains(QLatin1String("Windows-1252"))
                     && message.prompt.contains(QLatin1String("Nothing was replaced")),
             qPrintable(message.prompt));
    const QString changed = differences(before, snapshot(bench, QString()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    QVERIFY(!bench.editor(1).CanUndo());
    QVERIFY(!bench.editor(2).CanUndo());
}

void tst_replaceall::oneUndoStepPerDocument()
{
    // The middle document's new text is written in several pieces (it outgrows the
    // pending buffer, and the run goes back to its beginning), with events let through
    // between steps.
    const QList<QByteArray> texts
            = {"ab cd ab\r\nab", QByteArray("ab cd\r\n").repeated(250'000), "x AB\r\nab y"};
    const QList<qsizetype> carets = {3, 600'003, 10};
    Bench bench(3);
    for (int i = 1; i <= 3; ++i) {
        TextEditor &editor = bench.editor(i);
        editor.SetText(texts[i - 1]);
        editor.EmptyUndoBuffer();
        editor.SetSelStart(carets[i - 1]);
    }
    bench.t->frame().mdiArea()->setActiveSubWindow(bench.t->document(2));
    bench.t->frame().busy().SetEventInterval(std::chrono::milliseconds(0));
    frmFind &find = *bench.find;
    find.engine.state.Txt1 = find.engine.state.TopDoc = &bench.editor(2);
    find.setFindText(SearchText(QStringLiteral("ab")));
    find.txtReplace->setPlainText(QStringLiteral("wxyz"));
    find.optAllDocs->setChecked(true);
    find.optAllDocs_Click();
    find.cmdAll_Click();
    find.hide();
    QApplication::setActiveWindow(&bench.t->frame());

    QCOMPARE(bench.prompts->records.size(), 1);
    QCOMPARE(bench.prompts->records.first().prompt,
             QStringLiteral("%1 replacements made").arg(3 + 250'000 + 2));
    for (int i = 1; i <= 3; ++i) {
        TextEditor &editor = bench.editor(i);
        QByteArray replaced = texts[i - 1];
        replaced.replace("ab", "wxyz").replace("AB", "wxyz");
        QVERIFY2(editor.Text() == replaced, qPrintable(QString::number(i)));
        if (i == 1) {
            bench.t->frame().mdiArea()->setActiveSubWindow(bench.t->document(1));
            editor.setFocus();
            QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        } else {
            editor.Undo();
        }
        QVERIFY2(editor.Text() == texts[i - 1], qPrintable(QString::number(i)));
        QVERIFY(!editor.CanUndo());
    }
}

void tst_replaceall::closingTheWindowStopsTheRun_data()
{
    QTest::addColumn<bool>("escape"); // else a click on Cancel
    QTest::newRow("Esc") << true;
    QTest::newRow("Cancel") << false;
}

void tst_replaceall::closingTheWindowStopsTheRun()
{
    QFETCH(bool, escape);

    constexpr int kLines = 200'000;
    const QByteArray line("word abc\r\n");
    const QByteArray replacedLine("word XYZW\r\n");
    const QByteArray bytes = line.repeated(kLines);
    const Case c = oneDocument(bytes, QStringLiteral("abc"), QStringLiteral("XYZW"));
    Bench bench(1, Bench::OpenedByTest);
    setUp(bench, c);
    frmFind &find = *bench.find;
    TextEditor &editor = bench.editor(1);
    Snapshot atMessage;
    bench.prompts->onMessage
            = [&](const QString &message) { atMessage = snapshot(bench, message); };
    // Events are let through at every reading of the clock, which the run reads at least
    // every few thousand steps: the stop, at the tenth time, comes after some hundreds
    // of replacements and well before the end. A key typed into the document before it
    // must not reach the document.
    bool stopped = false;
    const Opening opening = clickAllWhileOpen(bench, [&](int pass) {
        if (pass == 5)
            QTest::keyClick(&editor, Qt::Key_X);
        if (pass != 10)
            return;
        stopped = true;
        if (escape) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == &find ? focus : &find, Qt::Key_Escape);
        } else {
            QTest::mouseClick(find.cmdCancel, Qt::LeftButton);
        }
    });
    bench.prompts->onMessage = nullptr;

    QVERIFY(opening.modal);
    QVERIFY(!find.isVisible());
    QVERIFY(!bench.t->frame().busy().IsBusy());
    QCOMPARE(bench.prompts->records.size(), 1);
    const QString message = bench.prompts->records.first().prompt;
    QVERIFY2(message.endsWith(QLatin1String(" replacements made")), qPrintable(message));
    const qint64 count = message.section(QLatin1Char(' '), 0, 0).toLongLong();
    if (!stopped || count == kLines)
        QSKIP("the run finished before the window was closed");
    QVERIFY2(count > 0, qPrintable(message));
    // The first `count` hits replaced, the next one selected, the rest as they were.
    const QByteArray expected = replacedLine.repeated(count) + line.repeated(kLines - count);
    QCOMPARE(editor.Length(), expected.size());
    QVERIFY(editor.Text() == expected);
    QCOMPARE(editor.SelStart(), count * replacedLine.size() + 5);
    QCOMPARE(editor.SelLength(), 3);
    QCOMPARE(find.engine.state.StartPos, qsizetype(1));
    // And so the loop stopped after as many steps: the same text, selection and state.
    Bench step(1);
    setUp(step, c);
    const QString differs = differences(stepByStep(step, count).atMessage, atMessage);
    QVERIFY2(differs.isEmpty(), qPrintable(differs.left(2000)));

    editor.Undo(); // the replacements made are one step
    QVERIFY(editor.Text() == bytes);
    QVERIFY(!editor.CanUndo());
}

void tst_replaceall::pressesDuringARunStartNothing_data()
{
    QTest::addColumn<QString>("keys");   // pressed on the focus widget, or
    QTest::addColumn<QString>("keysTo"); // on this control
    QTest::addColumn<QString>("button"); // a button clicked with the mouse
    QTest::addColumn<bool>("twice");     // double-clicked

    QTest::newRow("Alt+A") << "Alt+A" << QString() << QString() << false;
    QTest::newRow("Alt+R") << "Alt+R" << QString() << QString() << false;
    QTest::newRow("Alt+F") << "Alt+F" << QString() << QString() << false;
    QTest::newRow("Alt+C") << "Alt+C" << QString() << QString() << false;
    QTest::newRow("Enter in the find box") << "Return"
                                           << "find box" << QString() << false;
    QTest::newRow("F3 in the document") << "F3"
                                        << "document" << QString() << false;
    QTest::newRow("Ctrl+H in the document") << "Ctrl+H"
                                            << "document" << QString() << false;
    QTest::newRow("click on All") << QString() << QString() << "All" << false;
    QTest::newRow("double-click on All") << QString() << QString() << "All" << true;
    QTest::newRow("click on Replace") << QString() << QString() << "Replace" << false;
    QTest::newRow("click on Find") << QString() << QString() << "Find" << false;
}

// While Replace all runs, the Find window takes only what stops it: a press of one of its
// buttons (a click, an access key, Enter) or a key in a document starts nothing, and the
// run ends with the text and the count of one whole run.
void tst_replaceall::pressesDuringARunStartNothing()
{
    QFETCH(QString, keys);
    QFETCH(QString, keysTo);
    QFETCH(QString, button);
    QFETCH(bool, twice);

    const QByteArray line("ab ab ab ab ab\r\n");
    constexpr int kLines = 40'000;
    Bench bench(1, Bench::OpenedByTest);
    setUp(bench, oneDocument(line.repeated(kLines), QStringLiteral("ab"), QStringLiteral("abab")));
    frmFind &find = *bench.find;
    TextEditor &editor = bench.editor(1);
    const QHash<QString, QPushButton *> buttons
            = {{"All", find.cmdAll}, {"Replace", find.cmdReplace}, {"Find", find.cmdFind}};

    int pressedAt = 0;
    const Opening opening = clickAllWhileOpen(bench, [&](int pass) {
        if (pass != 3)
            return;
        pressedAt = pass;
        if (!keys.isEmpty()) {
            QWidget *to = keysTo == QLatin1String("find box")   ? find.txtFind
                          : keysTo == QLatin1String("document") ? &editor
                                                                : QApplication::focusWidget();
            QTest::keySequence(to, QKeySequence(keys));
        } else {
            // Through the window system, as the user's mouse: a double-click is a click
            // and a second press and release.
            const QPoint at = buttons[button]->mapTo(&find, buttons[button]->rect().center());
            if (twice)
                QTest::mouseDClick(find.windowHandle(), Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(find.windowHandle(), Qt::LeftButton, {}, at);
        }
    });

    QVERIFY(opening.modal);
    QVERIFY(pressedAt > 0); // the press came during the run
    QVERIFY(opening.openAfterRun);
    QCOMPARE(bench.prompts->records.size(), 1);
    QCOMPARE(bench.prompts->records.first().prompt,
             QStringLiteral("%1 replacements made").arg(5 * kLines));
    QByteArray replaced = line;
    replaced.replace("ab", "abab");
    QVERIFY(editor.Text() == replaced.repeated(kLines));
    QVERIFY(!find.chkCase->isChecked());
    QVERIFY(!bench.t->frame().busy().IsBusy());
}

QTEST_MAIN(tst_replaceall)
#include "tst_replaceall.moc"
