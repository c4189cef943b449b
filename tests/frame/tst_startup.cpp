/*
 * Tests how the frame starts and shuts down: its window place and options, recent files, the first
 * search text, the command line, toolbar layouts and dropped files. init gives each test a fresh
 * temporary directory and points the XDG config and runtime folders and QSettings into it; cleanup
 * destroys the frame before that directory. Settings are seeded with store() before start(), which
 * parses the arguments, builds a Startup request and loads a frame from makeFrame(). That frame
 * has scripted prompts and dialogs, so messages are recorded instead of shown. After close() or
 * Startup::Unload, stored() reads the written values back from the INI file.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "editing/recent_files.h"
#include "frame/command_line.h"
#include "frame/frame_menus.h"
#include "frame/frame_settings.h"
#include "frame/frmparent.h"
#include "frame/startup.h"
#include "platform/ini_reader.h"
#include "platform/menu_items.h"
#include "platform/settings_store.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "platform/toolbar_customize.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Prefix under which stored() looks up each name in the INI file that store() fills through
// SettingsStore.
const QString kGroup = QStringLiteral("Software/ZR/Quillix/");

// The main toolbar as the frame builds it.
const QStringList kDesignedMainKeys{"new",
                                    "newHtml",
                                    "open",
                                    "SaveAs",
                                    "p5",
                                    "Cut",
                                    "Copy",
                                    "Paste",
                                    "p9",
                                    "Upper",
                                    "Lower",
                                    "Proper",
                                    "p13",
                                    "Font",
                                    "p15",
                                    "TileH",
                                    "TileV"};

// The designed place and size, 915, 2205, 8700 and 6135 twips, at 15 twips a pixel.
const QRect kDesignedPlace(61, 147, 580, 409);

// Combines pos(), which Qt gives for the window frame's corner, with size(), which excludes the
// frame; every expected place below is written against this pair, not against geometry().
QRect frameRect(const frmParent &frame)
{
    return QRect(frame.pos(), frame.size());
}

// A window that is maximized still counts when other state flags are set along with it.
bool isMaximized(const frmParent &frame)
{
    return frame.windowState().testFlag(Qt::WindowMaximized);
}

// The paths of the visible recent-file entries of a File menu; "separator" first when
// item 0 shows.
QStringList recentEntries(const std::array<QAction *, 10> &items)
{
    // Item 0 is the separator and items 1 to 9 are the entries, each read by its caption.
    QStringList out;
    if (items[0]->isVisible())
        out << QStringLiteral("separator");
    // Hidden items are skipped, so a hidden entry in the middle only shortens the list rather than
    // leaving a gap.
    for (int i = 1; i < 10; ++i) {
        if (items[i]->isVisible())
            out << MenuItems::caption(items[i]);
    }
    return out;
}

// What is at a path, links not followed: "missing", "file", "fifo", "folder", "other" or
// "link to " and the link's target.
QString pathKind(const QString &path)
{
    // lstat, not stat, so a symbolic link is reported as itself even when its target is a FIFO or
    // does not exist.
    struct stat status;
    // A dangling link does not land here: lstat still succeeds on the link.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    // Anything that is not a regular file, FIFO or folder, such as a socket, is "other".
    return S_ISREG(status.st_mode)    ? QStringLiteral("file")
           : S_ISFIFO(status.st_mode) ? QStringLiteral("fifo")
           : S_ISDIR(status.st_mode)  ? QStringLiteral("folder")
                                      : QStringLiteral("other");
}

// While it lives, opens a FIFO for writing whenever a reader waits on it, so that a read
// that should never have started ends at once instead of blocking the test for good.
class FifoGuard
{
public:
    // The thread starts here and reads m_path and m_stop, which are already built because m_thread
    // is declared after them.
    explicit FifoGuard(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] { run(); })
    {}
    // Joining waits at most for one more open attempt and one 10 ms sleep; the thread must not
    // outlive the path it polls.
    ~FifoGuard()
    {
        m_stop = true;
        m_thread.join();
    }
    // Whether something opened the FIFO to read it.
    bool released() const { return m_released; }

private:
    // Polls every 10 ms until stopped; a reader blocked opening the FIFO is released by the
    // successful write open, and the immediate close gives it end of file.
    void run()
    {
        while (!m_stop) {
            // Without a reader waiting, a non-blocking open for writing fails.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                // Only recorded, so the test can still fail after the blocked read has been let
                // go.
                m_released = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Encoded once, since run() calls open() with it on every pass.
    QByteArray m_path;
    // Atomic because the destructor writes it on the test thread while run() reads it.
    std::atomic_bool m_stop{false};
    // Written by the worker thread and read by released() on the test thread.
    std::atomic_bool m_released{false};
    // Must stay the last member: the constructor starts it running run(), which uses the members
    // above.
    std::thread m_thread;
};

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWithoutSettings();
    void storedSettingsAtLoad_data();
    void storedSettingsAtLoad();
    void placeAndOptionsSurviveARestart();
    void endingMaximizedOrMinimized_data();
    void endingMaximizedOrMinimized();
    void leftEdgeIsStoredInFiveCharacters_data();
    void leftEdgeIsStoredInFiveCharacters();
    void handedOverStartWritesNothing();
    void placeOffTheScreen_data();
    void placeOffTheScreen();
    void settingsPathKinds_data();
    void settingsPathKinds();

    void storedRecentFilesAreShown();
    void recentFilesWritten_data();
    void recentFilesWritten();

    void findTextFromTheTcFile_data();
    void findTextFromTheTcFile();
    void readProfileString_data();
    void readProfileString();

    void commandLineOpensItsFiles();
    void commandLineWhoseFilesAllFail();
    void splitCommandLine_data();
    void splitCommandLine();
    void parseArguments_data();
    void parseArguments();
    void caretOnTheLineAsked_data();
    void caretOnTheLineAsked();

    void toolbarLayoutAtLoad_data();
    void toolbarLayoutAtLoad();
    void clickAfterRestoredLayout_data();
    void clickAfterRestoredLayout();

    void droppedFiles_data();
    void droppedFiles();

private:
    // A new frame with scripted prompts and dialogs, not loaded yet; any earlier frame goes.
    frmParent &makeFrame();
    // A new frame, loaded as the program starts it with these arguments (in the current
    // directory); false when they are not a start that runs, or its start-up failed.
    bool start(const QStringList &arguments = {});
    // Writes "name=value" pairs to the settings, as an earlier run left them.
    static void store(const QStringList &pairs);
    // A value as the settings file holds it; invalid when it is not there.
    QVariant stored(const QString &name) const;
    // Where the settings written under the temporary config folder end up as an INI file.
    QString confPath() const;
    // Aborts the whole run when the bytes cannot all be written, since no test can go on without
    // its file; returns the full path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // The captions of all documents in table order.
    QStringList captions() const;

    // Owns the temporary folder holding the settings, runtime folder and every file a test writes.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<frmParent> frame;
    // Not owning: the frame owns the prompts, so this is cleared whenever the frame goes.
    ScriptedPrompts *prompts = nullptr;
};

void tst_Startup::initTestCase()
{
    // The twips in the rows below are written for 15 twips to the pixel.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, the ratio every twips value in the tables depends
    // on.
    QCOMPARE(screen->logicalDotsPerInchX(), 96.0);
    QCOMPARE(screen->logicalDotsPerInchY(), 96.0);
}

void tst_Startup::init()
{
    // Replaced before each test, so no settings or files carry over from the one before.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const QString config = dir->filePath(QStringLiteral("config"));
    const QString run = dir->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(run));
    // Owner-only access on the runtime folder, as XDG requires of it.
    QVERIFY(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    // QSettings looks at XDG_CONFIG_HOME once per process; every test gets its own file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    // System-scope settings are looked for inside the temporary folder too, so nothing installed
    // on the machine is read as a fallback.
    QSettings::setPath(
            QSettings::NativeFormat, QSettings::SystemScope, dir->filePath(QStringLiteral("xdg")));
}

void tst_Startup::cleanup()
{
    // The frame goes first, while the folder it may still write to exists.
    frame.reset();
    // The prompts died with the frame.
    prompts = nullptr;
    dir.reset();
}

frmParent &tst_Startup::makeFrame()
{
    // The old frame is destroyed before the new one is built, so two frames never exist together.
    frame.reset();
    frame = std::make_unique<frmParent>();
    auto scriptedPrompts = std::make_unique<ScriptedPrompts>();
    // The raw pointer is taken before ownership moves into the frame.
    prompts = scriptedPrompts.get();
    frame->setPrompts(std::move(scriptedPrompts));
    // The frame's file dialogs are scripted as well, so no real dialog opens during a test.
    frame->cdlDlg1.setBackend(std::make_unique<ScriptedDialogs>());
    return *frame;
}

bool tst_Startup::start(const QStringList &arguments)
{
    const CommandLine::Invocation invocation = CommandLine::Parse(arguments);
    // Help, Version and Error end here without building a frame, so the previous frame, if any,
    // stays.
    if (invocation.action != CommandLine::Invocation::Run)
        return false;
    // Arguments go to Startup as encoded bytes, the form argv would give them.
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes << QFile::encodeName(argument);
    const Startup::Request request
            = Startup::Requested(invocation, bytes, QFile::encodeName(QDir::currentPath()));
    // Load gets the files, the working directory and what Requested refused, exactly as the
    // program's start would pass them.
    return Startup::Load(makeFrame(), request.files, request.workingDirectory, request.refused);
}

void tst_Startup::store(const QStringList &pairs)
{
    // Written through the same store the program uses, so the file looks as an earlier run left
    // it.
    SettingsStore settings(QStringLiteral("Software\\ZR\\Quillix"));
    for (const QString &pair : pairs) {
        // Splits at the first '=', so a value such as a path may itself contain '='.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        settings.Write(pair.left(equals), pair.mid(equals + 1));
    }
    // Synced so the file is on disk before the frame reads it.
    settings.Sync();
}

QVariant tst_Startup::stored(const QString &name) const
{
    // Opened fresh on each call, so it sees what the frame wrote since the last read.
    const QSettings file(confPath(), QSettings::IniFormat);
    return file.value(kGroup + name);
}

QString tst_Startup::confPath() const
{
    return dir->filePath(QStringLiteral("config/ZR/Quillix.conf"));
}

QString tst_Startup::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList tst_Startup::captions() const
{
    QStringList out;
    const DocTable &Docs = frame->module().Docs;
    // The document table counts from 1 up to Count().
    for (int i = 1; i <= Docs.Count(); ++i)
        out << Docs[i].Frm->Caption();
    return out;
}

// Place, size and state ----------------------------------------------------------------

void tst_Startup::firstStartWithoutSettings()
{
    // With no settings at all the frame starts visible and maximized.
    QVERIFY(start());
    QVERIFY(frame->isVisible());
    QVERIFY(isMaximized(*frame));
    // Leaving the maximized state shows the normal place, which must be the designed one.
    frame->setWindowState(Qt::WindowNoState);
    QCOMPARE(frameRect(*frame), kDesignedPlace);

    const ModuleState &module = frame->module();
    QCOMPARE(module.IncludeEndTags, std::int16_t(0));
    QCOMPARE(module.FindText, QString());
    QVERIFY(module.AppDir.endsWith(QLatin1Char('/')));
    QCOMPARE(recentEntries(frame->menus->mnuFileRecent), QStringList());

    // A start without files leaves exactly one empty document, Document1, tagged "1" and active.
    QCOMPARE(module.Docs.Count(), 1);
    frmChild *first = module.Docs[1].Frm;
    QCOMPARE(first->Caption(), QStringLiteral("Document1"));
    QCOMPARE(first->Tag(), QStringLiteral("1"));
    QCOMPARE(frame->ActiveDocument(), first);
    QCOMPARE(recentEntries(first->menus->mnuFileRecent), QStringList());
}

void tst_Startup::storedSettingsAtLoad_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QRect>("place"); // pixels, in the normal state
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("endTags");

    const QStringList normal{"_WindowState=0"};
    // 1500, 750, 6000 and 3000 twips at 15 a pixel give left 100, top 50, width 400 and height
    // 200.
    QTest::newRow("place and size")
            << normal + QStringList{"_Height=3000", "_Left=1500", "_Top=750", "_Width=6000"}
            << QRect(100, 50, 400, 200) << false << 0;
    // 6666 and -100 pixels, brought back onto the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 99990 / 15 = 6666 and -1500 / 15 = -100; with no size stored the designed 580 by 409 is
    // used, and the window is pushed back so its right edge meets the screen's and its top meets
    // the screen's top.
    QTest::newRow("five characters fit")
            << normal + QStringList{"_Left=99990", "_Top=-1500"}
            << QRect(screen.right() - 579, screen.top(), 580, 409) << false << 0;
    // "123456" is six characters, so the left edge is treated as not stored and the whole designed
    // place is used.
    QTest::newRow("six characters count as missing")
            << normal + QStringList{"_Left=123456"} << kDesignedPlace << false << 0;
    QTest::newRow("not a number counts as missing")
            << normal + QStringList{"_Width=wide"} << kDesignedPlace << false << 0;
    QTest::newRow("state 1 starts normal")
            << QStringList{"_WindowState=1"} << kDesignedPlace << false << 0;
    // Left 1500 / 15 = 100 is taken; the top and size stay as designed.
    QTest::newRow("state 2 starts maximized") << QStringList{"_WindowState=2", "_Left=1500"}
                                              << QRect(100, 147, 580, 409) << true << 0;
    // A state that is not a number starts maximized, as a start without settings does.
    QTest::newRow("state not a number starts maximized")
            << QStringList{"_WindowState=abc"} << kDesignedPlace << true << 0;
    // -1 turns end tags on; it is read as the number stored.
    QTest::newRow("end tags on") << QStringList{"_Endtag=-1"} << kDesignedPlace << true << -1;
    QTest::newRow("end tags off") << QStringList{"_Endtag=0"} << kDesignedPlace << true << 0;
}

void tst_Startup::storedSettingsAtLoad()
{
    QFETCH(QStringList, settings);
    QFETCH(QRect, place);
    QFETCH(bool, maximized);
    QFETCH(int, endTags);

    store(settings);
    QVERIFY(start());
    QCOMPARE(isMaximized(*frame), maximized);
    // A start never leaves the frame minimized, whatever the rows store.
    QVERIFY(!frame->windowState().testFlag(Qt::WindowMinimized));
    QCOMPARE(frame->module().IncludeEndTags, std::int16_t(endTags));
    // Unmaximized first, so the normal place can be compared.
    frame->setWindowState(Qt::WindowNoState);
    QCOMPARE(frameRect(*frame), place);
}

void tst_Startup::placeAndOptionsSurviveARestart()
{
    QVERIFY(start());
    frame->setWindowState(Qt::WindowNoState);
    frame->move(100, 120);
    frame->resize(640, 480);
    frame->module().IncludeEndTags = -1;
    // Closing writes the settings; every value is stored as a string.
    QVERIFY(frame->close());

    QVERIFY(QFile::exists(confPath()));
    // 480 × 15 = 7200, 100 × 15 = 1500, 120 × 15 = 1800 and 640 × 15 = 9600 twips; state 0 is
    // normal.
    QCOMPARE(stored("_Height"), QVariant(QStringLiteral("7200")));
    QCOMPARE(stored("_Left"), QVariant(QStringLiteral("1500")));
    QCOMPARE(stored("_Top"), QVariant(QStringLiteral("1800")));
    QCOMPARE(stored("_Width"), QVariant(QStringLiteral("9600")));
    QCOMPARE(stored("_WindowState"), QVariant(QStringLiteral("0")));
    QCOMPARE(stored("_Endtag"), QVariant(QStringLiteral("-1")));

    // A second start must read back the same place, state and option.
    QVERIFY(start());
    QVERIFY(!isMaximized(*frame));
    QCOMPARE(frameRect(*frame), QRect(100, 120, 640, 480));
    QCOMPARE(frame->module().IncludeEndTags, std::int16_t(-1));
}

void tst_Startup::endingMaximizedOrMinimized_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("storedState");
    QTest::addColumn<bool>("nextMaximized");

    // Ending maximized stores "2", so the next start is maximized; ending minimized stores "1", so
    // it starts normal.
    QTest::newRow("maximized") << int(Qt::WindowMaximized) << "2" << true;
    QTest::newRow("minimized") << int(Qt::WindowMinimized) << "1" << false;
}

void tst_Startup::endingMaximizedOrMinimized()
{
    QFETCH(int, state);
    QFETCH(QString, storedState);
    QFETCH(bool, nextMaximized);

    store({"_Height=3000", "_Left=1500", "_Top=750", "_Width=6000", "_WindowState=0"});
    QVERIFY(start());
    // The frame is moved while normal and then changed state; that moved place must not be
    // written.
    frame->move(200, 210);
    frame->resize(300, 310);
    frame->setWindowState(Qt::WindowState(state));
    // Unload writes what close() would, without closing.
    Startup::Unload(*frame);

    QCOMPARE(stored("_WindowState"), QVariant(storedState));
    // The place written is the one stored before the start, 3000, 1500, 750 and 6000 twips, not
    // the moved one.
    QCOMPARE(stored("_Height"), QVariant(QStringLiteral("3000")));
    QCOMPARE(stored("_Left"), QVariant(QStringLiteral("1500")));
    QCOMPARE(stored("_Top"), QVariant(QStringLiteral("750")));
    QCOMPARE(stored("_Width"), QVariant(QStringLiteral("6000")));

    QVERIFY(start());
    QCOMPARE(isMaximized(*frame), nextMaximized);
    frame->setWindowState(Qt::WindowNoState);
    // The normal place restored is the stored 100, 50, 400 by 200, not 200, 210, 300 by 310.
    QCOMPARE(frameRect(*frame), QRect(100, 50, 400, 200));
}

void tst_Startup::leftEdgeIsStoredInFiveCharacters_data()
{
    QTest::addColumn<int>("left"); // pixels
    QTest::addColumn<QString>("storedLeft");

    // 100 × 15 = 1500 twips fits as it is.
    QTest::newRow("four digits") << 100 << "1500";
    // -82 × 15 = -1230 is five characters and is kept whole.
    QTest::newRow("five characters") << -82 << "-1230";
    // -823 × 15 = -12345 is six characters; only the first five, "-1234", are written.
    QTest::newRow("six characters, negative") << -823 << "-1234";
    // 6667 × 15 = 100005 becomes its first five characters, "10000".
    QTest::newRow("six digits") << 6667 << "10000";
}

void tst_Startup::leftEdgeIsStoredInFiveCharacters()
{
    QFETCH(int, left);
    QFETCH(QString, storedLeft);

    QVERIFY(start());
    frame->setWindowState(Qt::WindowNoState);
    frame->move(left, 100);
    // Checks the window system took the position exactly, so the stored value follows from this
    // left edge alone.
    QCOMPARE(frame->pos().x(), left);
    Startup::Unload(*frame);
    QCOMPARE(stored("_Left"), QVariant(storedLeft));
}

void tst_Startup::handedOverStartWritesNothing()
{
    // A frame whose Forwarding is -1, unloaded without ever being loaded, must leave the settings
    // file without a state or end-tag value.
    makeFrame().Forwarding = -1;
    Startup::Unload(*frame);
    QVERIFY(!stored("_WindowState").isValid());
    QVERIFY(!stored("_Endtag").isValid());
}

void tst_Startup::placeOffTheScreen_data()
{
    QTest::addColumn<QStringList>("settings"); // with _WindowState=0
    QTest::addColumn<QRect>("place");          // pixels, in the normal state

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The "fits" row below relies on this place lying inside the available area.
    QVERIFY(screen.contains(QRect(100, 50, 400, 200)));
    const QStringList fits{"_Height=3000", "_Left=1500", "_Top=750", "_Width=6000"};
    QTest::newRow("fits: stays") << fits << QRect(100, 50, 400, 200);
    // 99999 / 15 = 6666 pixels on both axes; the window is moved back so its right and bottom
    // edges meet those of the screen.
    QTest::newRow("far right and below")
            << QStringList{"_Height=3000", "_Left=99999", "_Top=99999", "_Width=6000"}
            << QRect(screen.right() - 399, screen.bottom() - 199, 400, 200);
    // -9999 / 15 = -666 pixels; the window is moved to the available area's top-left corner.
    QTest::newRow("far left and above")
            << QStringList{"_Height=3000", "_Left=-9999", "_Top=-9999", "_Width=6000"}
            << QRect(screen.topLeft(), QSize(400, 200));
    // -750 / 15 = -50 pixels: only the left edge is moved, to the screen's left, while the top
    // stays at 50.
    QTest::newRow("partly off the left edge")
            << QStringList{"_Height=3000", "_Left=-750", "_Top=750", "_Width=6000"}
            << QRect(screen.left(), 50, 400, 200);
    // A size larger than the screen is cut down to the whole available area.
    QTest::newRow("larger than the screen")
            << QStringList{"_Height=99999", "_Left=1500", "_Top=750", "_Width=99999"} << screen;
    // A negative or zero size falls back to the designed 580 by 409, while the stored corner 100,
    // 50 is kept.
    QTest::newRow("negative size counts as missing")
            << QStringList{"_Height=-3000", "_Left=1500", "_Top=750", "_Width=-6000"}
            << QRect(100, 50, 580, 409);
    QTest::newRow("no size counts as missing")
            << QStringList{"_Height=0", "_Left=1500", "_Top=750", "_Width=0"}
            << QRect(100, 50, 580, 409);
}

void tst_Startup::placeOffTheScreen()
{
    QFETCH(QStringList, settings);
    QFETCH(QRect, place);

    // Every row starts in the normal state, so the place is seen without unmaximizing.
    store(settings << QStringLiteral("_WindowState=0"));
    QVERIFY(start());
    QVERIFY(!isMaximized(*frame));
    QCOMPARE(frameRect(*frame), place);
    // Whatever the row, the place ends up wholly inside the screen the frame is on.
    QVERIFY(frame->screen()->availableGeometry().contains(frameRect(*frame)));
}

void tst_Startup::settingsPathKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("used"); // read at start-up and written at shutdown

    QTest::newRow("FIFO: left alone") << "fifo" << false;
    QTest::newRow("link to a FIFO: left alone") << "link to fifo" << false;
    QTest::newRow("link to nothing: left alone") << "link to nothing" << false;
    QTest::newRow("link to a regular file: used") << "link to file" << true;
}

void tst_Startup::settingsPathKinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, used);

    // The settings path, and where a link there leads: in another folder.
    QVERIFY(QDir().mkpath(QFileInfo(confPath()).path()));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("elsewhere"))));
    // In the "fifo" row the FIFO is the settings path itself; otherwise it lies in another folder.
    const QString fifo = kind == QLatin1String("fifo")
                                 ? confPath()
                                 : dir->filePath(QStringLiteral("elsewhere/fifo"));
    // Only the "link to fifo" row links to the FIFO; in "link to nothing" this file is never
    // created, so the link dangles.
    const QString target = kind == QLatin1String("link to fifo")
                                   ? fifo
                                   : dir->filePath(QStringLiteral("elsewhere/Quillix.conf"));
    // A FIFO is made in every row, so the guard always has one to watch.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Earlier settings with end tags on, so a start that reads through the link shows -1.
    if (kind == QLatin1String("link to file")) {
        QSettings earlier(target, QSettings::IniFormat);
        earlier.setValue(kGroup + QStringLiteral("_Endtag"), QStringLiteral("-1"));
    }
    // The settings path becomes a symbolic link to the target.
    if (kind.startsWith(QLatin1String("link")))
        QVERIFY(QFile::link(target, confPath()));
    // Kinds taken before the start, to prove that neither the settings path nor the target is
    // replaced.
    const QString pathBefore = pathKind(confPath());
    const QString targetBefore = pathKind(target);

    // Any attempt to open the FIFO for reading is released at once and recorded, instead of
    // hanging the test.
    const FifoGuard guard(fifo);
    const QRegularExpression warning(QStringLiteral("Quillix.conf is not a regular file"));
    // The warning is expected at load; if it is not emitted, the test fails.
    if (!used)
        QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(start());
    // A used file gives the stored -1; a path left alone gives the default 0.
    QCOMPARE(frame->module().IncludeEndTags, std::int16_t(used ? -1 : 0));
    // Still maximized, as a start with no settings is.
    QVERIFY(isMaximized(*frame));
    QCOMPARE(frame->module().Docs.Count(), 1);

    // The value is flipped so a write can be seen: 0 must reach a used target, and -1 must reach
    // nothing.
    frame->module().IncludeEndTags = used ? 0 : -1;
    // The same warning is expected once more when the settings are saved at shutdown.
    if (!used)
        QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(frame->close());

    // The link is not replaced by a regular file, and a FIFO is not turned into one.
    QCOMPARE(pathKind(confPath()), pathBefore);
    QCOMPARE(pathKind(target), targetBefore);
    QCOMPARE(pathKind(fifo), QStringLiteral("fifo"));
    QVERIFY2(!guard.released(), "the FIFO was opened");
    // Written through the link into the target file.
    if (used) {
        const QSettings written(target, QSettings::IniFormat);
        QCOMPARE(written.value(kGroup + QStringLiteral("_Endtag")), QVariant(QStringLiteral("0")));
    }
}

// Recent files -------------------------------------------------------------------------

void tst_Startup::storedRecentFilesAreShown()
{
    // Entries run from RecentFile1 up to the first one missing.
    store({"RecentFile1=&1 /p/a.txt", "RecentFile2=&2 /p/b.txt", "RecentFile4=&4 /p/d.txt"});
    QVERIFY(start());
    // RecentFile4 does not show, because RecentFile3 is missing.
    const QStringList shown{"separator", "&1 /p/a.txt", "&2 /p/b.txt"};
    QCOMPARE(recentEntries(frame->menus->mnuFileRecent), shown);
    // The first document's File menu shows the same entries as the frame's.
    QCOMPARE(recentEntries(frame->module().Docs[1].Frm->menus->mnuFileRecent), shown);
}

void tst_Startup::recentFilesWritten_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("recentCount");
    QTest::addColumn<QStringList>("written"); // "n=caption" for each RecentFile<n> there

    // No additions, so the file keeps every entry, RecentFile4 included.
    QTest::newRow("nothing opened writes nothing")
            << QStringList() << 0 << QStringList{"1=&1 /p/a.txt", "2=&2 /p/b.txt", "4=&4 /p/d.txt"};
    // "/p/A.TXT" matches the first entry regardless of case, so it stays first with the new
    // spelling and only RecentFile1 is rewritten.
    QTest::newRow("first entry again rewrites only the first")
            << QStringList{"/p/A.TXT"} << 1
            << QStringList{"1=&1 /p/A.TXT", "2=&2 /p/b.txt", "4=&4 /p/d.txt"};
    // The new path goes first and the two shown entries move to 2 and 3; RecentFile4 keeps its old
    // value.
    QTest::newRow("new path rewrites the shown ones and one more")
            << QStringList{"/p/new.txt"} << 3
            << QStringList{"1=&1 /p/new.txt", "2=&2 /p/a.txt", "3=&3 /p/b.txt", "4=&4 /p/d.txt"};
}

void tst_Startup::recentFilesWritten()
{
    QFETCH(QStringList, added);
    QFETCH(int, recentCount);
    QFETCH(QStringList, written);

    store({"RecentFile1=&1 /p/a.txt", "RecentFile2=&2 /p/b.txt", "RecentFile4=&4 /p/d.txt"});
    QVERIFY(start());
    // Each path is added as opening that file would add it.
    for (const QString &path : added)
        Module1::AddRecentFile(*frame, path);
    QCOMPARE(frame->module().RecentCount, std::int16_t(recentCount));
    QVERIFY(frame->close());

    QStringList actual;
    // Lists every RecentFile1 to 9 present in the file as "n=caption".
    for (int n = 1; n <= 9; ++n) {
        const QVariant value = stored(QStringLiteral("RecentFile%1").arg(n));
        if (value.isValid())
            actual << QString::number(n) + QLatin1Char('=') + value.toString();
    }
    QCOMPARE(actual, written);
}

// The first search text ----------------------------------------------------------------

void tst_Startup::findTextFromTheTcFile_data()
{
    QTest::addColumn<bool>("tcStored");
    QTest::addColumn<QByteArray>("ini"); // null: no file
    QTest::addColumn<QString>("findText");

    // Sixty characters, of which only the first 54 are kept.
    const QByteArray sixty = QByteArray("0123456789").repeated(6);
    QTest::newRow("first 54 characters") << true << "[SearchText]\r\n0=" + sixty + "\r\n"
                                         << QString::fromLatin1(sixty.left(54));
    // The section is found regardless of case; blanks and the quotes around the value are dropped.
    QTest::newRow("short text whole") << true << QByteArray("[searchtext]\n0 = \"a b\"\n") << "a b";
    QTest::newRow("no search text section")
            << true << QByteArray("[Other]\n0=elsewhere\n") << QString();
    // TC is stored but names a file that is never written.
    QTest::newRow("TC names a missing file") << true << QByteArray() << QString();
    // The file exists, but without TC it is never read.
    QTest::newRow("no TC") << false << QByteArray("[SearchText]\n0=unused\n") << QString();
}

void tst_Startup::findTextFromTheTcFile()
{
    QFETCH(bool, tcStored);
    QFETCH(QByteArray, ini);
    QFETCH(QString, findText);

    const QString path = dir->filePath(QStringLiteral("search.ini"));
    // A null row writes no file, yet its path is still stored in TC.
    if (!ini.isNull())
        writeFile(QStringLiteral("search.ini"), ini);
    if (tcStored)
        store({QStringLiteral("TC=") + path});
    QVERIFY(start());
    QCOMPARE(frame->module().FindText, findText);
}

void tst_Startup::readProfileString_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no file
    QTest::addColumn<QString>("value");  // of key "k" in section "s"

    QTest::newRow("section and key ignore case") << QByteArray("[S]\nK=v\n") << "v";
    QTest::newRow("blanks around the value go") << QByteArray("[s]\r\nk =  a b  \r\n") << "a b";
    // Only the outer pair of double quotes is removed, so ""x "" gives "x ".
    QTest::newRow("one pair of double quotes goes")
            << QByteArray("[s]\nk=\"\"x \"\"\n") << "\"x \"";
    QTest::newRow("single quotes go") << QByteArray("[s]\nk='x'\n") << "x";
    // An opening quote without its close is kept.
    QTest::newRow("unmatched quote stays") << QByteArray("[s]\nk=\"x\n") << "\"x";
    // A key that is present but empty gives the empty string, not the default.
    QTest::newRow("empty value is no default") << QByteArray("[s]\nk=\n") << "";
    QTest::newRow("missing key gives the default") << QByteArray("[s]\nother=v\n") << "default";
    // k exists only under [t], and [s] has no keys.
    QTest::newRow("key of another section gives the default")
            << QByteArray("[t]\nk=v\n[s]\n") << "default";
    QTest::newRow("missing file gives the default") << QByteArray() << "default";
}

void tst_Startup::readProfileString()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, value);

    const QString path = dir->filePath(QStringLiteral("profile.ini"));
    if (!ini.isNull())
        writeFile(QStringLiteral("profile.ini"), ini);
    // Reads key k of section s, with "default" for when it is not found.
    QCOMPARE(ReadProfileString(path, "s", "k", QStringLiteral("default"), 100), value);
}

// The command line ---------------------------------------------------------------------

void tst_Startup::commandLineOpensItsFiles()
{
    // The space in the name checks the file arrives as one argument, not split in two.
    const QString spaced = writeFile(QStringLiteral("my notes.txt"), "one\r\n");
    const QString plain = writeFile(QStringLiteral("b.txt"), "two\r\n");
    QVERIFY(start({spaced, plain}));

    // Each opened file is captioned with its full path, in the order given.
    QCOMPARE(captions(), QStringList({spaced, plain}));
    // The last file opened is the active document.
    QCOMPARE(frame->ActiveDocument(), frame->module().Docs[2].Frm);
    QVERIFY(prompts->records.isEmpty());
    // Most recent first: b.txt, opened second, is entry 1.
    const QStringList recent{"separator", "&1 " + plain, "&2 " + spaced};
    QCOMPARE(recentEntries(frame->module().Docs[1].Frm->menus->mnuFileRecent), recent);
}

void tst_Startup::commandLineWhoseFilesAllFail()
{
    store({"RecentFile1=&1 /p/a.txt"});
    const QString missing = dir->filePath(QStringLiteral("missing.txt"));
    const QString folder = dir->path();
    // One file that does not exist and one that is a folder.
    QVERIFY(start({missing, folder}));

    // One recorded message per failed file.
    QCOMPARE(prompts->records.size(), 2);
    // The first line of each message names the file; what follows is the reason.
    QCOMPARE(prompts->records[0].prompt.section(QLatin1Char('\r'), 0, 0),
             "Can't open file: " + missing);
    QCOMPARE(prompts->records[1].prompt.section(QLatin1Char('\r'), 0, 0),
             "Can't open file: " + folder);
    // With nothing opened the start falls back to an empty Document1.
    QCOMPARE(captions(), QStringList({"Document1"}));
    QCOMPARE(recentEntries(frame->menus->mnuFileRecent), QStringList({"separator", "&1 /p/a.txt"}));
    // The frame's menu shows the stored entry while the empty document's menu shows none.
    QCOMPARE(recentEntries(frame->module().Docs[1].Frm->menus->mnuFileRecent), QStringList());
}

void tst_Startup::splitCommandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two names") << "a.txt b.txt" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("quoted name with a space")
            << "\"/My Files/a.txt\" b.txt" << QStringList{"/My Files/a.txt", "b.txt"};
    // Runs of spaces yield no empty names.
    QTest::newRow("two spaces") << "a.txt  b.txt" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("unclosed quote runs to the end") << "\"a b" << QStringList{"a b"};
    // Only spaces separate names; a tab stays inside one.
    QTest::newRow("tab is part of the name") << "a\tb.txt" << QStringList{"a\tb.txt"};
    QTest::newRow("trailing space") << "a.txt " << QStringList{"a.txt"};
    // The "c" right after the closing quote is dropped, and "d" becomes the next name.
    QTest::newRow("character after the closing quote goes")
            << "\"a b\"c d" << QStringList{"a b", "d"};
    QTest::newRow("empty") << "" << QStringList();
}

void tst_Startup::splitCommandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, names);

    QCOMPARE(CommandLine::Split(commandLine), names);
}

void tst_Startup::parseArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    // For Run: the names given, each followed by "@" and its line when it has one.
    QTest::addColumn<QStringList>("files");
    // Index of the first "--", or -1 when there is none.
    QTest::addColumn<int>("optionsEnd");
    QTest::addColumn<QString>("message"); // for Error: a part of it

    const int run = CommandLine::Invocation::Run;
    const int help = CommandLine::Invocation::Help;
    const int version = CommandLine::Invocation::Version;
    const int error = CommandLine::Invocation::Error;
    const QStringList none;

    QTest::newRow("files in order") << QStringList{"a.txt", "/My Files/b.txt"} << run
                                    << QStringList{"a.txt", "/My Files/b.txt"} << -1 << "";
    QTest::newRow("no arguments") << QStringList() << run << none << -1 << "";
    // Names reach the file list exactly as given: quotes, leading blanks and a lone "-".
    QTest::newRow("names as given")
            << QStringList{"say \"hi\".txt", "\"q\" r", "  lead.txt", "-"} << run
            << QStringList{"say \"hi\".txt", "\"q\" r", "  lead.txt", "-"} << -1 << "";
    // An empty argument is skipped rather than named as a file.
    QTest::newRow("an empty argument names no file")
            << QStringList{"", "a.txt"} << run << QStringList{"a.txt"} << -1 << "";
    // Help wins even after a file, and the file list is then empty.
    QTest::newRow("--help after a file")
            << QStringList{"a.txt", "--help"} << help << none << -1 << "";
    QTest::newRow("-h") << QStringList{"-h"} << help << none << -1 << "";
    QTest::newRow("--version") << QStringList{"--version"} << version << none << -1 << "";
    QTest::newRow("-v") << QStringList{"-v"} << version << none << -1 << "";
    // "--" sits at index 1; everything after it, a second "--" included, is a file.
    QTest::newRow("after -- everything is a file")
            << QStringList{"a.txt", "--", "--help", "-h", "+3", "--line", "--"} << run
            << QStringList{"a.txt", "--help", "-h", "+3", "--line", "--"} << 1 << "";
    // Qt's own options are consumed together with their values.
    QTest::newRow("Qt's options and their values are no files")
            << QStringList{"-platform", "offscreen", "--style", "fusion", "-reverse", "a.txt"}
            << run << QStringList{"a.txt"} << -1 << "";
    QTest::newRow("+N") << QStringList{"+3", "a.txt", "b.txt"} << run
                        << QStringList{"a.txt@3", "b.txt"} << -1 << "";
    QTest::newRow("--line N") << QStringList{"--line", "7", "a.txt"} << run
                              << QStringList{"a.txt@7"} << -1 << "";
    QTest::newRow("--line=N") << QStringList{"--line=7", "a.txt"} << run << QStringList{"a.txt@7"}
                              << -1 << "";
    QTest::newRow("a line is for the file after it")
            << QStringList{"a.txt", "+2", "b.txt", "--line", "4", "c.txt"} << run
            << QStringList{"a.txt", "b.txt@2", "c.txt@4"} << -1 << "";
    QTest::newRow("the later of two lines counts") << QStringList{"+2", "--line", "5", "a.txt"}
                                                   << run << QStringList{"a.txt@5"} << -1 << "";
    QTest::newRow("+0 is the first line")
            << QStringList{"+0", "a.txt"} << run << QStringList{"a.txt@1"} << -1 << "";
    // A line beyond int is clamped to 2147483647.
    QTest::newRow("a line beyond any int") << QStringList{"+99999999999999999999", "a.txt"} << run
                                           << QStringList{"a.txt@2147483647"} << -1 << "";
    // "+" needs digits after it and nothing else to be a line.
    QTest::newRow("+ without digits is a name") << QStringList{"+", "+x.txt", "+3a"} << run
                                                << QStringList{"+", "+x.txt", "+3a"} << -1 << "";

    QTest::newRow("unknown long option") << QStringList{"--x"} << error << none << -1 << "'--x'";
    QTest::newRow("unknown short option")
            << QStringList{"-x", "a.txt"} << error << none << -1 << "'-x'";
    // Both unknown options are named in one message.
    QTest::newRow("two unknown options")
            << QStringList{"--x=1", "-y"} << error << none << -1 << "'--x', '-y'";
    QTest::newRow("value for --help")
            << QStringList{"--help=yes"} << error << none << -1 << "--help";
    QTest::newRow("--line without a value")
            << QStringList{"--line"} << error << none << -1 << "--line";
    QTest::newRow("--line with no number")
            << QStringList{"--line", "abc", "a.txt"} << error << none << -1 << "'abc'";
    QTest::newRow("--line with a negative number")
            << QStringList{"--line", "-3", "a.txt"} << error << none << -1 << "'-3'";
    QTest::newRow("--line followed by --")
            << QStringList{"--line", "--", "a.txt"} << error << none << -1 << "'--'";
    // A line that no file follows is an error, not ignored.
    QTest::newRow("+N with no file after it")
            << QStringList{"a.txt", "+3"} << error << none << -1 << "'+3'";
    QTest::newRow("--line with no file after it")
            << QStringList{"a.txt", "--line", "3"} << error << none << -1 << "'--line 3'";
    // "+3" given before "--" still applies to the first file after it.
    QTest::newRow("+N before --, for the file after it")
            << QStringList{"+3", "--", "-a.txt"} << run << QStringList{"-a.txt@3"} << 1 << "";
}

void tst_Startup::parseArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    QFETCH(int, optionsEnd);
    QFETCH(QString, message);

    const CommandLine::Invocation invocation = CommandLine::Parse(arguments);
    QCOMPARE(int(invocation.action), action);
    QStringList named;
    // Each file entry holds its index into the arguments, so names are shown exactly as given; a
    // line of 0 means none was asked.
    for (const CommandLine::Invocation::FileArgument &file : invocation.files)
        named << arguments.at(file.index)
                         + (file.line ? QStringLiteral("@%1").arg(file.line) : QString());
    QCOMPARE(named, files);
    QCOMPARE(invocation.optionsEnd, optionsEnd);
    // For rows without an error the expected part is empty, which any message contains.
    QVERIFY2(invocation.message.contains(message), qPrintable(invocation.message));
    if (action == CommandLine::Invocation::Error)
        QVERIFY(!invocation.message.isEmpty());
}

void tst_Startup::caretOnTheLineAsked_data()
{
    QTest::addColumn<QStringList>("arguments"); // a name in braces is a file of this test
    QTest::addColumn<QList<int>>("lines");      // of the documents, in table order
    QTest::addColumn<int>("messages");

    QTest::newRow("+N") << QStringList{"+3", "{five}"} << QList<int>{3} << 0;
    QTest::newRow("--line N") << QStringList{"--line", "4", "{five}"} << QList<int>{4} << 0;
    QTest::newRow("no line: the first") << QStringList{"{five}"} << QList<int>{1} << 0;
    QTest::newRow("last line") << QStringList{"+5", "{five}"} << QList<int>{5} << 0;
    // The final CR LF begins no line of its own.
    QTest::newRow("beyond the end: the last line")
            << QStringList{"+6", "{five}"} << QList<int>{5} << 0;
    // "a\r\nb" has two lines, so any line beyond them gives 2.
    QTest::newRow("far beyond, no final line end")
            << QStringList{"+99999999999", "{two}"} << QList<int>{2} << 0;
    QTest::newRow("empty file") << QStringList{"+4", "{empty}"} << QList<int>{1} << 0;
    QTest::newRow("LF line ends") << QStringList{"+2", "{lf}"} << QList<int>{2} << 0;
    QTest::newRow("each file its own line")
            << QStringList{"+2", "{five}", "{two}", "--line", "4", "{lf}"} << QList<int>{2, 1, 3}
            << 0;
    QTest::newRow("the line of a file that does not open goes nowhere")
            << QStringList{"{five}", "+3", "{missing}", "{two}"} << QList<int>{1, 1} << 1;
    QTest::newRow("deep into a long file")
            << QStringList{"+4000", "{long}"} << QList<int>{4000} << 0;
}

void tst_Startup::caretOnTheLineAsked()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, lines);
    QFETCH(int, messages);

    const QMap<QString, QByteArray> contents{
            {"five", "1\r\n2\r\n3\r\n4\r\n5\r\n"},
            {"two", "a\r\nb"},
            {"empty", ""},
            {"lf", "x\ny\nz\n"},
            {"long", QByteArray("line\r\n").repeated(5000)},
    };
    // Known names are written into the test's folder; an unknown name, such as "missing", becomes
    // a path that is never created.
    for (QString &argument : arguments) {
        if (!argument.startsWith(QLatin1Char('{')))
            continue;
        // Strips the braces around the name.
        const QString name = argument.mid(1, argument.size() - 2);
        argument = contents.contains(name) ? writeFile(name + ".txt", contents[name])
                                           : dir->filePath(name + ".txt");
    }
    QVERIFY(start(arguments));
    QCOMPARE(prompts->records.size(), messages);

    const DocTable &Docs = frame->module().Docs;
    QList<int> caretLines;
    for (int i = 1; i <= Docs.Count(); ++i) {
        const frmChild *window = Docs[i].Frm;
        // SelStart is a character offset; the editor's zero-based line is turned into a one-based
        // one.
        const int line = window->Text1->GetLineFromChar(window->Text1->SelStart()) + 1;
        caretLines << line;
        QCOMPARE(window->Text1->SelLength(), 0);
        // The caret line shown in the menu must agree with the caret.
        QCOMPARE(window->menus->mnuLine->text(), QStringLiteral("|    Line %1").arg(line));
        // The caret's line is in view.
        const int first = window->Text1->firstVisibleLine();
        // first is zero-based and line one-based, so the line is in view when first < line <=
        // first + lines on screen.
        QVERIFY2(first < line
                         && line <= first
                                            + window->Text1->SendScintilla(
                                                    QsciScintillaBase::SCI_LINESONSCREEN),
                 qPrintable(QStringLiteral("line %1, first shown %2").arg(line).arg(first + 1)));
    }
    QCOMPARE(caretLines, lines);
}

// Toolbar layout -----------------------------------------------------------------------

void tst_Startup::toolbarLayoutAtLoad_data()
{
    QTest::addColumn<QString>("stored"); // the tlbMain value; null: none
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("nothing stored") << QString() << kDesignedMainKeys;
    // "|" is a separator: it is kept in the layout but is not a key.
    QTest::newRow("stored order") << "new,open,|,SaveAs" << QStringList{"new", "open", "SaveAs"};
    // An unknown key rejects the whole stored layout, leaving the designed one.
    QTest::newRow("unknown key") << "new,open,bogus" << kDesignedMainKeys;
    // A key listed twice rejects the layout too.
    QTest::newRow("key twice") << "new,open,new" << kDesignedMainKeys;
    // An empty but stored value also leaves the designed toolbar.
    QTest::newRow("empty") << "" << kDesignedMainKeys;
}

void tst_Startup::toolbarLayoutAtLoad()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, keys);

    // A null row stores nothing at all.
    if (!stored.isNull())
        store({QStringLiteral("tlbMain=") + stored});
    QVERIFY(start());
    QCOMPARE(frame->tlbMain->Keys(), keys);
    // A restored layout reads back as the exact string stored.
    if (keys != kDesignedMainKeys)
        QCOMPARE(frame->tlbMain->Layout(), stored);
}

void tst_Startup::clickAfterRestoredLayout_data()
{
    QTest::addColumn<QString>("toolbarName");
    QTest::addColumn<QString>("layout");      // stored before the start
    QTest::addColumn<bool>("customizeAgain"); // the user moves the first button down
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("documents");   // after the click
    QTest::addColumn<QByteArray>("text"); // of Document1 after the click
    QTest::addColumn<QString>("clipboard");

    // Document1 holds "word", all of it selected; the clipboard holds "clip".
    const QString main = QStringLiteral("tlbMain");
    const QString mainLayout = QStringLiteral("open,new,|,Paste,Cut,Copy,|,Upper,TileH");
    // Each row runs twice, the second time with the layout customized again after the start.
    for (const bool again : {false, true}) {
        const char *when = again ? ", customised again" : "";
        // New adds a second document and leaves Document1 and the clipboard alone.
        QTest::addRow("New makes one window%s", when)
                << main << mainLayout << again << "new" << 2 << QByteArray("word") << "clip";
        // Paste replaces the selected "word" with "clip" once, not twice.
        QTest::addRow("Paste pastes once%s", when)
                << main << mainLayout << again << "Paste" << 1 << QByteArray("clip") << "clip";
        // Cut leaves Document1 empty and puts "word" on the clipboard.
        QTest::addRow("Cut keeps what it cut%s", when)
                << main << mainLayout << again << "Cut" << 1 << QByteArray() << "word";
        // B wraps the selection once, on the HTML toolbar.
        QTest::addRow("B wraps once%s", when)
                << "tlbHtml"
                << "I,B,|,U" << again << "B" << 1 << QByteArray("<B>word</B>") << "clip";
    }
}

void tst_Startup::clickAfterRestoredLayout()
{
    QFETCH(QString, toolbarName);
    QFETCH(QString, layout);
    QFETCH(bool, customizeAgain);
    QFETCH(QString, key);
    QFETCH(int, documents);
    QFETCH(QByteArray, text);
    QFETCH(QString, clipboard);

    store({toolbarName + QLatin1Char('=') + layout});
    QVERIFY(start());
    Toolbar *toolbar = toolbarName == QLatin1String("tlbMain") ? frame->tlbMain : frame->tlbHtml;
    // Shown so its buttons exist and can be clicked.
    toolbar->show();
    QCOMPARE(toolbar->Layout(), layout);
    if (customizeAgain) {
        // Fires once the dialog's modal loop is running inside Customize(); it moves the first
        // entry down to second place and accepts.
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<ToolbarCustomize *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *list = dialog->findChild<QListWidget *>();
            list->insertItem(1, list->takeItem(0));
            dialog->accept();
        });
        toolbar->Customize();
        // The accepted dialog must have changed the layout.
        QVERIFY(toolbar->Layout() != layout);
    }

    // Every action on the toolbar has one button, and no other button answers for it.
    const QList<QToolButton *> buttons = toolbar->findChildren<QToolButton *>();
    for (QAction *action : toolbar->actions()) {
        if (action->isSeparator())
            continue;
        // Counts the buttons whose default action is this one; two would make one click act twice.
        const auto forAction = std::count_if(buttons.begin(), buttons.end(), [action](auto *b) {
            return b->defaultAction() == action;
        });
        QCOMPARE(forAction, 1);
    }

    // The first document's editor, set up as the rows describe.
    TextEditor &editor = *frame->module().Docs[1].Frm->Text1;
    editor.SetText("word");
    editor.SetSelStart(0);
    editor.SetSelLength(4);
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    // The button that the toolbar made for the key.
    auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(toolbar->Button(key)));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(frame->module().Docs.Count(), documents);
    QCOMPARE(editor.Text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

// Dropped files ------------------------------------------------------------------------

void tst_Startup::droppedFiles_data()
{
    QTest::addColumn<QStringList>("names"); // files made in the test's directory, or URLs
    QTest::addColumn<QStringList>("opened");

    QTest::newRow("three files in order")
            << QStringList{"c.txt", "a.txt", "b.txt"} << QStringList{"c.txt", "a.txt", "b.txt"};
    // The URL is skipped; only the two local files open.
    QTest::newRow("only the local files")
            << QStringList{"a.txt", "http://example.com/x.txt", "b.txt"}
            << QStringList{"a.txt", "b.txt"};
    // Nothing local, so the drag is refused and Document1 stays.
    QTest::newRow("no local files") << QStringList{"http://example.com/x.txt"} << QStringList();
}

void tst_Startup::droppedFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, opened);

    QVERIFY(start());
    QList<QUrl> urls;
    for (const QString &name : names) {
        // A name with ':' is used as a URL; any other is written as a file holding its own name.
        if (name.contains(QLatin1Char(':')))
            urls << QUrl(name);
        else
            urls << QUrl::fromLocalFile(writeFile(name, name.toUtf8() + "\r\n"));
    }
    QMimeData data;
    data.setUrls(urls);

    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &enter);
    // The drag is accepted only when at least one local file is among the URLs.
    QCOMPARE(enter.isAccepted(), !opened.isEmpty());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered to the frame itself, past the check on the drag's target.
    static_cast<QObject *>(frame.get())->event(&drop);

    QStringList expected;
    for (const QString &name : opened)
        expected << dir->filePath(name);
    // Dropped files are opened in drop order, captioned with their full paths; with none opened,
    // Document1 is left.
    QCOMPARE(captions(), expected.isEmpty() ? QStringList{"Document1"} : expected);
    QVERIFY(prompts->records.isEmpty());
}

// A full QApplication, since the tests use widgets and the clipboard.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
