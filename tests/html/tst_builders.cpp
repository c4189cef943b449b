// The list and table builders against their step-by-step forms over random texts, and Esc
// during a long build.

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "html/html_toolbar.h"
#include "html/list_table_builders.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>

using ListTableBuilders::BuildListItems;
using ListTableBuilders::BuildTableCells;

class tst_Builders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listItemsAsStepByStep_data();
    void listItemsAsStepByStep();
    void tableCellsAsStepByStep_data();
    void tableCellsAsStepByStep();
    void escStopsLongBuild_data();
    void escStopsLongBuild();
    void escInToolbarWritesSelectionBack();
    void toolbarBuildIsOneUndoStep_data();
    void toolbarBuildIsOneUndoStep();

private:
    // Has Esc typed in the active document window, as a key from the window system,
    // at the second time the running command lets events through (or at the first
    // when soon is set): never before the command has started.
    void queueEsc(bool soon = false);

    std::unique_ptr<TestFrame> t;
};

namespace {

const QByteArray kNbspUtf8("\xC2\xA0");
const QByteArray kNbsp1252("\xA0");

// The builders written step by step, one search and one edit at a time.

QByteArray stepByStepListItems(const QByteArray &text, bool endTags)
{
    const QByteArray end = endTags ? "</LI>" : "";
    QByteArray working = text;
    if (!working.isEmpty()) {
        const QByteArray separator = end + "\r\n<LI>";
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = working.indexOf("\r\n", from);
            if (at < 0)
                break;
            working.replace(at, 2, separator);
            from = at + separator.size();
        }
    }
    return "<LI>" + working + end;
}

QByteArray stepByStepTableCells(const QByteArray &text,
                                const QByteArray &rowStart,
                                const QByteArray &rowEnd,
                                bool endTags,
                                const QByteArray &nbsp,
                                bool alt)
{
    const QByteArray cellEnd = endTags ? "</TD>" : "";
    QByteArray result;
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            result += cellEnd + rowEnd + "\r\n" + rowStart + "<TD>";
        else if (c == '\t')
            result += endTags ? "</TD><TD>" : "<TD>";
        else
            result += c;
    }
    result = rowStart + "<TD>" + result + cellEnd + rowEnd;
    if (alt) {
        for (qsizetype at = result.indexOf("<TD><TD>"); at >= 0;
             at = result.indexOf("<TD><TD>", at))
            result.insert(at + 4, nbsp);
        for (qsizetype at = result.indexOf("<TD>\r\n"); at >= 0;
             at = result.indexOf("<TD>\r\n", at))
            result.insert(at + 4, nbsp);
        if (result.endsWith("<TD>"))
            result += nbsp;
    }
    return result;
}

// A text of pieces that matter to the builders: every kind of line end, tabs, cell
// tags of both letter cases and broken ones, no-break spaces of both encodings and
// bytes that are no characters.
QByteArray randomText(QRandomGenerator &random, qsizetype pieces)
{
    static const QByteArray kPieces[]
            = {"a",      "xyz",  "\r\n", "\n",       "\r",   "\t",   "<TD>", "<TD>",
               "<td>",   "<TD",  "TD>",  "<",        ">",    "<TR>", "<LI>", " ",
               "\r\r\n", "\n\r", "\xC2", "\xC2\xA0", "\xA0", "\x80", "\xFF", "\xE9"};
    QByteArray text;
    for (qsizetype i = 0; i < pieces; ++i)
        text += kPieces[random.bounded(int(std::size(kPieces)))];
    return text;
}

// Long enough for busy mode to read its clock many times over.
QByteArray longTable(int rows)
{
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += "cell\t\tcell\r\n";
    return text;
}

} // namespace

void tst_Builders::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_Builders::cleanup()
{
    t.reset();
}

void tst_Builders::queueEsc(bool soon)
{
    frmChild *window = t->frame().ActiveDocument();
    QVERIFY(window);
    // A key left over by a failed test finds its window gone.
    const auto esc = [editor = QPointer<QWidget>(window->Text1)] {
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
    };
    // An event posted while posted events are being delivered waits for the next round.
    if (soon)
        QMetaObject::invokeMethod(this, esc, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
                this,
                [this, esc] { QMetaObject::invokeMethod(this, esc, Qt::QueuedConnection); },
                Qt::QueuedConnection);
}

void tst_Builders::listItemsAsStepByStep_data()
{
    QTest::addColumn<bool>("endTags");
    QTest::newRow("end tags off") << false;
    QTest::newRow("end tags on") << true;
}

void tst_Builders::listItemsAsStepByStep()
{
    QFETCH(bool, endTags);
    t->frame().module().IncludeEndTags = endTags ? -1 : 0;
    QRandomGenerator random(endTags ? 11 : 12);
    for (int round = 0; round < 1500; ++round) {
        const QByteArray text = randomText(random, round < 1490 ? random.bounded(40) : 20000);
        QCOMPARE(BuildListItems(t->frame(), text), stepByStepListItems(text, endTags));
        QVERIFY(!t->frame().busy().IsBusy());
    }
}

