// Saving under adverse conditions: a full disk, a directory that takes no new file, hard
// links, a file of another owner, and paths that hold no regular file. Whatever happens,
// the old file stays whole or the new text is all there, and a failure is reported.

#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "support/file_attributes.h"
#include "support/test_frame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Returns stat, or lstat when followLink is false so that a symbolic link is described itself. On
// failure st_ino is 0, and the tests compare inode numbers from before and after a save.
struct stat statOf(const QString &path, bool followLink = true)
{
    struct stat info = {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        info.st_ino = 0;
    return info;
}

// Copies of old files kept during a save go to the per-user state directory; here it is
// the test's own.
QString useStateHome(TestFrame &t)
{
    // XDG_STATE_HOME is set to a directory under the test's own folder, and the returned path is
    // the subdirectory inside it that the tests expect to be empty afterwards. QDir lists nothing
    // for a directory that does not exist, so that check also passes when no copy was ever made.
    const QString state = t.dir.filePath(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    return state + QStringLiteral("/quillix");
}

QStringList filesIn(const QString &directory)
{
    // Hidden and system entries are included so that leftover dot files or special files would be
    // counted too.
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray lines(qsizetype bytes, char letter)
{
    QByteArray text;
    // Appends whole 62-byte lines (60 letters and CRLF) until at least bytes are reached, so the
    // size overshoots: lines(3000, 'o') gives 49 lines and 3038 bytes, and lines(4000, ...) gives
    // 65 lines and 4030 bytes.
    while (text.size() < bytes)
        text += QByteArray(60, letter) + "\r\n";
    return text;
}

// A small tmpfs mounted for one test; needs the right to mount.
class SmallDisk
{
public:
    SmallDisk(const QString &path, const char *size)
        : m_path(path)
    {
        // The directory is made even when mounting fails, so callers can still use it as an
        // ordinary folder.
        QDir().mkpath(path);
        const QByteArray options = QByteArray("size=") + size;
        // On failure the errno text is kept for the skip message.
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData())
            == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        // A lazy detach, so files still open on the disk do not stop the unmount.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Fills the disk with a file of its own, then frees room bytes of it again.
    bool fill(qsizetype room)
    {
        // Writes 4096-byte blocks until a write fails, then shrinks the filler by room bytes, or
        // to zero if it holds less than that. Returns true only when the writes stopped with
        // ENOSPC and the shrink worked.
        const QByteArray filler = QFile::encodeName(m_path + QStringLiteral("/filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        off_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n <= 0)
                break;
            size += n;
        }
        // errno still holds the error of the write that failed.
        const bool full = errno == ENOSPC;
        const bool freed = ::ftruncate(fd, size > room ? size - room : 0) == 0;
        ::close(fd);
        return full && freed;
    }

private:
    QString m_path;
    bool m_mounted = false;
    QString m_error;
};

// Takes capabilities out of the calling thread's effective set while it lives, so that a
// test running as root meets permissions as an ordinary user would. Does nothing for
// other users, who have no capabilities to drop.
class WithoutCapabilities
{
public:
    explicit WithoutCapabilities(const QList<int> &capabilities)
    {
        // Reads the thread's current sets; both words are kept so that the destructor can put them
        // back.
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Capability number c lives in word c / 32, bit c % 32; CAP_DAC_OVERRIDE, which is 1,
        // clears bit 1 of word 0. Only the effective set is cut, so the permitted set still allows
        // raising it again.
        for (int capability : capabilities)
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutCapabilities()
    {
        // Restores only if the drop worked, so a failed drop leaves the sets untouched.
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }

private:
    // Version 3 of the interface with pid 0, which names the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};

} // namespace

class tst_Saving : public QObject
{
    Q_OBJECT

private slots:
    void fullDisk_data();
    void fullDisk();
    void inPlace_data();
    void inPlace();
    void noRoomForTheOldCopy();
    void refusedPaths_data();
    void refusedPaths();
};

void tst_Saving::fullDisk_data()
{
    QTest::addColumn<bool>("saveAs"); // a new document saved under a new name
    QTest::addColumn<int>("room");    // bytes left free on the disk
    QTest::addColumn<int>("typed");   // bytes of new text

    // The new text fits in Qt's write buffer: only the last, deferred write fails.
    QTest::newRow("Save, disk full") << false << 0 << 4000;
    // 40000 bytes of text against 24 KiB of free room, so the text itself runs out of space part
    // way.
    QTest::newRow("Save, text longer than the room") << false << 24 * 1024 << 40000;
    // The new name has no old file, so a failed save must leave no file behind.
    QTest::newRow("Save As a new name, disk full") << true << 0 << 4000;
}

void tst_Saving::fullDisk()
{
    QFETCH(bool, saveAs);
    QFETCH(int, room);
    QFETCH(int, typed);

    TestFrame t;
    const QString state = useStateHome(t);
    // 64 KiB tmpfs; without the right to mount, the test is skipped.
    SmallDisk disk(t.dir.filePath(QStringLiteral("disk")), "64k");
    if (!disk.mounted())
        QSKIP(qPrintable("cannot mount a small tmpfs: " + disk.error()));
    const QString path = t.dir.filePath(QStringLiteral("disk/notes.txt"));
    const QByteArray old = lines(3000, 'o');
    frmChild *window = nullptr;
    if (saveAs) {
        window = t.newDocument();
        // Queues the answer the Save As file dialog gives, naming the path on the small disk.
        t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{path}, 0});
    } else {
        t.writeFile(QStringLiteral("disk/notes.txt"), old);
        window = t.open(path);
    }
    // The disk is filled only after the old file was written and opened, so that file is whole
    // before space runs out.
    QVERIFY(disk.fill(room));
    window->Text1->SetText(lines(typed, 'n'));
    // The keystroke marks the document changed, which the next lines check.
    QTest::keyClicks(window->Text1, "x");
    const QString caption = window->Caption();
    const std::int16_t hasFile = t.entryOf(window).HasFile;
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));

    // Expects exactly one exclamation prompt, naming the path and the system's error text.
    QVERIFY(!DocumentFiles::Save(*window));
    QCOMPARE(t.prompts->records.size(), 1);
    const QString message = t.prompts->records[0].prompt;
    QCOMPARE(t.prompts->records[0].style, int(Prompts::Exclamation));
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("No space left on device")), qPrintable(message));
    if (saveAs)
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(contents(path), old);
    // The disk must hold only the filler and any old file, so no temporary file is left over.
    QCOMPARE(filesIn(t.dir.filePath(QStringLiteral("disk"))),
             saveAs ? QStringList({"filler"}) : QStringList({"filler", "notes.txt"}));
    // A failed save leaves the caption, Changed and HasFile as they were, and leaves no copy in
    // the state directory.
    QCOMPARE(window->Caption(), caption);
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
    QCOMPARE(t.entryOf(window).HasFile, hasFile);
    QVERIFY(filesIn(state).isEmpty());

    // The document still counts as unsaved: closing it asks first.
    t.prompts->messageAnswers << Prompts::Cancel;
    QVERIFY(!window->close());
    QCOMPARE(t.prompts->records.size(), 2);
    QVERIFY(t.prompts->records[1].prompt.startsWith(
            QStringLiteral("Do you want to save changes to:")));
}

