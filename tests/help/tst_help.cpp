/*
 * Qt Test cases for the help menu commands, the help file's content and the About window. Each
 * test and data row gets a fresh TestFrame from init, which cleanup drops, so no window or dialog
 * backend carries over. Most tests read back the help path that the frame's scripted dialogs
 * recorded. The failure, reuse and typing tests instead install the real QtDialogBackend through
 * realViewer, so they can watch the visible help window and where the keyboard goes. The help
 * file's text is parsed once into m_help and shared by every test that reads it.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/command_line.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "help/frmabout.h"
#include "help/help_commands.h"
#include "html/frmheading.h"
#include "html/tag_lists.h"
#include "platform/common_dialog.h"
#include "platform/pictures.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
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
    void helpFileOfAnInstalledCopy_data();
    void helpFileOfAnInstalledCopy();
    void helpNamesEveryCommand_data();
    void helpNamesEveryCommand();
    void helpOnListFiles_data();
    void helpOnListFiles();
    void helpNamesParagraphWrapKey();
    void helpFileFailure_data();
    void helpFileFailure();
    void helpWindowReused();
    void typingAfterHelp_data();
    void typingAfterHelp();
    void aboutCloses_data();
    void aboutCloses();
    void aboutLinks_data();
    void aboutLinks();
    void aboutFitsLargeFonts_data();
    void aboutFitsLargeFonts();
    void dialogButtons_data();
    void dialogButtons();
    void programIconSharpAtAnySize();

private:
    // The help file's text, as the help window shows it.
    QTextDocument *helpDocument();
    // The program's own help viewer in place of the scripted one.
    QtDialogBackend &realViewer();
    // Collects the visible top-level QTextBrowser windows, which is how the tests count open help
    // windows without knowing who created them.
    static QList<QTextBrowser *> helpWindows();

    // Recreated by init before each test function and data row, and destroyed by cleanup; data
    // functions cannot use it because init has not run for them.
    std::unique_ptr<TestFrame> t;
    // Filled on the first helpDocument call. It stays empty if the file cannot be read, so each
    // later call tries to read it again.
    QTextDocument m_help;
};

// Builds a real backend for the frame's cdlDlg1 and hands it over with the unique_ptr.
QtDialogBackend &tst_Help::realViewer()
{
    auto viewer = std::make_unique<QtDialogBackend>(&t->frame());
    // The reference is taken before the move, because viewer is null after it. It stays usable
    // only while cdlDlg1 keeps this backend, at most until cleanup destroys the frame.
    QtDialogBackend &out = *viewer;
    t->frame().cdlDlg1.setBackend(std::move(viewer));
    return out;
}

QTextDocument *tst_Help::helpDocument()
{
    if (m_help.isEmpty()) {
        // QUILLIX_HELP_FILE is a compile-time path to the help file; a failed open leaves m_help
        // empty.
        QFile file(QStringLiteral(QUILLIX_HELP_FILE));
        if (file.open(QIODevice::ReadOnly))
            m_help.setHtml(QString::fromUtf8(file.readAll()));
    }
    return &m_help;
}

QList<QTextBrowser *> tst_Help::helpWindows()
{
    QList<QTextBrowser *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // qobject_cast yields null for top-level widgets that are not text browsers, so only
        // visible browsers are kept.
        if (auto *browser = qobject_cast<QTextBrowser *>(w); browser && browser->isVisible())
            out << browser;
    }
    return out;
}

void tst_Help::init()
{
    t = std::make_unique<TestFrame>();
    // A fixed prefix with a trailing slash. The contents test expects the request to be exactly
    // this prefix followed by the file name, which shows AppDir is joined as it stands.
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
    // The same checks run on the document window's Help menu and on the frame's own menu, which is
    // used when no document is open; both must carry F1.
    QAction *item = document ? t->newDocument()->menus->mnuHelpContents
                             : t->frame().menus->mnuHelpContents;
    QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F1));
    item->trigger();
    QCOMPARE(t->dialogs->helpRequests, QStringList{"/opt/quillix/Quillix.html"});
    QCOMPARE(t->frame().cdlDlg1.HelpCommand, 3);
    // The request must not raise any prompt.
    QVERIFY(t->prompts->records.isEmpty());
}

void tst_Help::helpFileBesideTheProgram()
{
    QFile help(QStringLiteral(QUILLIX_HELP_FILE));
    QVERIFY(help.open(QIODevice::ReadOnly));
    QVERIFY(help.readAll().contains("<h1>Quillix Help</h1>"));
}

void tst_Help::helpFileOfAnInstalledCopy_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("besideIsDirectory");
    QTest::addColumn<QString>("shown"); // relative to the installation prefix
    // The expected path is relative to the prefix; cleanPath is applied to the data directory and
    // to the expected path, so any dot segments in kInstalledDataDir resolve the same way on both
    // sides.
    const QString installed = QStringLiteral("bin/%1/Quillix.html")
                                      .arg(QLatin1String(HelpCommands::kInstalledDataDir));
    QTest::newRow("installed copy") << false << true << false << installed;
    QTest::newRow("build tree") << true << false << false << "bin/Quillix.html";
    QTest::newRow("both: the one beside the program")
            << true << true << false << "bin/Quillix.html";
    // A directory named like the help file beside the program does not count as the file, so the
    // installed copy wins.
    QTest::newRow("a directory beside the program") << false << true << true << installed;
    // With no file anywhere, the request still names the place beside the program, so the failure
    // reports that path.
    QTest::newRow("neither: the failure names the place beside the program")
            << false << false << false << "bin/Quillix.html";
}

void tst_Help::helpFileOfAnInstalledCopy()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(bool, besideIsDirectory);
    QFETCH(QString, shown);
    // A prefix laid out as the install rules lay it out: bin/ and the data directory.
    const QDir prefix(t->dir.path());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString data = QDir::cleanPath(bin + QLatin1Char('/')
                                         + QLatin1String(HelpCommands::kInstalledDataDir));
    // Both directories are created before any file is written; the data directory may sit inside
    // bin, depending on kInstalledDataDir.
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(data));
    // True only if the file opens and at least one byte is written.
    auto write = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("<h1>Quillix Help</h1>") > 0;
    };
    if (beside)
        QVERIFY(write(bin + QStringLiteral("/Quillix.html")));
    if (besideIsDirectory)
        QVERIFY(QDir(bin).mkdir(QStringLiteral("Quillix.html")));
    if (installed)
        QVERIFY(write(data + QStringLiteral("/Quillix.html")));

    // AppDir gets a trailing slash, matching the form init uses.
    t->frame().module().AppDir = bin + QLatin1Char('/');
    t->newDocument()->menus->mnuHelpContents->trigger();
    // For example, the "build tree" row expects the temp dir followed by bin/Quillix.html, after
    // cleanPath.
    QCOMPARE(t->dialogs->helpRequests, QStringList{QDir::cleanPath(prefix.filePath(shown))});
}

void tst_Help::helpNamesEveryCommand_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keys");
    // The captions as the menus show them, without the access key's & and the key text
    // some of them carry after a wide gap.
    TestFrame frame;
    // A local frame is used because this data function runs before init, so t is not set yet.
    frmChild *document = frame.newDocument();
    const ChildMenus &c = *document->menus;
    const FrameMenus &f = *frame.frame().menus;
    const QList<QMenu *> menus{c.mnuFile,
                               c.mnuEdit,
                               c.mnuInsert,
                               c.mnuSearch,
                               c.mnuOptions,
                               c.mnuWindow,
                               c.mnuHelp,
                               f.mnuFile,
                               f.mnuEdit,
                               f.mnuOptions,
                               f.mnuHelp};
    // Two or more whitespace characters separate a caption from its key text; for example "&Copy"
    // followed by a wide gap and "Ctrl+C" becomes "Copy" once & is removed and the text is split.
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    // Matches items that start with a digit and a space, with an optional &, such as "&1 " before
    // a recent file name.
    static const QRegularExpression numbered(QStringLiteral("^&?\\d "));
    QSet<QString> seen;
    for (QMenu *menu : menus) {
        const QString title = menu->title().remove(QLatin1Char('&'));
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || item->text().isEmpty() || item->text().contains(numbered))
                continue; // recent files, their empty places and the window list
            const QString caption = item->text().remove(QLatin1Char('&')).split(gap).first();
            const QString keys = item->shortcut().toString(QKeySequence::PortableText);
            // Caption plus keys is the dedupe key, so a command shown in both the frame's and the
            // document's menus gives only one row, while the same caption with different keys
            // gives two.
            if (!seen.contains(caption + keys)) {
                seen.insert(caption + keys);
                // Row names read like "File > Open", taken from the menu title with its & removed.
                QTest::addRow("%s > %s", qPrintable(title), qPrintable(caption)) << caption << keys;
            }
        }
    }
}

void tst_Help::helpNamesEveryCommand()
{
    QFETCH(QString, caption);
    QFETCH(QString, keys);
    // simplified collapses line breaks and runs of spaces, so a caption that wraps in the help
    // text still matches.
    const QString text = helpDocument()->toPlainText().simplified();
    // The caption match ignores case; the key text below must appear exactly as the portable form,
    // for example "Ctrl+Shift+S".
    QVERIFY2(text.contains(caption, Qt::CaseInsensitive), qPrintable(caption));
    QVERIFY2(keys.isEmpty() || text.contains(keys), qPrintable(keys));
    // A key that writes an entity shows the entity as written.
    QVERIFY(text.contains(QStringLiteral("Ctrl+Space &nbsp;")));
}

void tst_Help::helpOnListFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("tags") << "tag";
    QTest::newRow("attributes") << "att";
}

void tst_Help::helpOnListFiles()
{
    // A new list file sends the user to the help ("See Help on Insert | Tag."): the help
    // has that topic, and its chapter on the lists tells the file's name and format.
    QFETCH(QString, kind);
    // AppDir moves from the fixed prefix to the test's own directory before the list file is
    // opened.
    t->frame().module().AppDir = t->dir.path() + QLatin1Char('/');
    TagLists::OpenListFile(t->frame(), kind, true);
    frmChild *list = t->frame().ActiveDocument();
    QVERIFY(list);
    // Exactly two pieces means one line, a CRLF, then the reference line with no trailing line
    // break.
    const QStringList instruction
            = QString::fromUtf8(list->Text1->Text()).split(QStringLiteral("\r\n"));
    QCOMPARE(instruction.size(), 2);
    static const QRegularExpression reference(QStringLiteral("^See Help on (.+) \\| (.+)\\.$"));
    // The reference line must have the form "See Help on Insert | Tag."; the two captured parts
    // become "Insert > Tag", the form the help's headings use.
    const QRegularExpressionMatch match = reference.match(instruction[1]);
    QVERIFY2(match.hasMatch(), qPrintable(instruction[1]));
    const QString topic = match.captured(1) + QStringLiteral(" > ") + match.captured(2);

    // The topic's heading, and the chapter around it: from the heading above it to the
    // next heading of that level.
    QTextDocument *help = helpDocument();
    QTextBlock heading;
    // Stops at the first heading whose text equals the topic.
    for (QTextBlock b = help->begin(); b.isValid() && !heading.isValid(); b = b.next()) {
        QString text = b.text().trimmed();
        // A trailing "..." is removed from the block text, so a heading written "Insert > Tag..."
        // still matches.
        text.remove(QRegularExpression(QStringLiteral("\\.\\.\\.$")));
        if (b.blockFormat().headingLevel() > 0 && text == topic)
            heading = b;
    }
    QVERIFY2(heading.isValid(), qPrintable(topic));
    QTextBlock start = heading;
    // Walks back to the nearest heading with a smaller level number than the topic's, which is the
    // enclosing chapter. For example, a level-3 topic under a level-2 chapter starts the chapter
    // at that level-2 heading.
    while (start.blockFormat().headingLevel() == 0
           || start.blockFormat().headingLevel() >= heading.blockFormat().headingLevel())
        start = start.previous();
    QString chapter;
    // Gathers blocks from the chapter heading until the next heading of the same or a smaller
    // level number, or the end of the document.
    for (QTextBlock b = start;; b = b.next()) {
        chapter += b.text() + QLatin1Char('\n');
        const int level = b.next().blockFormat().headingLevel();
        if (!b.next().isValid() || (level > 0 && level <= start.blockFormat().headingLevel()))
            break;
    }
    chapter = chapter.simplified();
    // The chapter must name the list file by its bare file name, as ListPath gives it for this
    // kind.
    QVERIFY2(chapter.contains(QFileInfo(TagLists::ListPath(t->frame(), kind)).fileName()),
             qPrintable(chapter));
    for (const char *told : {"one item on each line", "upper case", "end tag", "Where they live"})
        QVERIFY2(chapter.contains(QLatin1String(told)), told);
}

void tst_Help::helpNamesParagraphWrapKey()
{
    // The key that the help gives for Paragraph Wrap is the one that wraps.
    static const QRegularExpression key(QStringLiteral("Paragraph Wrap \\((Ctrl\\+\\w)"));
    const QRegularExpressionMatch named = key.match(helpDocument()->toPlainText().simplified());
    QVERIFY(named.hasMatch());
    const QKeySequence keys(named.captured(1), QKeySequence::PortableText);
    QVERIFY(!keys.isEmpty());
    frmChild *document = t->insertedDocument("ab\r\ncd\r\n", 1, 0);
    // Sends only the first combination of the parsed sequence to the editor widget, the way a user
    // would press it.
    QTest::keyClick(document->Text1, keys[0].key(), keys[0].keyboardModifiers());
    // Wrapping must join the two lines with a single space, so the text starts "ab cd".
    QVERIFY2(document->Text1->Text().startsWith("ab cd"), document->Text1->Text()); // joined
}

void tst_Help::helpFileFailure_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("missing") << false;
    QTest::newRow("a directory in its place") << true;
}

void tst_Help::helpFileFailure()
{
    QFETCH(bool, directory);
    // With the real viewer a missing file reaches the user as a message, instead of being only
    // recorded.
    realViewer();
    t->frame().module().AppDir = t->dir.path() + QLatin1Char('/');
    // The expected failing path is the file name directly under AppDir.
    const QString path = t->dir.filePath(QStringLiteral("Quillix.html"));
    if (directory)
        QVERIFY(QDir().mkdir(path));
    t->newDocument()->menus->mnuHelpContents->trigger();
    QCOMPARE(t->prompts->records.size(), 1);
    const auto &message = t->prompts->records.first();
    QCOMPARE(message.kind, ScriptedPrompts::Record::Message);
    // The message must contain the full path that failed, in both rows.
    QVERIFY2(message.prompt.contains(path), qPrintable(message.prompt));
    // A failure must leave no help window open.
    QVERIFY(helpWindows().isEmpty());
}

void tst_Help::helpWindowReused()
{
    QtDialogBackend &viewer = realViewer();
    // AppDir points at the directory of the real help file, so the viewer can open it.
    t->frame().module().AppDir
            = QFileInfo(QStringLiteral(QUILLIX_HELP_FILE)).absolutePath() + QLatin1Char('/');
    frmChild *document = t->newDocument();
    document->menus->mnuHelpContents->trigger();
    // A second F1, this time from the frame's menu, must not open another window.
    t->frame().menus->mnuHelpContents->trigger();
    QCOMPARE(helpWindows().size(), 1);
    QTextBrowser *help = viewer.helpViewer();
    QVERIFY(help);

    // Put out of sight behind the frame, then F1 from the frame and from the document.
    help->showMinimized();
    t->frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t->frame()));
    t->frame().menus->mnuHelpContents->trigger();
    document->menus->mnuHelpContents->trigger();
    // The very same browser is reused, not replaced by a new one.
    QCOMPARE(helpWindows(), QList<QTextBrowser *>{help});
    QVERIFY(!help->isMinimized());
    // Bringing the help back must not take activation away from the frame.
    QCOMPARE(QApplication::activeWindow(), &t->frame()); // the keyboard stays with the document
    QVERIFY(t->prompts->records.isEmpty());

    // Once closed, F1 makes a new one.
    help->close();
    // Polled with QTRY because the viewer's pointer clears only after the close has been processed
    // by the event loop.
    QTRY_VERIFY(!viewer.helpViewer());
    // With the old window gone, F1 must create a new one.
    document->menus->mnuHelpContents->trigger();
    QCOMPARE(helpWindows().size(), 1);
}

void tst_Help::typingAfterHelp_data()
{
    QTest::addColumn<bool>("helpOpen");
    QTest::newRow("first F1") << false;
    QTest::newRow("F1 with the help window open") << true;
}

void tst_Help::typingAfterHelp()
{
    // F1 in a document shows the help and leaves the keyboard with the document: the
    // next key typed goes into its text.
    QFETCH(bool, helpOpen);
    QtDialogBackend &viewer = realViewer();
    t->frame().module().AppDir
            = QFileInfo(QStringLiteral(QUILLIX_HELP_FILE)).absolutePath() + QLatin1Char('/');
    frmChild *document = t->newDocument();
    QVERIFY(QTest::qWaitForWindowActive(&t->frame()));
    if (helpOpen) {
        // Shown before, and the user went back to the document.
        document->menus->mnuHelpContents->trigger();
        QVERIFY(viewer.helpViewer());
        t->frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t->frame()));
    }
    // F1 is sent as a key to the focused window rather than by triggering the action, so the
    // shortcut path is what gets tested.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F1);
    QCOMPARE(helpWindows().size(), 1);
    // Polled, since showing the help may briefly move activation before it returns to the frame.
    QTRY_COMPARE(QApplication::activeWindow(), &t->frame());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_X);
    // An unmodified X key types a lowercase "x" into the document's text.
    QCOMPARE(document->Text1->Text(), QByteArray("x"));
    // Typing must not close or hide the help window.
    QVERIFY(helpWindows().first()->isVisible());
    QVERIFY(t->prompts->records.isEmpty());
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
    // The zero-delay timer fires inside the modal About window's event loop, because the trigger
    // below blocks until the window closes. A failed check inside the lambda returns only from the
    // lambda, so seen tells whether the window was reached at all.
    QTimer::singleShot(0, this, [&] {
        auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        seen = true;
        QCOMPARE(about->windowTitle(), QStringLiteral("About Quillix"));
        QCOMPARE(about->Label1->text(), QStringLiteral("Quillix version 2.10"));
        // The version that quillix --version tells.
        QCOMPARE(about->Label1->text() + QLatin1Char('\n'), CommandLine::version());
        QCOMPARE(about->Label3->text(), QStringLiteral("Please report bugs to:"));
        // Only the addresses the build names, and never a made-up one.
        QCOMPARE(about->lblAdres[0]->isVisible(), !frmAbout::WebAddress().isEmpty());
        QCOMPARE(about->lblAdres[1]->isVisible(), !frmAbout::ReportAddress().isEmpty());
        for (QLabel *link : about->lblAdres)
            QVERIFY2(!link->text().contains(QStringLiteral("example.")), qPrintable(link->text()));
        QCOMPARE(about->cmdOK->text(), QStringLiteral("&OK"));
        // The int column is cast back to Qt::Key; both Return and Escape must close the window.
        QTest::keyClick(about, Qt::Key(key));
    });
    t->frame().menus->mnuHelpAbout->trigger(); // returns when the window has closed
    QVERIFY(seen);
    // Once trigger returns, no modal widget may remain open.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_Help::aboutLinks_data()
{
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("report");
    QTest::newRow("no address") << QString() << QString();
    QTest::newRow("both") << "https://www.example.org/quillix"
                          << "bugs@example.org";
    QTest::newRow("only the report address") << QString() << "bugs@example.org";
}

void tst_Help::aboutLinks()
{
    // A link shows only with an address, and in the palette's link colour: on a dark
    // palette the light link colour, not a fixed blue.
    QFETCH(QString, web);
    QFETCH(QString, report);
    const QPalette desktop = QApplication::palette();
    // Puts the desktop palette back when the test returns, even when a failed check returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    // A dark window colour with light text and a light link colour, so a fixed blue link would
    // fail the comparison.
    QPalette dark(QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    QApplication::setPalette(dark);

    frmAbout about(&t->frame(), web, report);
    // The window lives on the stack, so delete-on-close must be off, or closing it would delete it
    // a second time.
    about.setAttribute(Qt::WA_DeleteOnClose, false);
    about.show();
    QCOMPARE(about.lblAdres[0]->isVisible(), !web.isEmpty());
    QCOMPARE(about.lblAdres[1]->isVisible(), !report.isEmpty());
    // The "Please report bugs to:" label shows only together with a report address.
    QCOMPARE(about.Label3->isVisible(), !report.isEmpty());
    if (!web.isEmpty())
        QCOMPARE(about.lblAdres[0]->text(), web);
    if (!report.isEmpty())
        QCOMPARE(about.lblAdres[1]->text(), QStringLiteral("mailto:") + report);
    // Every address label is checked, hidden ones too, so each follows the palette's link colour.
    for (QLabel *link : about.lblAdres) {
        const QColor ink = link->palette().color(link->foregroundRole());
        QCOMPARE(ink, dark.color(QPalette::Link));
    }
    // A change of the desktop's palette while the window is open reaches the links too.
    QApplication::setPalette(desktop);
    for (QLabel *link : about.lblAdres)
        QTRY_COMPARE(link->palette().color(link->foregroundRole()), desktop.color(QPalette::Link));
}

void tst_Help::aboutFitsLargeFonts_data()
{
    QTest::addColumn<double>("points");
    QTest::newRow("usual desktop font") << 10.0;
    QTest::newRow("large desktop font") << 20.0;
    QTest::newRow("very large desktop font") << 32.0;
}

void tst_Help::aboutFitsLargeFonts()
{
    // Every text of the window shows whole, inside the window, whatever the desktop's font.
    QFETCH(double, points);
    const QFont desktop = QApplication::font();
    // Restores the desktop font when the test returns, even after a failed check.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    QFont large = desktop;
    large.setPointSizeF(points);
    QApplication::setFont(large);

    frmAbout about(&t->frame());
    about.setAttribute(Qt::WA_DeleteOnClose, false);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const auto widgets = about.findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Only visible labels and push buttons are checked; other children and hidden labels are
        // skipped.
        if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QPushButton *>(w)))
            continue;
        const QString what = qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                       : qobject_cast<QPushButton *>(w)->text();
        // The widget's rectangle, mapped into the window's coordinates, must lie inside the
        // window's rect.
        QVERIFY2(about.rect().contains(QRect(w->mapTo(&about, QPoint(0, 0)), w->size())),
                 qPrintable(what));
        // No label or button may be smaller than its size hint, so no text is cut off.
        QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                 qPrintable(what));
    }
}

void tst_Help::dialogButtons_data()
{
    QTest::addColumn<bool>("about");
    QTest::newRow("About") << true;
    QTest::newRow("heading prompt") << false;
}

void tst_Help::dialogButtons()
{
    QFETCH(bool, about);
    // Held through the QDialog base, so both dialogs go through the same checks.
    std::unique_ptr<QDialog> dialog;
    if (about)
        dialog = std::make_unique<frmAbout>(&t->frame());
    else
        dialog = std::make_unique<frmHeading>(t->frame());
    // The unique_ptr owns the dialog, so closing must not delete it as well.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show(); // the flags as the window system gets them
    const Qt::WindowFlags flags = dialog->windowFlags();
    // Each dialog must have a title bar and a close button, but no minimize or maximize button.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
}

void tst_Help::programIconSharpAtAnySize()
{
    // The windows' icon is drawn from its SVG at the size asked for, not a small bitmap
    // blown up: at twice the scale, and at the theme's largest size and beyond.
    const QIcon icon = Pictures::programIcon();
    QVERIFY(!icon.isNull());
    // A 512 by 512 request must not be capped at a smaller stored size.
    QCOMPARE(icon.actualSize(QSize(512, 512)), QSize(512, 512));
    // At a device pixel ratio of 2, a 32 by 32 request gives 64 by 64 physical pixels.
    const QPixmap doubled = icon.pixmap(QSize(32, 32), 2.0);
    QCOMPARE(doubled.size(), QSize(64, 64));
    // The logical size stays 32 by 32, so layouts see the size they asked for.
    QCOMPARE(doubled.deviceIndependentSize(), QSizeF(32, 32));
    const QImage picture = icon.pixmap(256, 256).toImage();
    QCOMPARE(picture.size(), QSize(256, 256));
    // The corner pixel lies outside the drawn page and must be fully transparent.
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);       // transparent around the page
    // A point low in the middle lies on the page and must be fully opaque.
    QCOMPARE(qAlpha(picture.pixel(128, 200)), 255); // the page itself
}

// QTEST_MAIN creates the application object and runs every private slot of tst_Help as a test.
QTEST_MAIN(tst_Help)
#include "tst_help.moc"