void tst_Builders::tableCellsAsStepByStep_data()
{
    QTest::addColumn<bool>("endTags");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QByteArray>("nbsp");

    for (const bool endTags : {false, true}) {
        for (const bool rows : {true, false}) {
            for (const bool alt : {false, true}) {
                for (const QByteArray &nbsp : {kNbspUtf8, kNbsp1252}) {
                    const QByteArray name = QByteArray(endTags ? "end tags" : "no end tags")
                                            + (rows ? ", rows" : ", cells only")
                                            + (alt ? ", Alt down" : ", Alt up")
                                            + (nbsp.size() == 2 ? ", UTF-8" : ", Windows-1252");
                    QTest::newRow(name.constData()) << endTags << rows << alt << nbsp;
                }
            }
        }
    }
}

void tst_Builders::tableCellsAsStepByStep()
{
    QFETCH(bool, endTags);
    QFETCH(bool, rows);
    QFETCH(bool, alt);
    QFETCH(QByteArray, nbsp);

    t->frame().module().IncludeEndTags = endTags ? -1 : 0;
    const QByteArray rowStart = rows ? "<TR>" : "";
    const QByteArray rowEnd = rows && endTags ? "</TR>" : "";
    QRandomGenerator random(endTags * 8 + rows * 4 + alt * 2 + nbsp.size() - 1);
    for (int round = 0; round < 1500; ++round) {
        const QByteArray text = randomText(random, round < 1490 ? random.bounded(40) : 20000);
        QCOMPARE(BuildTableCells(t->frame(), text, rowStart, rowEnd, nbsp, [alt] { return alt; }),
                 stepByStepTableCells(text, rowStart, rowEnd, endTags, nbsp, alt));
        QVERIFY(!t->frame().busy().IsBusy());
    }
}

void tst_Builders::escStopsLongBuild_data()
{
    QTest::addColumn<QString>("builder");
    QTest::newRow("list items") << QStringLiteral("list");
    QTest::newRow("table cells") << QStringLiteral("table");
    QTest::newRow("table cells, Esc while Alt fills the empty cells") << QStringLiteral("fill");
}

void tst_Builders::escStopsLongBuild()
{
    QFETCH(QString, builder);

    t->newDocument();
    // Events go through at every reading of busy mode's clock, however fast the build,
    // so that the queued Esc arrives within the build whatever the machine's speed.
    t->frame().busy().SetEventInterval(std::chrono::milliseconds(0));
    const QByteArray text = longTable(20000);
    QByteArray result;
    if (builder == QLatin1String("list")) {
        queueEsc();
        result = BuildListItems(t->frame(), text);
    } else if (builder == QLatin1String("table")) {
        queueEsc();
        result = BuildTableCells(t->frame(), text, "<TR>", {}, kNbspUtf8, [] { return false; });
    } else {
        // Alt is read after the rows are built: Esc now comes while the cells are filled.
        result = BuildTableCells(t->frame(), text, "<TR>", {}, kNbspUtf8, [this] {
            queueEsc(true);
            return true;
        });
    }
    QCOMPARE(result, text);
    QVERIFY(!t->frame().busy().IsBusy());
    QCOMPARE(t->frame().busy().CancelRequested, std::int16_t(0));
}

void tst_Builders::escInToolbarWritesSelectionBack()
{
    TextEditor &editor = *t->newDocument()->Text1;
    t->frame().busy().SetEventInterval(std::chrono::milliseconds(0));
    const QByteArray text = longTable(20000);
    editor.SetText(text);
    editor.SetSelStart(0);
    editor.SetSelLength(text.size());
    queueEsc();
    HtmlToolbar::ButtonClick(t->frame(), QStringLiteral("UL"), false);
    QCOMPARE(editor.Text(), "<UL>\r\n" + text + "\r\n</UL>");
    QVERIFY(!t->frame().busy().IsBusy());
}

void tst_Builders::toolbarBuildIsOneUndoStep_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("UL") << QStringLiteral("UL");
    QTest::newRow("LI") << QStringLiteral("LI");
    QTest::newRow("Table") << QStringLiteral("Table");
    QTest::newRow("TR") << QStringLiteral("TR");
    QTest::newRow("TD") << QStringLiteral("TD");
}

void tst_Builders::toolbarBuildIsOneUndoStep()
{
    QFETCH(QString, key);

    TextEditor &editor = *t->newDocument()->Text1;
    const QByteArray text = "before\r\n" + longTable(2000) + "after";
    editor.SetText(text);
    editor.EmptyUndoBuffer();
    editor.SetSelStart(8);
    editor.SetSelLength(text.size() - 8 - 5);
    HtmlToolbar::ButtonClick(t->frame(), key, false);
    QVERIFY(editor.Text() != text);
    editor.Undo();
    QCOMPARE(editor.Text(), text);
    QVERIFY(!editor.CanUndo());
}

QTEST_MAIN(tst_Builders)
#include "tst_builders.moc"
