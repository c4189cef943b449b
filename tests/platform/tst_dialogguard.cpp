#include "platform/dialog_guard.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace {

// The dialog over the window.
enum Dialog {
    NoDialog,
    Modal,
    Fixed,       // modeless, with no minimise button (a picker)
    Minimisable, // modeless, with a minimise button of its own
};

// What is minimised.
enum Minimised {
    TheDialog,
    TheWindowBelow,
    Both,        // as a window manager minimises a window with its dialogs
    BelowAtShow, // the window below, before the dialog shows
};

} // namespace

Q_DECLARE_METATYPE(Dialog)
Q_DECLARE_METATYPE(Minimised)

class tst_DialogGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void minimised_data();
    void minimised();
};

void tst_DialogGuard::initTestCase()
{
    DialogGuard::Install();
}

void tst_DialogGuard::minimised_data()
{
    QTest::addColumn<Dialog>("kind");
    QTest::addColumn<Minimised>("minimised");
    QTest::addColumn<Qt::WindowState>("below");
    QTest::addColumn<bool>("comesBack");

    QTest::newRow("modal: the dialog") << Modal << TheDialog << Qt::WindowNoState << true;
    QTest::newRow("modal: the window below")
            << Modal << TheWindowBelow << Qt::WindowNoState << true;
    QTest::newRow("modal: the window below, maximised")
            << Modal << TheWindowBelow << Qt::WindowMaximized << true;
    QTest::newRow("modal: both") << Modal << Both << Qt::WindowNoState << true;
    QTest::newRow("modal: both, maximised below") << Modal << Both << Qt::WindowMaximized << true;
    QTest::newRow("modal: shown over a minimised window")
            << Modal << BelowAtShow << Qt::WindowNoState << true;
    QTest::newRow("fixed: both") << Fixed << Both << Qt::WindowMaximized << true;
    QTest::newRow("fixed: the dialog") << Fixed << TheDialog << Qt::WindowNoState << true;
    // A window with a picker open may be minimised by itself.
    QTest::newRow("fixed: the window below")
            << Fixed << TheWindowBelow << Qt::WindowNoState << false;
    QTest::newRow("minimisable: both") << Minimisable << Both << Qt::WindowNoState << false;
    QTest::newRow("no dialog") << NoDialog << TheWindowBelow << Qt::WindowNoState << false;
}

// A dialog that may not be minimised comes back with the window below it, in the states
// they had before; windows that may be minimised stay so.
void tst_DialogGuard::minimised()
{
    QFETCH(Dialog, kind);
    QFETCH(Minimised, minimised);
    QFETCH(Qt::WindowState, below);
    QFETCH(bool, comesBack);

    QWidget window;
    window.setWindowState(below);
    window.show();
    QDialog dialog(&window);
    dialog.setModal(kind == Modal);
    if (kind == Minimisable)
        dialog.setWindowFlag(Qt::WindowMinimizeButtonHint);
    const auto minimise
            = [](QWidget &w) { w.setWindowState(w.windowState() | Qt::WindowMinimized); };
    if (minimised == BelowAtShow)
        minimise(window);
    if (kind != NoDialog)
        dialog.show();
    if (minimised == TheWindowBelow || minimised == Both)
        minimise(window);
    if (minimised == TheDialog || minimised == Both)
        minimise(dialog);

    if (comesBack) {
        QTRY_COMPARE(window.windowState(), Qt::WindowStates(below));
        QTRY_COMPARE(dialog.windowState(), Qt::WindowStates(Qt::WindowNoState));
        QVERIFY(dialog.isVisible());
    } else {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(window.windowState(), Qt::WindowStates(below | Qt::WindowMinimized));
    }
}

QTEST_MAIN(tst_DialogGuard)
#include "tst_dialogguard.moc"
