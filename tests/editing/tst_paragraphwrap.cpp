/*
 * Tests the paragraph wrap command through a table of examples and several scenarios that press
 * Ctrl+6 in a document window, then check the text, caret, busy state, prompts and undo steps. Esc
 * is sent either by a timer that posts the key or by a helper that presses it at a chosen event
 * pass. A reference form, stepByStep, redoes the wrap with the editor's find, selection and
 * replace calls. agreesOnRandomTexts runs ParagraphWrap::WrapParagraph under a ScriptedPace that
 * records where Esc fell, replays that Esc into stepByStep through escapingAs, and requires both
 * forms to leave the same outcome.
 */
#include "documents/frmchild.h"
#include "editing/paragraph_wrap.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"
#include "support/edit_outcome.h"
#include "support/test_frame.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <functional>

// Edit > Paragraph Wrap (Ctrl+6): the examples through the key, Esc through busy mode, one
// undo step, and the one-pass wrap held against the step-by-step form it stands for.
class tst_ParagraphWrap : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void examples_data();
    void examples();
    void repeatedUseWalksTheText();
    void oneUndoStep();
    void escapeWhileFindingTheStart();
    void escapeWhileJoining();
    void agreesOnRandomTexts();

private:
    // Built in init and destroyed in cleanup, so each test function starts with its own frame and
    // no windows left over from the one before.
    std::unique_ptr<TestFrame> t;
};

