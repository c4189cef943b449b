#include "documents/frmchild.h"
#include "editing/line_end_repair.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"
#include "support/edit_outcome.h"
#include "support/test_frame.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

// Edit > Fix New Line Characters: the repair in one pass, held against the step-by-step
// form it stands for.
class tst_LineEnds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void agreesWithStepByStep_data();
    void agreesWithStepByStep();
    void agreesOnRandomTexts();
    void oneUndoStep_data();
    void oneUndoStep();
    void escapeKeepsRepairsMade();

private:
    std::unique_ptr<TestFrame> t;
};

namespace {

// The repair as the command describes it, one line feed at a time: find it, and replace
// it by CR LF when it stands alone. Find selects a line feed after a carriage return
// together with it, so pairs are left alone.
qint64 stepByStep(TextEditor &editor, const std::function<bool()> &carryOn)
{
    qsizetype position = editor.Find("\n", 0);
    qint64 count = 0;
    while (position != -1) {
        if (!carryOn() || editor.SelText().isEmpty())
            break;
        if (editor.SelText() != "\r\n") {
            editor.SetSelText("\r\n");
            ++count;
            ++position;
        }
        position = editor.Find("\n", position + 1);
    }
    return count;
}

// carryOn that says no at its stopAt-th call (never when 0).
std::function<bool()> stoppingAt(qint64 stopAt)
{
    auto calls = std::make_shared<qint64>(0);
    return [calls, stopAt] { return ++*calls != stopAt; };
}

struct Outcome : EditOutcome
{
    qint64 count = 0;
};

Outcome run(bool fast,
            TextEncoding encoding,
            const QByteArray &bytes,
            qsizetype selStart,
            qsizetype selLength,
            qint64 stopAt)
{
    TextEditor editor;
    editor.SetEncoding(encoding);
    editor.SetText(bytes);
    editor.EmptyUndoBuffer();
    editor.SetSelStart(selStart);
    editor.SetSelLength(selLength);
    Outcome o;
    o.count = fast ? LineEndRepair::Repair(editor, stoppingAt(stopAt))
                   : stepByStep(editor, stoppingAt(stopAt));
    static_cast<EditOutcome &>(o) = outcomeOf(editor, bytes, fast);
    return o;
}

QString show(const Outcome &o)
{
    return QStringLiteral("%1 repaired, %2").arg(o.count).arg(describe(o));
}

void compareForms(TextEncoding encoding,
                  const QByteArray &bytes,
                  qsizetype selStart,
                  qsizetype selLength,
                  qint64 stopAt)
{
    const Outcome want = run(false, encoding, bytes, selStart, selLength, stopAt);
    const Outcome got = run(true, encoding, bytes, selStart, selLength, stopAt);
    const bool same = got.count == want.count && static_cast<const EditOutcome &>(got) == want;
    QVERIFY2(same,
             qPrintable(QStringLiteral("stopping at call %1 of %2\n  step by step: %3\n  "
                                       "one pass:     %4")
                                .arg(stopAt)
                                .arg(QString::fromLatin1(bytes.left(64).toHex(' ')),
                                     show(want),
                                     show(got))));
}

constexpr qsizetype kMiB = 1 << 20;

} // namespace

void tst_LineEnds::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_LineEnds::cleanup()
{
    t.reset();
}

void tst_LineEnds::agreesWithStepByStep_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("stopAt"); // 0: never stopped

    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("no line feed, a lone CR") << QByteArray("a\rb") << qint64(0);
    QTest::newRow("CR LF only: the last pair selected") << QByteArray("a\r\nb\r\nc") << qint64(0);
    QTest::newRow("last line feed repaired: caret after it")
            << QByteArray("a\r\nb\nc") << qint64(0);
    QTest::newRow("text ends in a bare LF") << QByteArray("\n\n") << qint64(0);
    QTest::newRow("text starts with a bare LF") << QByteArray("\nx") << qint64(0);
    QTest::newRow("CR CR LF and LF CR") << QByteArray("\r\r\n\n\r") << qint64(0);
    QTest::newRow("stopped before the first") << QByteArray("a\nb\n") << qint64(1);
    QTest::newRow("stopped at a bare LF") << QByteArray("a\nb\nc\n") << qint64(3);
    QTest::newRow("stopped at a pair") << QByteArray("a\nb\r\nc\n") << qint64(2);

    // Around the edges of the windows the text is read in. Lines of the filler end in a
    // lone CR (one ends just before each edge), so none is long to lay out.
    const QByteArray filler = QByteArray(63, 'x').append('\r').repeated(2 * kMiB / 64 + 1);
    for (const qsizetype edge : {kMiB, 2 * kMiB}) {
        for (const qsizetype shift : {-2, -1, 0, 1}) {
            for (const char *ends : {"\n", "\r\n", "\n\n", "\r\r\n"}) {
                QByteArray bytes = filler;
                bytes.replace(edge + shift, qstrlen(ends), ends);
                bytes.replace(100, 1, "\n");
                QTest::addRow("%s at %lld%+lld",
                              QByteArray(ends).toHex(' ').constData(),
                              qint64(edge / kMiB),
                              qint64(shift))
                        << bytes << qint64(0);
            }
        }
    }
}

