#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "help/frmabout.h"
#include "support/test_frame.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class tst_Help : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contents_data();
    void contents();
    void helpFileBesideTheProgram();
    void aboutCloses_data();
    void aboutCloses();

private:
    std::unique_ptr<TestFrame> t;
};

void tst_Help::init()
{
    t = std::make_unique<TestFrame>();
    t->frame().module().AppDir = QStringLiteral("/opt/quillix/");
}

void tst_Help::cleanup()
{
    t.reset();
}

void tst_Help::contents_data()
{
    QTest::addColumn<bool>("document");
    QTest::newRow("frame without documents") << false;
    QTest::newRow("document window") << true;
}

void tst_Help::contents()
{
    QFETCH(bool, document);
    QAction *item = document ? t->newDocument()->menus->mnuHelpContents
                             : t->frame().menus->mnuHelpContents;
    QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F1));
    item->trigger();
    QCOMPARE(t->dialogs->helpRequests, QStringList{"/opt/quillix/Quillix.html"});
    QCOMPARE(t->frame().cdlDlg1.HelpCommand, 3);
    QVERIFY(t->prompts->records.isEmpty());
}

void tst_Help::helpFileBesideTheProgram()
{
    QFile help(QStringLiteral(QUILLIX_HELP_FILE));
    QVERIFY(help.open(QIODevice::ReadOnly));
    QVERIFY(help.readAll().contains("<h1>Quillix Help</h1>"));
}

void tst_Help::aboutCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void tst_Help::aboutCloses()
{
    QFETCH(int, key);
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        seen = true;
        QCOMPARE(about->windowTitle(), QStringLiteral("About Quillix"));
        QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(about->Label1->text(), QStringLiteral("Quillix version 2.10"));
        QCOMPARE(about->Label3->text(), QStringLiteral("Please report bugs to:"));
        QVERIFY(about->lblAdres[1]->text().startsWith(QStringLiteral("mailto:")));
        QCOMPARE(about->cmdOK->text(), QStringLiteral("&OK"));
        QTest::keyClick(about, Qt::Key(key));
    });
    t->frame().menus->mnuHelpAbout->trigger(); // returns when the window has closed
    QVERIFY(seen);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(tst_Help)
#include "tst_help.moc"