namespace {

using Stage = ParagraphWrap::Pace::Stage;

// Sends the key to the document's editor control, so the command runs as a user starts it, through
// the window's shortcut.
void pressCtrl6(frmChild *window)
{
    QTest::keyClick(window->Text1, Qt::Key_6, Qt::ControlModifier);
}

// ---- the step-by-step form ----------------------------------------------------------
//
// The wrap as the command describes it, through the control's find, selection and
// replace operations. carryOn is asked once for each position looked at going back and
// once for each line break to be joined; false stops there.

// Find with an end bound: a match must end at or before it; an end before the start finds
// nothing.
qsizetype findUpTo(TextEditor &editor, const char *text, qsizetype from, qsizetype to)
{
    return to < from ? -1 : editor.Find(text, from, to);
}

// On entry t is where the tag starts and n the position just past its '>'; n is first turned into
// the tag's length. A line break is inserted before the tag unless the tag opens the text or
// follows a '\n', and one after it unless a line break follows directly; each insertion moves t on
// by two. On return t + n is just past the line break after the tag: "text <P>more\r\nline" with
// the tag at 5 becomes "text \r\n<P>\r\nmore\r\nline", and t + n = 12 lands on "more".
void isolateParagraphTag(TextEditor &editor, qsizetype &t, qsizetype &n)
{
    n = n - t;
    if (t != 0 && editor.CharAt(t - 1) != '\n') {
        editor.SetSelStart(t);
        editor.SetSelText("\r\n");
        t += 2;
    }
    // Selects the first line break from the tag onwards; its start x tells whether text follows
    // the tag on the same line.
    editor.Find("\n", t);
    const qsizetype x = editor.SelStart();
    if (t + n < x) {
        editor.SetSelStart(t + n);
        editor.SetSelText("\r\n");
        t += 2;
    }
    // With no insertion after the tag, the selection is still the found break, so its length
    // carries t + n past it.
    n += editor.SelLength();
}

// Reference wrap: it looks back from the selection start for the paragraph's start, bounds the
// paragraph forward by the first separator or paragraph tag, then joins each line break up to that
// bound with one space unless a <BR tag closes just before it. The caret is left past the
// separator. Paragraph tags met at either end are put on lines of their own first.
void stepByStep(TextEditor &editor, const std::function<bool(Stage)> &carryOn)
{
    // Kept so that an Esc while looking back can put the selection back as it was.
    const qsizetype selStart = editor.SelStart();
    const qsizetype selLength = editor.SelLength();
    qsizetype start = 0;
    // p starts at the selection start itself, so a tag or break beginning right at the caret
    // counts; walking off the front makes the text's start the paragraph start.
    for (qsizetype p = editor.SelStart();; --p) {
        if (p < 0) {
            start = 0;
            break;
        }
        if (!carryOn(Stage::FindingStart)) {
            editor.SetSelection(selStart, selStart + selLength); // as it was
            return;
        }
        // Upper-cased so that "<p" matches as "<P"; near the end of the text fewer than four bytes
        // may come back, hence the size check below.
        const QByteArray c = editor.TextRange(p, p + 4).toUpper();
        // A '\n' followed within three bytes by another one marks an empty line, or a line of one
        // or two characters, as a boundary: for "one\r\nx\r\ntwo" with the caret at 9, p = 4 reads
        // "\nx\r\n", the second '\n' sits at index 3, and start = 4 + 3 + 1 = 8, the "t" of "two".
        if (c.startsWith('\n') && c.indexOf('\n', 1) > 0) {
            start = p + c.indexOf('\n', 1) + 1;
            break;
        }
        // Only "<P" followed by a space or '>' is a paragraph tag, which leaves out "<PRE>".
        if (c.startsWith("<P") && c.size() > 2 && (c[2] == ' ' || c[2] == '>')) {
            // The tag counts only if the next '\n' lies more than one byte past its '>': "<P>\r\n"
            // bounds, while "<P>" before a bare '\n', or with no '\n' after it at all, is passed
            // over.
            const qsizetype g = editor.Find(">", p);
            // Without a ">" after it, "<P " is no paragraph tag.
            if (g != -1 && editor.Find("\n", p) > g + 1) {
                qsizetype tag = p;
                qsizetype after = g + 1;
                isolateParagraphTag(editor, tag, after);
                start = tag + after;
                break;
            }
        }
    }

    // With no separator and no tag ahead, the paragraph runs to the end of the text and separator
    // stays 0.
    qsizetype end = editor.Length();
    qsizetype separator = 0;
    // Each separator kind is searched from start, and the earliest match wins; end becomes the
    // match's start and separator its selected length, so the caret can later be put just past it.
    for (const char *s : {"\n\n", "\n\r\n", "\n\r\r\n"}) {
        const qsizetype d = editor.Find(s, start);
        if (d != -1 && d < end) {
            end = editor.SelStart();
            separator = editor.SelLength();
        }
    }

    // Only the first "<P" after start is checked: if it is followed by something other than '>' or
    // a space, as in "<PRE>", no later tag bounds the paragraph. Unlike the search going back,
    // here a tag directly before a bare '\n' does bound.
    const qsizetype d = editor.Find("<P", start);
    if (d != -1 && d < end && (editor.CharAt(d + 2) == '>' || editor.CharAt(d + 2) == ' ')) {
        const qsizetype g = editor.Find(">", d);
        if (g != -1 && editor.Find("\n", d) >= g + 1) {
            qsizetype tag = d;
            qsizetype after = g + 1;
            isolateParagraphTag(editor, tag, after);
            // end sits one byte before the tag's first position, so a line break ending right at
            // the tag is not joined; separator reaches from there to past the tag's line break, so
            // the caret ends on the next paragraph's text.
            end = d - 1;
            separator = tag + after - end;
        }
    }

    // a is where the next search begins; end is moved back with each join so that it keeps
    // pointing at the same byte.
    for (qsizetype a = start;;) {
        if (findUpTo(editor, "\n", a, end) == -1) {
            editor.SetSelStart(end + separator);
            break;
        }
        // Asked before each break, whether that break will be joined or kept; stopping here leaves
        // the found break selected.
        if (!carryOn(Stage::Joining))
            break;
        const qsizetype q = editor.SelStart();
        qsizetype m = editor.SelLength();
        qsizetype f = -1;
        // Finds the last "<BR" between a and the break.
        for (qsizetype from = a;;) {
            const qsizetype hit = findUpTo(editor, "<BR", from, q);
            if (hit == -1)
                break;
            f = hit;
            from = hit + 1;
        }
        // A break stays only if the first '>' after that "<BR" is the byte right before it, so
        // "<BR>" or "<BR/>" keeps its break while "<BR> " or "<BR>b<I>" does not.
        const bool stays = f != -1 && findUpTo(editor, ">", f, q) == q - 1;
        if (!stays) {
            editor.SetSelStart(q);
            editor.SetSelLength(m);
            // The whole selected break, however many bytes it has, becomes one space; for a
            // two-byte "\r\n" end moves back by one.
            editor.SetSelText("");
            editor.SetSelText(" ");
            end -= m - 1;
            m = 1;
        }
        // a moves past the space or the kept break, so the next search never finds the same break
        // again.
        a = q + m;
    }
}

// ---- running both forms -------------------------------------------------------------

// Where Esc came in a run of the one-pass form.
struct Escape
{
    // The order matters: agreesOnRandomTexts builds kinds from the numbers 0 to 3.
    enum Kind { Never, WhileFindingStart, BeforeJoining, AtJoin } kind = Never;
    int join = 0; // for AtJoin: the line break, from 1
};

// Busy mode for the one-pass form: events are due at random, and Esc comes once, at the
// escAt-th step of the stage asked for (for joining, the escAt-th line break).
class ScriptedPace : public ParagraphWrap::Pace
{
public:
    // Never maps to the joining stage but with escAt 0, which no step count reaches because counts
    // start at 1.
    ScriptedPace(QRandomGenerator &random, Escape::Kind escIn, int escAt)
        : m_random(random)
        , m_escStage(escIn == Escape::WhileFindingStart ? Stage::FindingStart
                     : escIn == Escape::BeforeJoining   ? Stage::Bounding
                                                        : Stage::Joining)
        , m_escAt(escIn == Escape::Never ? 0 : escAt)
    {}