void tst_LineEnds::agreesWithStepByStep()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, stopAt);
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252})
        compareForms(encoding, bytes, 0, 0, stopAt);
}

void tst_LineEnds::agreesOnRandomTexts()
{
    // Line ends of every kind, characters of one to four bytes, and bytes that are no
    // characters in either encoding; a selection anywhere; stopped at any line feed.
    const QByteArray pieces[] = {"\n",
                                 "\r",
                                 "\r\n",
                                 "\n\r",
                                 "a",
                                 "word ",
                                 "\xC3\xA9",
                                 "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80",
                                 "\x80",
                                 "\xFF",
                                 "\xC3",
                                 QByteArray(1, '\0')};
    QRandomGenerator random(8);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int count = random.bounded(60);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        const qint64 lineFeeds = bytes.count('\n');
        const qint64 stopAt = random.bounded(2) ? 0 : random.bounded(lineFeeds + 2);
        const qsizetype selStart = random.bounded(bytes.size() + 1);
        const qsizetype selLength = random.bounded(bytes.size() - selStart + 1);
        const TextEncoding encoding
                = random.bounded(2) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
        compareForms(encoding, bytes, selStart, selLength, stopAt);
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_LineEnds::oneUndoStep_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message");

    QTest::newRow("bare LFs") << QByteArray("a\nb\r\nc\nd") << QByteArray("a\r\nb\r\nc\r\nd")
                              << "2 replacements made";
    // Many windows of work, each one replacement.
    QByteArray lines;
    for (int i = 0; i < 300'000; ++i)
        lines += "line of text\n";
    QByteArray repaired = lines;
    repaired.replace("\n", "\r\n");
    QTest::newRow("3.7 MiB of LF lines") << lines << repaired << "300000 replacements made";
    QTest::newRow("a window and more of bare LFs")
            << QByteArray(kMiB + 8, '\n') << QByteArray("\r\n").repeated(kMiB + 8)
            << QStringLiteral("%1 replacements made").arg(kMiB + 8);
}

void tst_LineEnds::oneUndoStep()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);

    frmChild *window = t->open(t->writeFile(QStringLiteral("doc"), bytes));
    window->Text1->SetFocus();
    QTest::keyClicks(window->Text1, "x"); // an edit before: it stays
    LineEndRepair::FixNewLineCharacters(*window);
    QVERIFY(window->Text1->Text() == "x" + after);
    QCOMPARE(t->prompts->records.size(), 1);
    QCOMPARE(t->prompts->records.first().prompt, message);
    QCOMPARE(t->prompts->records.first().style, int(Prompts::Information));

    QTest::keyClick(window->Text1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(window->Text1->Text() == "x" + bytes);
    QTest::keyClick(window->Text1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(window->Text1->Text() == bytes);
}

void tst_LineEnds::escapeKeepsRepairsMade()
{
    // Bare LFs only, so the line feeds found before Esc are exactly those repaired.
    constexpr int kLines = 400'000;
    QByteArray bytes;
    for (int i = 0; i < kLines; ++i)
        bytes += "some words\n";
    frmChild *window = t->open(t->writeFile(QStringLiteral("doc"), bytes));
    BusyMode &busy = t->frame().busy();
    // Events are let through at every reading of the clock, which is read at least every
    // 4096 line feeds: Esc, at the 60th time, comes after some windows of work and well
    // before the end.
    pressEscAtEventPass(
            busy, window->Text1, 60, [&] { LineEndRepair::FixNewLineCharacters(*window); });

    QCOMPARE(t->prompts->records.size(), 1);
    const QString message = t->prompts->records.first().prompt;
    QVERIFY2(message.endsWith(QLatin1String(" replacements made")), qPrintable(message));
    const qint64 count = message.section(' ', 0, 0).toLongLong();
    QVERIFY2(count > 0 && count < kLines, qPrintable(message));
    // The first count line feeds repaired, the next one selected, the rest as they were.
    const qsizetype repairedPart = count * qsizetype(sizeof("some words\r\n") - 1);
    QByteArray expected = bytes;
    expected.replace(0,
                     count * qsizetype(sizeof("some words\n") - 1),
                     QByteArray("some words\r\n").repeated(count));
    QCOMPARE(window->Text1->Length(), expected.size());
    QVERIFY(window->Text1->Text() == expected);
    QCOMPARE(window->Text1->SelStart(), repairedPart + 10);
    QCOMPARE(window->Text1->SelLength(), 1);
    QVERIFY(!busy.IsBusy());

    window->Text1->Undo(); // the repairs made are one step
    QVERIFY(window->Text1->Text() == bytes);
    QVERIFY(!window->Text1->CanUndo());
}

QTEST_MAIN(tst_LineEnds)
#include "tst_lineends.moc"
