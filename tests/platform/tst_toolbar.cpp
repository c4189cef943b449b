/*
 * Tests the Toolbar widget on a fresh three-button toolbar built before each test. It covers
 * layout strings that round-trip through RestoreLayout, click signals after repeated restores, the
 * customise dialog's OK and Cancel paths, and tool tips shown verbatim on one line. Customize
 * blocks until its modal dialog closes, so the dialog test drives the dialog from a zero-delay
 * timer. The tip test finds the label Qt shows for a tip and lays its text out again to compare.
 */
#include "frame_toolbars.h"
#include "platform/toolbar.h"
#include "platform/toolbar_customize.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

class tst_Toolbar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutRoundTrip();
    void oneClickAfterRestoringTwice();
    void customizeDialog_data();
    void customizeDialog();
    void tipsShowAsWritten_data();
    void tipsShowAsWritten();

private:
    std::unique_ptr<Toolbar> toolbar;
};

void tst_Toolbar::init()
{
    // Every test starts from layout "a,b,|,c": the separator is written as "|" and has no key.
    toolbar = std::make_unique<Toolbar>(QStringLiteral("tlbTest"));
    toolbar->AddButton("a", "A", QIcon());
    toolbar->AddButton("b", "B", QIcon());
    toolbar->AddSeparator();
    toolbar->AddButton("c", "C", QIcon());
    toolbar->show();
}

void tst_Toolbar::cleanup()
{
    // A tip left visible would be found by the next row's search for the tip label.
    QToolTip::hideText();
    toolbar.reset();
}

void tst_Toolbar::layoutRoundTrip()
{
    QCOMPARE(toolbar->Layout(), QStringLiteral("a,b,|,c"));
    QVERIFY(toolbar->RestoreLayout("c,|,a"));
    // Keys lists only the buttons now on the toolbar, without separators, while AllKeys keeps
    // every added button in the order of adding.
    QCOMPARE(toolbar->Keys(), QStringList({"c", "a"}));
    QVERIFY(!toolbar->Button("b")); // left out of the toolbar
    QCOMPARE(toolbar->AllKeys(), QStringList({"a", "b", "c"}));
    QVERIFY(toolbar->RestoreLayout("a,b,|,c"));
    QCOMPARE(toolbar->Layout(), QStringLiteral("a,b,|,c"));
}

void tst_Toolbar::oneClickAfterRestoringTwice()
{
    QVERIFY(toolbar->RestoreLayout("c,|,a,b"));
    QVERIFY(toolbar->RestoreLayout("b,a,|,c"));
    QSignalSpy clicks(toolbar.get(), &Toolbar::ButtonClick);
    auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(toolbar->Button("a")));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // After two restores in a row, one click must still give exactly one ButtonClick, whose
    // argument is the button's key.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().first().toString(), QStringLiteral("a"));
}

void tst_Toolbar::customizeDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("layout");
    QTest::newRow("OK takes the change") << true << "b,a,|";
    QTest::newRow("Cancel changes nothing") << false << "a,b,|,c";
}

void tst_Toolbar::customizeDialog()
{
    QFETCH(bool, accept);
    QFETCH(QString, layout);

    QSignalSpy changed(toolbar.get(), &Toolbar::LayoutChanged);
    // Customize runs the dialog modally and returns only once it closes, so this zero-delay timer
    // fires inside the dialog's event loop and finds it as the active modal widget.
    QTimer::singleShot(0, this, [accept] {
        auto *dialog = qobject_cast<ToolbarCustomize *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>();
        // b moves up above a, and c leaves the toolbar.
        QListWidgetItem *b = list->takeItem(1);
        list->insertItem(0, b);
        // After the move the rows read b,a,|,c, so row 3 is c; unchecking it gives layout "b,a,|"
        // on OK.
        list->item(3)->setCheckState(Qt::Unchecked);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    toolbar->Customize();
    QCOMPARE(toolbar->Layout(), layout);
    // LayoutChanged fires once on OK and not at all on Cancel.
    QCOMPARE(changed.count(), accept ? 1 : 0);
}

void tst_Toolbar::tipsShowAsWritten_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("rearranged");
    QTest::newRow("a tag") << "<UL>" << false;
    QTest::newRow("a tag and its key") << "<B> (Ctrl+B)" << false;
    QTest::newRow("quotes") << "<A href=\"\"> (Ctrl+L)" << false;
    QTest::newRow("after rearranging") << "Other tag: < ... ></ ... >" << true;
    QTest::newRow("no markup") << "Cut (Ctrl+X)" << false;
    const FrameToolbars toolbars;
    // Every tip on the frame's real toolbars is also a row, named after its button.
    for (const auto &[name, button] : toolbars.Buttons())
        QTest::newRow(qPrintable(name)) << button->toolTip() << false;
}

// The tip shows exactly as written, on one line (a tip broken in the middle of a key's
// name misleads), also on the buttons a new arrangement makes.
void tst_Toolbar::tipsShowAsWritten()
{
    QFETCH(QString, tip);
    QFETCH(bool, rearranged);
    toolbar->AddButton("tag", tip, QIcon());
    if (rearranged)
        QVERIFY(toolbar->RestoreLayout("tag,|,a,b,c"));
    QWidget *button = toolbar->widgetForAction(toolbar->Button("tag"));
    QVERIFY(button);
    const QPoint centre = button->rect().center();
    QHelpEvent request(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    // Sending the help event straight to the button shows its tip at once, with no hovering.
    QApplication::sendEvent(button, &request);

    QLabel *shown = nullptr;
    // The tip label appears asynchronously, so QTRY_VERIFY polls the top-level widgets until a
    // visible one named qtooltip_label turns up.
    QTRY_VERIFY((shown = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                return qobject_cast<QLabel *>(w);
        }
        return static_cast<QLabel *>(nullptr);
    }()));
    // The text as a reader sees it.
    QTextDocument seen;
    // This mirrors QLabel's choice: plain text when so set, or when AutoText finds no markup;
    // otherwise HTML, where a tip such as "<UL>" would vanish and fail the comparison.
    if (shown->textFormat() == Qt::PlainText
        || (shown->textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown->text())))
        seen.setPlainText(shown->text());
    else
        seen.setHtml(shown->text());
    QCOMPARE(seen.toPlainText(), tip);
    // Laid out as the label lays it out: in the room it gives, the text takes as much
    // width and height as on one unbroken line.
    seen.setDefaultFont(shown->font());
    seen.setDocumentMargin(0);
    // With no text width set, idealWidth is the width of the unbroken line and the height is that
    // of one line.
    const QSizeF oneLine(seen.idealWidth(), seen.size().height());
    // The label's room for text is its contents width less the margin on both sides.
    const int room = shown->contentsRect().width() - 2 * shown->margin();
    QVERIFY2(room >= std::ceil(oneLine.width()),
             qPrintable(QStringLiteral("%1 < %2").arg(room).arg(oneLine.width())));
    seen.setTextWidth(room);
    // A wrap at the room's width would add a line and raise the height.
    QCOMPARE(seen.size().height(), oneLine.height());
    // The button's own tip, which the customise dialog lists, stays the plain text.
    QCOMPARE(toolbar->Button("tag")->toolTip(), tip);
}

QTEST_MAIN(tst_Toolbar)
#include "tst_toolbar.moc"