    // Counts the calls for each stage. At the chosen call it returns true once and leaves the Esc
    // pending, so the Esc is only seen after the caller's ProcessEvents, like a key that arrives
    // while events are processed. Otherwise one call in three is due, drawn from the shared
    // generator, which varies where event passes fall.
    bool EventsDue(Stage stage) override
    {
        // m_steps holds one counter per stage, indexed by the stage's value.
        const int steps = ++m_steps[int(stage)];
        if (stage == Stage::Joining)
            m_joins = steps;
        const bool now = stage == m_escStage && steps == m_escAt;
        // Only the first Esc is scheduled; later matches are ignored.
        if (now && escape.kind == Escape::Never && !m_pending) {
            m_pending = true;
            m_pendingStage = stage;
            return true;
        }
        return m_random.bounded(3) == 0;
    }
    void ProcessEvents() override
    {
        if (!m_pending)
            return;
        m_pending = false;
        // Turns the pending stage into the kind of Esc; for joins it records how many join steps
        // had been counted, which escapingAs replays as the break to stop at.
        escape.kind = m_pendingStage == Stage::FindingStart ? Escape::WhileFindingStart
                      : m_pendingStage == Stage::Bounding   ? Escape::BeforeJoining
                                                            : Escape::AtJoin;
        escape.join = m_joins;
    }
    // Cancelling starts only once ProcessEvents has recorded an Esc.
    bool CancelRequested() const override { return escape.kind != Escape::Never; }

