/*
 * Tests CommonDialog against a scripted backend and, in one test, the Qt backend showing a help
 * window. The scripted backend records each file and font request and replays answers queued by
 * the test; with no answer queued, it cancels. Before each test, init builds a new scripted
 * backend, gives ownership of it to a new CommonDialog, and keeps a plain pointer to it. Each test
 * sets the dialog's public fields, calls a Show method, and then checks either the recorded
 * request or the fields the answer rewrote.
 */
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

class tst_CommonDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void openPassesFiltersAndPlace();
    void cancelKeepsEverything();
    void oneFile();
    void severalFiles();
    void font();
    void helpWindowPlace_data();
    void helpWindowPlace();

private:
    std::unique_ptr<CommonDialog> dialog;
    // Not owned: the dialog owns the backend, so this pointer is valid only while the dialog made
    // in the same init call is alive.
    ScriptedDialogs *backend = nullptr;
};

void tst_CommonDialog::init()
{
    // The raw pointer must be taken before the move, since the unique_ptr is empty afterwards.
    auto scripted = std::make_unique<ScriptedDialogs>();
    backend = scripted.get();
    dialog = std::make_unique<CommonDialog>(std::move(scripted));
    // Pairs of description and pattern, all separated by '|', with ';' between the patterns of one
    // entry; openPassesFiltersAndPlace checks how this string reaches the backend.
    dialog->Filter = QStringLiteral(
            "Text and Html Files (*.txt;*.htm*;*.asp)|*.txt;*.htm*;*.asp|All Files (*.*)|*.*");
}

void tst_CommonDialog::openPassesFiltersAndPlace()
{
    // The path is split at its last slash: "/web/" becomes the request's directory, trailing slash
    // kept, and "*.html" becomes its file name.
    dialog->FileName = QStringLiteral("/web/*.html");
    // FilterIndex counts from 1 while the request counts from 0, so 2 here becomes 1 below; flag
    // bits set here are checked as mustExist and multiSelect.
    dialog->FilterIndex = 2;
    dialog->Flags = 528900;
    dialog->ShowOpen();
    QCOMPARE(backend->fileRequests.size(), 1);
    const auto &request = backend->fileRequests.first();
    // Only the descriptions are passed on, with the ';' inside their parentheses turned into
    // spaces; the pattern halves of the pairs are dropped.
    QCOMPARE(request.nameFilters,
             QStringList({QStringLiteral("Text and Html Files (*.txt *.htm* *.asp)"),
                          QStringLiteral("All Files (*.*)")}));
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.directory, QStringLiteral("/web/"));
    QCOMPARE(request.fileName, QStringLiteral("*.html"));
    QVERIFY(request.mustExist);
    QVERIFY(request.multiSelect);
    QVERIFY(!request.save);
}

void tst_CommonDialog::cancelKeepsEverything()
{
    dialog->FileName = QStringLiteral("/a/b.txt");
    dialog->FilterIndex = 1;
    dialog->FontName = QStringLiteral("Arial");
    dialog->FontSize = 9;
    // Nothing is queued, so all three dialogs cancel and none of the fields set above may change;
    // FontBold keeps its default.
    QCOMPARE(dialog->ShowOpen(), int(CommonDialog::cdlCancel));
    QCOMPARE(dialog->ShowSave(), int(CommonDialog::cdlCancel));
    QCOMPARE(dialog->ShowFont(), int(CommonDialog::cdlCancel));
    QCOMPARE(dialog->FileName, QStringLiteral("/a/b.txt"));
    QCOMPARE(dialog->FilterIndex, 1);
    QCOMPARE(dialog->FontName, QStringLiteral("Arial"));
    QCOMPARE(dialog->FontSize, 9.0);
    QCOMPARE(dialog->FontBold, false);
}