void tst_Saving::inPlace_data()
{
    QTest::addColumn<QString>("why"); // why the file cannot be replaced by a new one
    QTest::addColumn<bool>("diskFull");

    // Each reason gives two rows, one saved normally and one with the disk full, ten rows in all.
    for (const char *why :
         {"hard link", "unwritable directory", "other owner", "bind mount", "extended attribute"}) {
        QTest::addRow("%s, written", why) << QString::fromLatin1(why) << false;
        QTest::addRow("%s, disk full", why) << QString::fromLatin1(why) << true;
    }
}

// Each reason makes replacing the file with a new one lose something: the link, the directory's
// rules, the owner, the mount or the attribute. The save must write the same inode with the same
// owner, group and mode; on a full disk the old text must come back, with a message saying so.
void tst_Saving::inPlace()
{
    QFETCH(QString, why);
    QFETCH(bool, diskFull);

    TestFrame t;
    const QString state = useStateHome(t);
    SmallDisk disk(t.dir.filePath(QStringLiteral("disk")), "64k");
    // The small disk is needed only for the full-disk rows; otherwise the folder sits in the
    // ordinary directory that the SmallDisk constructor made.
    if (diskFull && !disk.mounted())
        QSKIP(qPrintable("cannot mount a small tmpfs: " + disk.error()));
    const QString folder = t.dir.filePath(QStringLiteral("disk/folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/notes.txt");
    const QString other = folder + QStringLiteral("/other.txt");
    const QByteArray old = lines(8000, 'o');
    t.writeFile(QStringLiteral("disk/folder/notes.txt"), old);
    const QByteArray name = QFile::encodeName(path);
    QList<int> dropped;
    QByteArray bindMount;
    // Declared after the disk, so the bind mount is undone before the tmpfs under it, also when a
    // check returns early.
    auto unmount = qScopeGuard([&bindMount] {
        if (!bindMount.isEmpty())
            ::umount2(bindMount.constData(), MNT_DETACH);
    });
    if (why == "hard link") {
        // A second name for the same inode, which must also see the new text.
        QCOMPARE(::link(name.constData(), QFile::encodeName(other).constData()), 0);
    } else if (why == "unwritable directory") {
        // Root would get past the 0555 directory through CAP_DAC_OVERRIDE, so that capability is
        // dropped around the save.
        dropped << CAP_DAC_OVERRIDE;
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    } else if (why == "other owner") {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        // Without CAP_CHOWN a new file could not be given the other owner, 1234:1235, so writing
        // in place is the only way to keep that ownership.
        dropped << CAP_CHOWN;
        QCOMPARE(::chown(name.constData(), 1234, 1235), 0);
        QCOMPARE(::chmod(name.constData(), 0664), 0);
    } else if (why == "bind mount") {
        // The file is mounted over one of its own file system (the way a container gets a
        // single file from its host).
        const QString source = t.writeFile(QStringLiteral("disk/mounted.txt"), old);
        if (::mount(QFile::encodeName(source).constData(),
                    name.constData(),
                    nullptr,
                    MS_BIND,
                    nullptr)
            != 0)
            QSKIP("cannot bind-mount a file here");
        bindMount = name;
    } else if (why == "extended attribute") {
        // A user attribute; the row is skipped where the file system has none.
        if (::setxattr(name.constData(), "user.quillix", "kept", 4, 0) != 0)
            QSKIP("no extended attributes on this file system");
    }
    const struct stat before = statOf(path);

    frmChild *window = t.open(path);
    QVERIFY(window);
    if (diskFull)
        QVERIFY(disk.fill(0));
    const QByteArray text = lines(diskFull ? 40000 : 20000, 'n');
    window->Text1->SetText(text);
    QTest::keyClicks(window->Text1, "x");
    // The text is read back after the keystroke, since the key changes it; this is the text that
    // should reach the file.
    const QByteArray typed = window->Text1->Text();
    bool saved = false;
    {
        // Capabilities are dropped only for the probe and the save.
        WithoutCapabilities asAnUser(dropped);
        if (why == "unwritable directory") {
            // If a file can still be created here, the directory refuses nothing and the row is
            // skipped.
            const QString probe = folder + QStringLiteral("/probe");
            if (QFile(probe).open(QIODevice::WriteOnly)) {
                QFile::remove(probe);
                QSKIP("the directory stays writable for this user");
            }
        }
        saved = DocumentFiles::Save(*window);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    // A successful save ends the file with CRLF, adding one when the text lacks it; on a full disk
    // the old text must be back.
    const QByteArray expected = diskFull ? old : typed.endsWith("\r\n") ? typed : typed + "\r\n";
    QCOMPARE(saved, !diskFull);
    QCOMPARE(contents(path), expected);
    const struct stat after = statOf(path);
    QCOMPARE(after.st_ino, before.st_ino); // the same file, written in place
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    // The other name must show the same text, which proves the shared inode was written.
    if (why == "hard link")
        QCOMPARE(contents(other), expected);
    if (why == "extended attribute") {
        char value[8] = {};
        QCOMPARE(::getxattr(name.constData(), "user.quillix", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }
    // The copy of the old text is gone once the new one is safe or the old one is back.
    QVERIFY2(filesIn(state).isEmpty(), qPrintable(filesIn(state).join(' ')));
    if (diskFull) {
        QCOMPARE(t.prompts->records.size(), 1);
        const QString message = t.prompts->records[0].prompt;
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("No space left on device")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("old text was restored")), qPrintable(message));
        QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
    } else {
        QCOMPARE(t.prompts->records.size(), 0);
        QCOMPARE(t.entryOf(window).Changed, std::int16_t(0));
        // After a successful save the state directory exists and is private to the user, with mode
        // 0700.
        QCOMPARE(int(statOf(state).st_mode & 07777), 0700);
    }
}

void tst_Saving::noRoomForTheOldCopy()
{
    // A file that must be written in place is left alone when its old text cannot be kept.
    TestFrame t;
    // XDG_STATE_HOME is pointed at a regular file, so no directory for the copy can be made under
    // it.
    const QString blocker = t.writeFile(QStringLiteral("state"), "a file, not a directory");
    qputenv("XDG_STATE_HOME", QFile::encodeName(blocker));
    const QString path = t.writeFile(QStringLiteral("notes.txt"), "old\r\n");
    const QString other = t.dir.filePath(QStringLiteral("other.txt"));
    // The hard link forces an in-place save, which needs that copy first.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    frmChild *window = t.open(path);
    QTest::keyClicks(window->Text1, "new ");

    // The save fails with one message naming both the file and the blocking state path, and
    // neither name of the file changes.
    QVERIFY(!DocumentFiles::Save(*window));
    QCOMPARE(t.prompts->records.size(), 1);
    const QString message = t.prompts->records[0].prompt;
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(blocker), qPrintable(message));
    QCOMPARE(contents(path), QByteArray("old\r\n"));
    QCOMPARE(contents(other), QByteArray("old\r\n"));
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
}

void tst_Saving::refusedPaths_data()
{
    // kind chooses what is placed at the path; reason is the system error text that the message
    // must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
    QTest::newRow("character device") << "device"
                                      << "Not a regular file";
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "Not a regular file";
    QTest::newRow("directory") << "directory"
                               << "Is a directory";
    QTest::newRow("read-only file") << "read-only"
                                    << "Permission denied";
    QTest::newRow("immutable file") << "immutable"
                                    << "Operation not permitted";
}

void tst_Saving::refusedPaths()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    TestFrame t;
    useStateHome(t);
    // The path is named "thing"; the separate "fifo" entry is used only as a symlink target.
    const QString path = t.dir.filePath(QStringLiteral("thing"));
    const QByteArray name = QFile::encodeName(path);
    const QString fifo = t.dir.filePath(QStringLiteral("fifo"));
    QList<int> dropped;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == "device") {
        // Skipped where device nodes cannot be made.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here");
    } else if (kind == "link to fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A symbolic link at the path that points at the FIFO.
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == "directory") {
        QVERIFY(QDir(t.dir.path()).mkdir(QStringLiteral("thing")));
    } else {
        t.writeFile(QStringLiteral("thing"), "old\r\n");
        if (kind == "read-only") {
            // Root would write through mode 0444 via CAP_DAC_OVERRIDE, so that capability is
            // dropped for the write.
            dropped << CAP_DAC_OVERRIDE;
            QCOMPARE(::chmod(name.constData(), 0444), 0);
        } else if (!setImmutable(path, true)) {
            QSKIP("cannot make a file immutable here");
        }
    }
    // lstat, so for the link row the link itself is compared, not the FIFO behind it.
    const struct stat before = statOf(path, false);
    frmChild *window = t.newDocument();
    QTest::keyClicks(window->Text1, "new");

    bool written = false;
    {
        WithoutCapabilities asAnUser(dropped);
        // Writes document 1 straight to the path, with no file dialog involved.
        written = Module1::WriteDocument(t.frame(), 1, path);
    }
    // The immutable flag is cleared again so the test directory can be removed.
    if (kind == "immutable")
        setImmutable(path, false);

    QVERIFY(!written);
    QCOMPARE(t.prompts->records.size(), 1);
    const QString message = t.prompts->records[0].prompt;
    QCOMPARE(t.prompts->records[0].style, int(Prompts::Exclamation));
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    const struct stat after = statOf(path, false);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // The FIFO behind the link must still exist and must not have been replaced by a regular file.
    if (kind == "link to fifo")
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    if (S_ISREG(before.st_mode))
        QCOMPARE(contents(path), QByteArray("old\r\n"));
    // A refused write leaves the document unsaved, with its Document1 caption and no file.
    QCOMPARE(window->Caption(), QStringLiteral("Document1"));
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
    QCOMPARE(t.entryOf(window).HasFile, std::int16_t(0));
    // The listing counts files only, so a directory gives 0. Otherwise exactly one entry whose
    // name contains "thing" remains, which also rules out leftovers whose names contain it.
    QCOMPARE(filesIn(t.dir.path()).filter(QStringLiteral("thing")).size(),
             S_ISDIR(before.st_mode) ? 0 : 1);
}

QTEST_MAIN(tst_Saving)
#include "tst_saving.moc"