    // Read after the run to steer the reference form to the same stop.
    Escape escape;

private:
    QRandomGenerator &m_random;
    Stage m_escStage;
    int m_escAt;
    int m_steps[3] = {};
    int m_joins = 0;
    bool m_pending = false;
    Stage m_pendingStage = Stage::FindingStart;
};

// The step-by-step form's carryOn for the same Esc.
std::function<bool(Stage)> escapingAs(const Escape &escape)
{
    // Kept behind a shared pointer because std::function calls the lambda through a const call
    // operator; the counter must still grow with each join asked for, and copies of the function
    // share it.
    auto joins = std::make_shared<int>(0);
    return [escape, joins](Stage stage) {
        if (stage == Stage::FindingStart)
            return escape.kind != Escape::WhileFindingStart;
        ++*joins;
        // Every stage asked for other than the start search is a join. BeforeJoining refuses the
        // first join, so the tag isolation at both ends is done but nothing is joined; AtJoin
        // refuses the join-th, so join - 1 breaks are handled first.
        return !(escape.kind == Escape::BeforeJoining
                 || (escape.kind == Escape::AtJoin && *joins == escape.join));
    };
}

using Outcome = EditOutcome;

// Sets up a control the same way for both forms; emptying the undo buffer after loading leaves
// only what the wrap did, and the selection is set after the text it refers to.
void prepare(TextEditor &editor,
             TextEncoding encoding,
             const QByteArray &bytes,
             qsizetype selStart,
             qsizetype selLength)
{
    editor.SetEncoding(encoding);
    editor.SetText(bytes);
    editor.EmptyUndoBuffer();
    editor.SetSelStart(selStart);
    editor.SetSelLength(selLength);
}

// 1 << 18 = 262,144 bytes, the largest read size tried in agreesOnRandomTexts.
constexpr qsizetype kProductRead = qsizetype(1) << 18;

} // namespace

void tst_ParagraphWrap::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_ParagraphWrap::cleanup()
{
    t.reset();
}

void tst_ParagraphWrap::examples_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("caretAfter");

    QTest::newRow("empty document") << QByteArray() << 0 << QByteArray() << 0;
    // The caret ends past the "\r\n\r\n" separator: the 7 bytes of "one two" plus 4 give 11.
    QTest::newRow("CR LF lines: the caret goes to the next paragraph")
            << QByteArray("one\r\ntwo\r\n\r\nthree") << 1 << QByteArray("one two\r\n\r\nthree")
            << 11;
    QTest::newRow("bare LF lines")
            << QByteArray("one\ntwo\n\nthree") << 1 << QByteArray("one two\n\nthree") << 9;
    // The paragraph runs to the end of the text, so the caret ends at the new length, 7.
    QTest::newRow("caret at the end of the text")
            << QByteArray("one\r\ntwo") << 8 << QByteArray("one two") << 7;
    QTest::newRow("<BR> keeps its break") << QByteArray("one<BR>\r\ntwo\r\nthree") << 0
                                          << QByteArray("one<BR>\r\ntwo three") << 18;
    QTest::newRow("<br> in lower case keeps its break")
            << QByteArray("one<br>\ntwo\nthree") << 0 << QByteArray("one<br>\ntwo three") << 17;
    QTest::newRow("<BR/> keeps its break")
            << QByteArray("one<BR/>\r\ntwo") << 0 << QByteArray("one<BR/>\r\ntwo") << 13;
    QTest::newRow("<BR> and a space before the break is joined")
            << QByteArray("one<BR> \r\ntwo") << 0 << QByteArray("one<BR>  two") << 12;
    QTest::newRow("a tag after the <BR> on its line: joined")
            << QByteArray("a<BR>b<I>\r\nc") << 0 << QByteArray("a<BR>b<I> c") << 11;
    // The tag already opens the text, so only a break after it is inserted; going back from the
    // caret at 6 finds the tag at 0.
    QTest::newRow("paragraph tag before, caret below")
            << QByteArray("<P>a\r\nb") << 6 << QByteArray("<P>\r\na b") << 8;
    QTest::newRow("paragraph tag inside a line") << QByteArray("text <P>more\r\nline") << 9
                                                 << QByteArray("text \r\n<P>\r\nmore line") << 21;
    QTest::newRow("going back, a line of one character bounds")
            << QByteArray("one\r\nx\r\ntwo\r\nthree") << 9 << QByteArray("one\r\nx\r\ntwo three")
            << 17;
    QTest::newRow("going forward, a line of one character is joined")
            << QByteArray("one\r\nx\r\ntwo\r\nthree") << 1 << QByteArray("one x two three") << 15;
    QTest::newRow("going back, two characters between bare LFs bound")
            << QByteArray("one\nxy\ntwo\nthree") << 8 << QByteArray("one\nxy\ntwo three") << 16;
    QTest::newRow("empty line before a tag and text: the tag alone, nothing joined")
            << QByteArray("a\r\n\r\n<P>b\r\nc") << 3 << QByteArray("a\r\n\r\n<P>\r\nb\r\nc") << 10;
    QTest::newRow("tag before a bare LF: no start going back, the end going forward")
            << QByteArray("xxx\nyyy\n<P>\nbbb\nccc") << 13 << QByteArray("xxx yyy\n<P>\nbbb\nccc")
            << 12;
    QTest::newRow("tag before CR LF is the start going back")
            << QByteArray("xxx\r\nyyy\r\n<P>\r\nbbb") << 17
            << QByteArray("xxx\r\nyyy\r\n<P>\r\nbbb") << 18;
    // The "<P " at 5 has its '>' only after a line break, so it neither starts nor ends the
    // paragraph, and all three lines are joined.
    QTest::newRow("tag spanning a line break is no boundary")
            << QByteArray("one\r\n<P \r\nclass=x>two\r\nthree") << 27
            << QByteArray("one <P  class=x>two three") << 25;
    QTest::newRow("<P with no > anywhere is no tag, going back")
            << QByteArray("one\r\ntwo <P x\r\nthree") << 20 << QByteArray("one two <P x three")
            << 18;
    QTest::newRow("<P with no > anywhere is no tag, going forward")
            << QByteArray("one\r\ntwo <P x\r\nthree") << 0 << QByteArray("one two <P x three")
            << 18;
    QTest::newRow("only the first <P after the start counts")
            << QByteArray("a\r\n<PRE>b\r\n<P>c\r\nd") << 0 << QByteArray("a <PRE>b <P>c d") << 15;
    QTest::newRow("separator LF CR CR LF") << QByteArray("one\r\ntwo\n\r\r\nthree") << 0
                                           << QByteArray("one two\n\r\r\nthree") << 11;
    // Bytes that are not valid characters are kept as they are around the join.
    QTest::newRow("bytes that are no characters stay")
            << QByteArray("caf\xE9\r\n\x80\xC3 x\r\n\r\ny") << 0
            << QByteArray("caf\xE9 \x80\xC3 x\r\n\r\ny") << 13;
}

