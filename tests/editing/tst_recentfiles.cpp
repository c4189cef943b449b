/*
 * Tests the recent-files list. Module1::AddRecentFile keeps at most nine paths, newest first, and
 * matches paths without regard to case, moving a repeated one to the top with its new spelling.
 * The list is checked through the File menus of the frame and of every document window, where each
 * entry is captioned with its access digit. Triggering an entry opens its file and moves it to the
 * top; a missing file brings one prompt and leaves the list as it was.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "editing/recent_files.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "platform/menu_items.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QTest>

#include <cerrno>
#include <cstring>

class tst_RecentFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addRecentFile_data();
    void addRecentFile();
    void everyWindowGetsTheList();
    void entryOpensItsFile();
    void entryOfAVanishedFile();

private:
    // The paths of the visible entries of a File menu, in order.
    static QStringList entries(const RecentFiles::Items &items);

    std::unique_ptr<TestFrame> t;
};

void tst_RecentFiles::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_RecentFiles::cleanup()
{
    t.reset();
}

// Reads entries 1 to 9 up to the first hidden one; item 0 is the separator. A caption without "&i
// " in front turns the result into a single "bad caption" entry, so the comparison fails and shows
// it; otherwise the three bytes of that prefix are cut off.
QStringList tst_RecentFiles::entries(const RecentFiles::Items &items)
{
    QStringList paths;
    for (int i = 1; i < 10 && items[i]->isVisible(); ++i) {
        const QString caption = MenuItems::caption(items[i]);
        if (!caption.startsWith(QStringLiteral("&%1 ").arg(i)))
            return {QStringLiteral("bad caption: ") + caption};
        paths << caption.mid(3);
    }
    return paths;
}

void tst_RecentFiles::addRecentFile_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("recentCount");

    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("/f%1").arg(i);
    QStringList newestFirst = nine;
    std::reverse(newestFirst.begin(), newestFirst.end());

    QTest::newRow("first") << QStringList{"/a"} << QStringList{"/a"} << 1;
    QTest::newRow("newest first") << QStringList{"/a", "/b"} << QStringList{"/b", "/a"} << 2;
    // Paths match without regard to case, and the newer spelling replaces the older one.
    QTest::newRow("top again takes the new case")
            << QStringList{"/a", "/A"} << QStringList{"/A"} << 1;
    // The match is on the text alone: "/B/../A" is not taken for "/A".
    QTest::newRow("case-only difference moves up")
            << QStringList{"/a", "/b", "/B/../A", "/A"} << QStringList{"/A", "/B/../A", "/b"} << 3;
    QTest::newRow("nine kept") << nine << newestFirst << 9;
    QTest::newRow("tenth drops the ninth")
            << nine + QStringList{"/f10"}
            << QStringList{"/f10", "/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3", "/f2"} << 9;
    QTest::newRow("ninth moves to the top")
            << nine + QStringList{"/f1"}
            << QStringList{"/f1", "/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3", "/f2"} << 9;
    // "/F2" matches "/f2", eighth in the list, so it moves up, the count stays 9 and "/f1" becomes
    // last.
    QTest::newRow("eighth moves without growing")
            << nine + QStringList{"/F2"}
            << QStringList{"/F2", "/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3", "/f1"} << 9;
}

void tst_RecentFiles::addRecentFile()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, list);
    QFETCH(int, recentCount);

    for (const QString &path : added)
        Module1::AddRecentFile(t->frame(), path);
    const RecentFiles::Items &items = t->frame().menus->mnuFileRecent;
    QCOMPARE(entries(items), list);
    QVERIFY(items[0]->isVisible()); // the separator
    QCOMPARE(int(t->frame().module().RecentCount), recentCount);
}

void tst_RecentFiles::everyWindowGetsTheList()
{
    frmChild *first = t->newDocument();
    frmChild *second = t->newDocument();
    // Before any path is added, the separator is hidden as well.
    QVERIFY(!first->menus->mnuFileRecent[0]->isVisible());
    Module1::AddRecentFile(t->frame(), "/one & two.txt");
    for (frmChild *window : {first, second}) {
        QVERIFY(window->menus->mnuFileRecent[0]->isVisible());
        QCOMPARE(entries(window->menus->mnuFileRecent), QStringList{"/one & two.txt"});
        // The "&" of the path shows as itself; the access key is the digit.
        QCOMPARE(window->menus->mnuFileRecent[1]->text(), QStringLiteral("&1 /one && two.txt"));
    }
    // A window made after the add gets the list too.
    frmChild *third = t->newDocument();
    QCOMPARE(entries(third->menus->mnuFileRecent), QStringList{"/one & two.txt"});
    QVERIFY(third->menus->mnuFileRecent[0]->isVisible());
}

void tst_RecentFiles::entryOpensItsFile()
{
    const QString path = t->writeFile("R&D notes.txt", "hello\r\n");
    Module1::AddRecentFile(t->frame(), path);
    Module1::AddRecentFile(t->frame(), "/elsewhere.txt");
    // From the frame's own menu, while no document window is open.
    t->frame().menus->mnuFileRecent[2]->trigger();
    QCOMPARE(t->frame().module().Docs.Count(), 1);
    frmChild *window = t->document(1);
    QCOMPARE(window->Caption(), path);
    QCOMPARE(window->Text1->Text(), QByteArray("hello\r\n"));
    // Opening through the entry moves its path to the top.
    QCOMPARE(entries(t->frame().menus->mnuFileRecent), QStringList({path, "/elsewhere.txt"}));
    QVERIFY(t->prompts->records.isEmpty());
}

void tst_RecentFiles::entryOfAVanishedFile()
{
    frmChild *window = t->newDocument();
    const QString path = t->dir.filePath("gone.txt");
    Module1::AddRecentFile(t->frame(), path);
    window->menus->mnuFileRecent[1]->trigger();
    QCOMPARE(t->prompts->records.size(), 1);
    // The prompt joins the path and the system's text for ENOENT with two CRs.
    QCOMPARE(t->prompts->records.first().prompt,
             QStringLiteral("Can't open file: ") + path + QStringLiteral("\r\r")
                     + QString::fromLocal8Bit(std::strerror(ENOENT)));
    // The entry stays, and no window was opened besides the one made first.
    QCOMPARE(entries(t->frame().menus->mnuFileRecent), QStringList{path});
    QCOMPARE(t->frame().module().Docs.Count(), 1);
}

QTEST_MAIN(tst_RecentFiles)
#include "tst_recentfiles.moc"