void tst_CommonDialog::oneFile()
{
    // The answer's filter index 1 is zero-based, so FilterIndex reads 2 afterwards.
    backend->fileAnswers.append(DialogBackend::FileAnswer{{QStringLiteral("/x/y z.htm")}, 1});
    QCOMPARE(dialog->ShowSave(), 0);
    QCOMPARE(dialog->FileName, QStringLiteral("/x/y z.htm"));
    QCOMPARE(dialog->FilterIndex, 2);
    QVERIFY(backend->fileRequests.first().save);
}

void tst_CommonDialog::severalFiles()
{
    // Three names in one directory: FileName becomes the directory, then each bare name, separated
    // by NUL characters, with spaces and '&' left as they are.
    backend->fileAnswers.append(DialogBackend::FileAnswer{
            {QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt"), QStringLiteral("/d/&.txt")},
            0});
    QCOMPARE(dialog->ShowOpen(), 0);
    const QChar nul(0);
    QCOMPARE(dialog->FileName,
             QStringLiteral("/d") + nul + "a.txt" + nul + "b c.txt" + nul + "&.txt");
}

void tst_CommonDialog::font()
{
    // The request must carry the current FontName; the answer then replaces the name, size and
    // bold flag.
    backend->fontAnswers.append(DialogBackend::FontChoice{QStringLiteral("Courier"), 12, true});
    dialog->FontName = QStringLiteral("Arial");
    dialog->FontSize = 9;
    QCOMPARE(dialog->ShowFont(), 0);
    QCOMPARE(backend->fontRequests.first().name, QStringLiteral("Arial"));
    QCOMPARE(dialog->FontName, QStringLiteral("Courier"));
    QCOMPARE(dialog->FontSize, 12.0);
    QVERIFY(dialog->FontBold);
}

void tst_CommonDialog::helpWindowPlace_data()
{
    // One row with a small frame leaving room beside it, one with the frame covering the whole
    // available area.
    QTest::addColumn<bool>("maximized");
    QTest::newRow("room beside the frame") << false;
    QTest::newRow("frame filling the screen") << true;
}

// The help window covers none of the frame's menus, and Esc closes it.
void tst_CommonDialog::helpWindowPlace()
{
    QFETCH(bool, maximized);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("help.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>Contents</h1></body></html>");
    file.close();

    QMainWindow frame;
    frame.menuBar()->addMenu(QStringLiteral("&File"));
    frame.menuBar()->addMenu(QStringLiteral("&Help"));
    const QRect area = frame.screen()->availableGeometry();
    // The small frame is 120 by 240 at 10,10 from the area's corner; screens under 800 by 500 skip
    // the row instead of testing a crowded placement.
    if (maximized)
        frame.setGeometry(area);
    else if (area.width() >= 800 && area.height() >= 500)
        frame.setGeometry(QRect(area.topLeft() + QPoint(10, 10), QSize(120, 240)));
    else
        QSKIP("the screen has no room for the help window beside a frame");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    QtDialogBackend viewer(&frame);
    // The viewer is parented to the frame; showHelp must succeed before helpViewer returns the
    // window it opened.
    QVERIFY(viewer.showHelp(file.fileName(), 3));
    QTextBrowser *help = viewer.helpViewer();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The menu bar's rectangle in global coordinates, so it can be compared with the help window's
    // frame geometry.
    const QRect menus(frame.menuBar()->mapToGlobal(QPoint(0, 0)), frame.menuBar()->size());
    QVERIFY2(!help->frameGeometry().intersects(menus),
             qPrintable(QStringLiteral("help at %1,%2").arg(help->x()).arg(help->y())));
    if (!maximized) // room enough beside it: the frame stays in sight
        QVERIFY(!help->frameGeometry().intersects(frame.frameGeometry()));
    // In both rows the help window must lie wholly within the screen's available area.
    QVERIFY(area.contains(help->frameGeometry()));

    QTest::keyClick(help, Qt::Key_Escape);
    // QTRY because the window may go away only after events are processed; helpViewer then returns
    // null.
    QTRY_VERIFY(!viewer.helpViewer());
}

QTEST_MAIN(tst_CommonDialog)
#include "tst_commondialog.moc"