void tst_ParagraphWrap::examples()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, caret);
    QFETCH(QByteArray, after);
    QFETCH(int, caretAfter);

    frmChild *window = t->insertedDocument(bytes, caret, 0);
    // Guards the setup: the document must hold exactly these bytes before the key is pressed.
    QVERIFY(window->Text1->Text() == bytes);
    pressCtrl6(window);
    QCOMPARE(window->Text1->Text(), after);
    QCOMPARE(window->Text1->SelStart(), caretAfter);
    QCOMPARE(window->Text1->SelLength(), 0);
    // Busy mode must have ended, and no message box may have been shown.
    QVERIFY(!t->frame().busy().IsBusy());
    QVERIFY(t->prompts->records.isEmpty());
}

void tst_ParagraphWrap::repeatedUseWalksTheText()
{
    const QByteArray bytes("one\r\ntwo\r\n\r\nthree\r\nfour\r\n\r\nfive");
    const QByteArray once("one two\r\n\r\nthree\r\nfour\r\n\r\nfive");
    const QByteArray twice("one two\r\n\r\nthree four\r\n\r\nfive");
    frmChild *window = t->insertedDocument(bytes, 0, 0);
    TextEditor *editor = window->Text1;
    pressCtrl6(window);
    QCOMPARE(editor->Text(), once);
    // 11 is the start of "three", the next paragraph, so the next Ctrl+6 wraps that one.
    QCOMPARE(editor->SelStart(), 11);
    pressCtrl6(window);
    QCOMPARE(editor->Text(), twice);
    // 25 is past the second separator, on "five".
    QCOMPARE(editor->SelStart(), 25);
    pressCtrl6(window); // the last paragraph has one line: nothing to join
    QCOMPARE(editor->Text(), twice);
    // With nothing to join, the caret only moves to the end of the text.
    QCOMPARE(editor->SelStart(), editor->Length());

    // Each use that changed the text is one step; the last one left none.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->Text(), once);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->Text(), bytes);
}

void tst_ParagraphWrap::oneUndoStep()
{
    // Tags isolated at both ends and joins enough for several edits.
    constexpr int kLines = 200'000;
    const QByteArray line("line of text");
    // Going back from the caret finds the "<P>" after "intro ", which needs breaks on both sides;
    // going forward finds the last "<P>", which needs one only after it; the 199,999 breaks
    // between them are joined.
    const QByteArray bytes = "intro <P>" + (line + "\r\n").repeated(kLines) + "<P>next\r\nmore";
    const QByteArray after = "intro \r\n<P>\r\n" + (line + " ").repeated(kLines - 1) + line
                             + "\r\n<P>\r\nnext\r\nmore";
    frmChild *window = t->open(t->writeFile(QStringLiteral("doc"), bytes));
    TextEditor *editor = window->Text1;
    editor->SetFocus();
    QTest::keyClicks(editor, "x"); // an edit before: it stays
    // Offset 12 lies in the first "line of text", behind "x", "intro " and "<P>".
    editor->SetSelStart(12);
    pressCtrl6(window);
    QVERIFY(editor->Text() == "x" + after);
    // The caret lands on "next", after the last tag's inserted break; sizeof counts the
    // terminating zero, hence the minus one.
    QCOMPARE(editor->SelStart(), editor->Length() - qsizetype(sizeof("next\r\nmore") - 1));

    // One Ctrl+Z takes back every insert and join, and the second removes the typed x, so the wrap
    // left exactly one step.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->Text() == "x" + bytes);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->Text() == bytes);
}

void tst_ParagraphWrap::escapeWhileFindingTheStart()
{
    // Without Esc the tag would go on a line of its own and the lines be joined.
    const QByteArray bytes("one\r\ntext <P>more\r\nline\r\nlast");
    // The selection 22..24 starts in "line", below the tag.
    frmChild *window = t->insertedDocument(bytes, 22, 2);
    // Busy mode lets events through at its first step, while the start is searched.
    QTimer::singleShot(
            0, window->Text1, [window] { QTest::keyClick(window->Text1, Qt::Key_Escape); });
    pressCtrl6(window);
    // Nothing was inserted or joined: the tag isolation that the start search would have made
    // never happened, and the selection is back.
    QCOMPARE(window->Text1->Text(), bytes);
    QCOMPARE(window->Text1->SelStart(), 22);
    QCOMPARE(window->Text1->SelLength(), 2);
    QVERIFY(!t->frame().busy().IsBusy());
    // No step was left: Ctrl+Z takes back the insertion that made the document.
    QTest::keyClick(window->Text1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->Text1->Text(), QByteArray());
}

void tst_ParagraphWrap::escapeWhileJoining()
{
    constexpr int kLines = 400'000;
    const QByteArray line("some words\n");
    // 400,000 lines of 11 bytes with bare LFs and no separator, so the whole text is one
    // paragraph.
    const QByteArray bytes = line.repeated(kLines);
    frmChild *window = t->open(t->writeFile(QStringLiteral("doc"), bytes));
    BusyMode &busy = t->frame().busy();
    // Events are let through at every reading of the clock, which is read at least every
    // 4096 line breaks: Esc, at the 60th time, comes after the end was found and some
    // lines were joined, well before the last.
    pressEscAtEventPass(busy, window->Text1, 60, [&] { pressCtrl6(window); });

    TextEditor *editor = window->Text1;
    // Each join turns one '\n' into a space, so the number of missing '\n' bytes is the number of
    // joins.
    const qsizetype joined = kLines - editor->Text().count('\n');
    QVERIFY2(joined > 0 && joined < kLines - 1, qPrintable(QString::number(joined)));
    QByteArray expected = bytes;
    for (qsizetype i = 0; i < joined; ++i)
        expected[(i + 1) * (line.size()) - 1] = ' ';
    QVERIFY(editor->Text() == expected);
    // The next line break is selected, and the caret stays in the paragraph.
    QCOMPARE(editor->SelStart(), (joined + 1) * line.size() - 1);
    QCOMPARE(editor->SelLength(), 1);
    QVERIFY(!busy.IsBusy());

    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier); // the joins made are one step
    QVERIFY(editor->Text() == bytes);
    // Opening the file left no undo step, so the joins are the only one.
    QVERIFY(!editor->CanUndo());
}

void tst_ParagraphWrap::agreesOnRandomTexts()
{
    // Line breaks and separators of every kind, paragraph and break tags whole and cut,
    // characters of several bytes and bytes that are no characters; the caret anywhere;
    // the text read in pieces of a few bytes or as the command reads it; events due at
    // random and Esc at any stage.
    const QByteArray pieces[] = {
            "\n", "\r\n", "\r\n", "\n", "\r",   "\n\n",  "\r\n\r\n", "\n\r\r\n", "<P>",   "<p ",
            "<P", "<p>",  ">",    ">",  "<BR>", "<br/>", "<bR",      "<BR >",    "<PRE>", "<",
            " ",  "a",    "word", "xy", "b",    "r",     "\xC3\xA9", "\x80",     "\xC3",  "\xFF"};
    const qsizetype reads[] = {1, 2, 3, 4, 7, 16, kProductRead};
    TextEditor fast;
    TextEditor literal;
    // A fixed seed makes each round repeatable, and the failure message names the seed and the
    // round.
    const quint32 seed = 10;
    QRandomGenerator random(seed);
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes;
        // Up to 39 pieces, so the empty text is among the cases.
        const int count = random.bounded(40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        const TextEncoding encoding
                = random.bounded(2) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
        // The caret may be anywhere from 0 to the end, with up to three bytes selected within the
        // text.
        const qsizetype selStart = random.bounded(bytes.size() + 1);
        const qsizetype selLength
                = random.bounded(std::min<qsizetype>(bytes.size() - selStart, 3) + 1);
        const qsizetype read = reads[random.bounded(int(std::size(reads)))];
        const qsizetype write = random.bounded(2) ? read : 4 * read;
        // Half the rounds have no Esc; otherwise the kind is 1 to 3: WhileFindingStart,
        // BeforeJoining or AtJoin.
        const auto escIn = Escape::Kind(random.bounded(6) < 3 ? 0 : random.bounded(1, 4));
        // For joins the step goes up to one more than the '\n' count, so an Esc may be scheduled
        // past the last join and never come.
        const int escAt = escIn == Escape::AtJoin ? random.bounded(1, int(bytes.count('\n')) + 2)
                                                  : random.bounded(1, 9);

        prepare(fast, encoding, bytes, selStart, selLength);
        // The pace draws from the same generator, so the rest of the run depends on how many event
        // checks the one-pass form made.
        ScriptedPace pace(random, escIn, escAt);
        ParagraphWrap::WrapParagraph(fast, pace, read, write);
        const Outcome got = outcomeOf(fast, bytes, true);

        prepare(literal, encoding, bytes, selStart, selLength);
        // The reference form stops where the one-pass form actually saw Esc, not where Esc was
        // scheduled.
        stepByStep(literal, escapingAs(pace.escape));
        const Outcome want = outcomeOf(literal, bytes, false);

        QVERIFY2(got == want,
                 qPrintable(QStringLiteral("seed %1 round %2: %3, caret %4+%5, read %6 write %7, "
                                           "Esc %8 at join %9, text %10\n  step by step: "
                                           "%11\n  one pass:     %12")
                                    .arg(seed)
                                    .arg(round)
                                    .arg(encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252")
                                    .arg(selStart)
                                    .arg(selLength)
                                    .arg(read)
                                    .arg(write)
                                    .arg(int(pace.escape.kind))
                                    .arg(pace.escape.join)
                                    .arg(QString::fromLatin1(bytes.toHex(' ')),
                                         describe(want),
                                         describe(got))));
    }
}

QTEST_MAIN(tst_ParagraphWrap)
#include "tst_paragraphwrap.moc"
