// The recovery journal's writer under faults: a copy of the file that cannot be made, a
// full disk, links planted in the recovery directory or a directory that is not the
// user's, a kill while a journal is being removed, and the order in which its files and
// names reach the disk. The children are copies of this program that type and are killed
// with SIGKILL (some of them traced, to see their system calls and to kill them at one).

#include "documents/doc_table.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "recovery/journal_file.h"
#include "recovery/recovery_journal.h"
#include "recovery/recovery_notice.h"
#include "support/test_frame.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

RecoveryJournal *journalOf(frmChild *window)
{
    return window->findChild<RecoveryJournal *>(QString(), Qt::FindDirectChildrenOnly);
}

// The types of a journal's whole records, in order, up to the first cut or damaged one.
QByteArray recordTypes(const QByteArray &journal)
{
    QByteArray types;
    for (qsizetype at = 0; journal.size() - at >= JournalFile::kFramingBytes;) {
        quint32 length = 0;
        for (int i = 3; i >= 0; --i)
            length = (length << 8) | uchar(journal[at + 1 + i]);
        if (length > journal.size() - at - JournalFile::kFramingBytes)
            break;
        const QByteArray framed = journal.mid(at, 5 + length);
        quint32 crc = 0;
        for (int i = 3; i >= 0; --i)
            crc = (crc << 8) | uchar(journal[at + 5 + length + i]);
        if (JournalFile::crc32(0, framed) != crc)
            break;
        types.append(journal[at]);
        at += length + JournalFile::kFramingBytes;
    }
    return types;
}

// Whether every batch follows a snapshot or a base record: whether the journal holds no
// edits without the text they were made to.
bool batchesHaveBase(const QByteArray &types)
{
    const qsizetype firstBatch = types.indexOf(char(JournalFile::BatchRecord));
    if (firstBatch < 0)
        return true;
    const QByteArray before = types.left(firstBatch);
    return before.contains(char(JournalFile::SnapshotRecord))
           || before.contains(char(JournalFile::BaseRecord));
}

// Files this process writes can grow only to the given size while the object lives
// (RLIMIT_FSIZE): a write past it fails with EFBIG, as one on a full disk fails with
// ENOSPC; one that begins below it writes up to it first. SIGXFSZ is ignored (main).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limit{rlim_t(bytes), m_old.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            qFatal("cannot limit the size of files: %s", std::strerror(errno));
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
};

// A line on the standard output, in one write (a child's word to the test).
void say(const QByteArray &line)
{
    const QByteArray whole = line + '\n';
    if (::write(STDOUT_FILENO, whole.constData(), size_t(whole.size())) != whole.size())
        ::_exit(4);
}

const QByteArray kFileText = [] {
    QByteArray text;
    for (int line = 0; text.size() < (64 << 10); ++line)
        text += "line " + QByteArray::number(line) + " of the file\r\n";
    return text;
}();

// Two bulk commands over the whole text, whose edits would outweigh the text: the journal
// is written again as one snapshot of the text.
void bulkCommands(TextEditor &editor)
{
    for (const char *line : {"bulk line\r\n", "other bulk line\r\n"})
        editor.ReplaceRange(0, editor.Length(), QByteArray(line).repeated(150000));
}

// ---- the children: copies of the program that type and are killed ---------------------

// The journal of window, once it holds its text, as a user waiting a few seconds would
// have it (the timers run); at most 20 s.
void waitForJournal(frmChild *window)
{
    for (int waited = 0; waited < 20000; waited += 100) {
        QTest::qWait(100);
        const QString path = journalOf(window)->Path();
        if (path.isEmpty())
            continue;
        const JournalFile::Replayed replayed = JournalFile::ReplayFile(path);
        if (batchesHaveBase(recordTypes(contents(path))) && !replayed.damaged
            && replayed.text == window->Text1->Text())
            return;
    }
}

// The first edit is followed by a fault that keeps the copy of the file from being made,
// then more typing; says the journal's path and the text, and waits to be killed.
int baseChild(TestFrame &test, const QString &path, const QString &fault)
{
    frmChild *window = test.open(path);
    std::optional<FileSizeLimit> full;
    if (fault == QLatin1String("failed save")) {
        // File > Insert of 5 KB, then Save at once, which fails in place: the file's old
        // text is put back.
        test.dialogs->fileAnswers.append(DialogBackend::FileAnswer{
                {test.writeFile(QStringLiteral("inserted"), QByteArray(5000, 'i'))}, 0});
        DocumentFiles::Insert(*window);
        FileSizeLimit limit(QFileInfo(path).size() + 1000);
        DocumentFiles::Save(*window);
        if (test.prompts->records.isEmpty()
            || !test.prompts->records.last().prompt.contains(
                    QLatin1String("The old text was restored.")))
            return 3;
    } else {
        if (fault == QLatin1String("full disk"))
            full.emplace(4096); // room for the journal's header, not for the file's copy
        window->Text1->SetSelStart(0);
        QTest::keyClicks(window->Text1, QStringLiteral("a"));
        if (fault == QLatin1String("touch")) {
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
        } else if (fault == QLatin1String("other link")) {
            // The file's other name, in a window of its own, saved: written in place.
            frmChild *other = test.open(qEnvironmentVariable("JOURNAL_CHILD_LINK"));
            QTest::keyClicks(other->Text1, QStringLiteral("other "));
            if (!DocumentFiles::Save(*other))
                return 3;
        } else if (fault == QLatin1String("full disk")) {
            journalOf(window)->Flush(); // the copy fails for want of room
            journalOf(window)->WaitForBaseCopy();
            full.reset(); // room again
        }
    }
    window->Text1->SetSelStart(0);
    QTest::keyClicks(window->Text1, QStringLiteral("more "));
    waitForJournal(window);
    say(QFile::encodeName(journalOf(window)->Path()) + ' ' + window->Text1->Text().toHex());
    for (;;)
        QTest::qWait(1000);
}

// A journal whose next write fails for want of room: says the journal's path, its length
// and the text it holds, and waits to be killed.
int fullDiskChild(TestFrame &test, const QString &edit)
{
    frmChild *window = test.newDocument();
    RecoveryJournal *journal = journalOf(window);
    QTest::keyClicks(window->Text1, QStringLiteral("kept text"));
    journal->Flush(true);
    const QByteArray path = QFile::encodeName(journal->Path());
    const qint64 length = QFileInfo(journal->Path()).size();
    const QByteArray kept = window->Text1->Text();
    // A part of the next record fits, the rest does not.
    FileSizeLimit limit(length + 5);
    if (edit == QLatin1String("typed"))
        QTest::keyClicks(window->Text1, QStringLiteral(" and typed on"));
    else // bulk commands over the whole text: a snapshot, written by a worker
        bulkCommands(*window->Text1);
    journal->Flush();
    journal->WaitForBaseCopy(); // the worker's end
    journal->Flush();
    say(path + ' ' + QByteArray::number(length) + ' ' + kept.toHex());
    for (;;)
        QTest::qWait(1000);
}

// Typing for a few seconds in a file's window and a new document's, with the timers
// running (flushes, the file's copy, syncs); then both are flushed and synced, the file
// is saved and the program ends. Says "typed", "synced <journal> <copy> <journal>" (file
// names) and "saved" as it goes.
int sessionChild(TestFrame &test, const QString &path)
{
    frmChild *window = test.open(path);
    window->Text1->SetSelStart(0);
    frmChild *fresh = test.newDocument();
    for (int i = 0; i < 24; ++i) {
        QTest::keyClick(window->Text1, char('a' + i % 26));
        QTest::keyClick(fresh->Text1, char('a' + i % 26));
        QTest::qWait(200);
    }
    say("typed");
    journalOf(window)->Flush(true);
    journalOf(fresh)->Flush(true);
    const QString journal = journalOf(window)->Path();
    say("synced " + QFile::encodeName(QFileInfo(journal).fileName()) + ' '
        + QFile::encodeName(QFileInfo(JournalFile::BaseCopyPath(journal)).fileName()) + ' '
        + QFile::encodeName(QFileInfo(journalOf(fresh)->Path()).fileName()));
    DocumentFiles::Save(*window);
    say("saved");
    return 0;
}

int runChild()
{
    TestFrame test;
    const QString kind = qEnvironmentVariable("JOURNAL_CHILD");
    const QString path = qEnvironmentVariable("JOURNAL_CHILD_FILE");
    const QString fault = qEnvironmentVariable("JOURNAL_CHILD_FAULT");
    if (kind == QLatin1String("base"))
        return baseChild(test, path, fault);
    if (kind == QLatin1String("full disk"))
        return fullDiskChild(test, fault);
    return sessionChild(test, path);
}

// Starts a child of the kind with the environment given and returns its first line.
QByteArray childSays(QProcess &child, const QString &kind, const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JOURNAL_CHILD"), kind);
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted())
        return {};
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60000))
            return {};
    }
    return child.readLine().trimmed();
}

// ---- a traced child: the system calls that the journal's order rests on ----------------

struct Call
{
    enum Kind { Create, Rename, Unlink, SyncStart, SyncEnd, Say } kind;
    pid_t thread = 0;
    QByteArray path;   // the file or directory; a rename's source; the words said
    QByteArray target; // a rename's target
};

struct Trace
{
    bool traced = false; // false when the system does not let a test trace its child
    pid_t pid = 0;       // the child, whose main (user interface) thread has the same id
    QList<Call> calls;
    QByteArray directory; // the recovery directory, as the child's calls name it
};

QByteArray linkTarget(const QByteArray &link)
{
    char buffer[4096];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// The traced thread's file behind descriptor fd.
QByteArray descriptorPath(pid_t thread, quint64 fd)
{
    return linkTarget("/proc/" + QByteArray::number(thread) + "/fd/" + QByteArray::number(fd));
}

// Up to size bytes (to the first NUL when asked) of the traced process's memory.
QByteArray peek(int memory, quint64 address, qsizetype size, bool string)
{
    QByteArray bytes;
    char buffer[256];
    while (bytes.size() < size) {
        const ssize_t n = ::pread(memory, buffer, sizeof buffer, off_t(address + bytes.size()));
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        if (string && bytes.contains('\0'))
            return bytes.left(bytes.indexOf('\0'));
    }
    return bytes.left(size);
}

// A name as the traced thread means it: absolute, or relative to directory fd dir.
QByteArray resolve(pid_t thread, qint64 dir, const QByteArray &name)
{
    if (name.startsWith('/'))
        return name;
    const QByteArray base = dir == AT_FDCWD
                                    ? linkTarget("/proc/" + QByteArray::number(thread) + "/cwd")
                                    : descriptorPath(thread, quint64(dir));
    return base + '/' + name;
}

// Runs a child of the kind on the file, tracing every thread's system calls, and kills it
// with SIGKILL at the end of the first call after which killNow says so.
Trace traceChild(const QString &kind,
                 const QString &file,
                 const std::function<bool(const Trace &)> &killNow = {})
{
    Trace trace;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArrayList environment;
    for (char **entry = environ; *entry; ++entry)
        environment << *entry;
    environment << "JOURNAL_CHILD=" + kind.toLocal8Bit()
                << "JOURNAL_CHILD_FILE=" + QFile::encodeName(file);
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(null, STDOUT_FILENO);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(126);
        ::execve(program.constData(), argv, envp.data());
        ::_exit(127);
    }
    ::close(null);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return trace; // not traced: it has ended
    trace.traced = true;
    trace.pid = pid;
    ::ptrace(PTRACE_SETOPTIONS,
             pid,
             nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    const int memory = ::open(("/proc/" + QByteArray::number(pid) + "/mem").constData(),
                              O_RDONLY | O_CLOEXEC);
    std::map<pid_t, Call> inCall; // a call of interest that a thread has entered
    std::set<pid_t> started{pid}; // threads past their first stop
    bool killed = false;
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    for (;;) {
        const pid_t thread = ::waitpid(-1, &status, __WALL);
        if (thread < 0)
            break; // all have ended
        if (!WIFSTOPPED(status))
            continue;
        long deliver = 0;
        const int signal = WSTOPSIG(status);
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) <= 0 && !killed) {
                // A system too old to tell the calls (before Linux 5.3).
                ::kill(pid, SIGKILL);
                killed = true;
                trace.traced = false;
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                const auto *a = info.entry.args;
                auto text = [&](quint64 address) { return peek(memory, address, 4096, true); };
                Call call{Call::Create, thread, {}, {}};
                switch (info.entry.nr) {
                case SYS_openat:
                    if (a[2] & O_CREAT)
                        call.path = resolve(thread, qint64(a[0]), text(a[1]));
                    break;
#ifdef SYS_unlink
                case SYS_unlink:
                    call = {Call::Unlink, thread, resolve(thread, AT_FDCWD, text(a[0])), {}};
                    break;
#endif
                case SYS_unlinkat:
                    call = {Call::Unlink, thread, resolve(thread, qint64(a[0]), text(a[1])), {}};
                    break;
#ifdef SYS_rename
                case SYS_rename:
                    call = {Call::Rename,
                            thread,
                            resolve(thread, AT_FDCWD, text(a[0])),
                            resolve(thread, AT_FDCWD, text(a[1]))};
                    break;
#endif
#ifdef SYS_renameat
                case SYS_renameat:
#endif
                case SYS_renameat2:
                    call = {Call::Rename,
                            thread,
                            resolve(thread, qint64(a[0]), text(a[1])),
                            resolve(thread, qint64(a[2]), text(a[3]))};
                    break;
                case SYS_fsync:
                case SYS_fdatasync:
                    call = {Call::SyncEnd, thread, descriptorPath(thread, a[0]), {}};
                    trace.calls.append({Call::SyncStart, thread, call.path, {}});
                    break;
                case SYS_write:
                    if (a[0] == STDOUT_FILENO)
                        call = {Call::Say, thread, peek(memory, a[1], qsizetype(a[2]), false), {}};
                    break;
                default:
                    break;
                }
                if (!call.path.isEmpty())
                    inCall[thread] = call;
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
                const auto it = inCall.find(thread);
                if (it != inCall.end()) {
                    if (!info.exit.is_error || it->second.kind == Call::SyncEnd)
                        trace.calls.append(it->second);
                    inCall.erase(it);
                    if (!killed && killNow && killNow(trace)) {
                        ::kill(pid, SIGKILL);
                        killed = true;
                    }
                }
            }
        } else if (status >> 16 != 0) {
            // A new thread is being made (it is traced too).
        } else if (signal == SIGSTOP && !started.count(thread)) {
            // A new thread's first stop.
        } else {
            deliver = signal;
        }
        started.insert(thread);
        ::ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void *>(deliver));
    }
    ::close(memory);
    trace.directory = QFile::encodeName(QDir(RecoveryJournal::Directory()).canonicalPath());
    return trace;
}

// The index of the call in which the child said words beginning with the given ones; -1.
qsizetype saidAt(const Trace &trace, const QByteArray &words)
{
    for (qsizetype i = 0; i < trace.calls.size(); ++i) {
        if (trace.calls[i].kind == Call::Say && trace.calls[i].path.startsWith(words))
            return i;
    }
    return -1;
}

} // namespace

class tst_JournalFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void editsWaitForTheirBase_data();
    void editsWaitForTheirBase();
    void fullDiskKeepsTheJournal_data();
    void fullDiskKeepsTheJournal();
    void pauseIsShownOnceAndRetried();
    void plantedLinksAreNotFollowed_data();
    void plantedLinksAreNotFollowed();
    void foreignDirectoryTurnsRecoveryOff_data();
    void foreignDirectoryTurnsRecoveryOff();
    void killWhileDiscardingLeavesNoLostJournal();
    void periodicSyncOffTheUserInterface();
    void directorySyncedWhereOrderMatters();

private:
    QString fileOfText(const QString &name);
    const Trace &session();

    QTemporaryDir m_state;
    QTemporaryDir m_files;
    std::optional<Trace> m_session;
};

void tst_JournalFaults::init()
{
    QVERIFY(m_state.isValid());
    QDir(m_state.path()).removeRecursively();
    QDir().mkpath(m_state.path());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
}

// A new file of kFileText in m_files.
QString tst_JournalFaults::fileOfText(const QString &name)
{
    const QString path = m_files.filePath(name);
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kFileText) != kFileText.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_JournalFaults::editsWaitForTheirBase_data()
{
    QTest::addColumn<QString>("fault");
    // The file gets a new time (same bytes) before the first flush.
    QTest::newRow("file touched before the first flush") << "touch";
    // Saved through its other name in another window: written in place.
    QTest::newRow("file saved through its other link") << "other link";
    // File > Insert and Save at once, and the save in place fails (the old text is put
    // back, with a new time).
    QTest::newRow("failed save in place after an insert") << "failed save";
    // No room for the copy; then room again.
    QTest::newRow("disk full at the first flush") << "full disk";
}

// When no whole copy of the file can be made, the journal writes the text instead of the
// edits: after a kill, and whatever becomes of the file, the text comes back.
void tst_JournalFaults::editsWaitForTheirBase()
{
    QFETCH(QString, fault);
    const QString path = fileOfText(QStringLiteral("doc.txt"));
    const QString link = m_files.filePath(QStringLiteral("link.txt"));
    QFile::remove(link);
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    QProcess child;
    const QList<QByteArray> said = childSays(child,
                                             QStringLiteral("base"),
                                             {QStringLiteral("JOURNAL_CHILD_FILE=") + path,
                                              QStringLiteral("JOURNAL_CHILD_LINK=") + link,
                                              QStringLiteral("JOURNAL_CHILD_FAULT=") + fault})
                                           .split(' ');
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(said.size(), 2);
    // The file changes again before the next start: the text does not depend on it.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("written later\r\n");
    }
    const QString journal = QFile::decodeName(said[0]);
    const QByteArray types = recordTypes(contents(journal));
    QVERIFY2(batchesHaveBase(types), types.constData());
    const JournalFile::Replayed replayed = JournalFile::ReplayFile(journal);
    QVERIFY(replayed.headerOk);
    QVERIFY(!replayed.damaged);
    QCOMPARE(replayed.base, JournalFile::BaseSource::None);
    QCOMPARE(replayed.text, QByteArray::fromHex(said[1]));
}

void tst_JournalFaults::fullDiskKeepsTheJournal_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("typing: a batch") << "typed";
    QTest::newRow("bulk command: a snapshot") << "bulk";
}

// A write that fails for want of room leaves the journal as it was, without a part of a
// record: after a kill, the text written before comes back.
void tst_JournalFaults::fullDiskKeepsTheJournal()
{
    QFETCH(QString, edit);
    QProcess child;
    const QList<QByteArray> said = childSays(child,
                                             QStringLiteral("full disk"),
                                             {QStringLiteral("JOURNAL_CHILD_FAULT=") + edit})
                                           .split(' ');
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(said.size(), 3);
    const QString journal = QFile::decodeName(said[0]);
    QVERIFY(QFile::exists(journal));
    QCOMPARE(QFileInfo(journal).size(), said[1].toLongLong());
    const JournalFile::Replayed replayed = JournalFile::ReplayFile(journal);
    QVERIFY(!replayed.damaged);
    QCOMPARE(replayed.text, QByteArray::fromHex(said[2]));
    // Nothing half written stays beside it.
    QCOMPARE(QDir(RecoveryJournal::Directory()).entryList(QDir::Files),
             QStringList{QFileInfo(journal).fileName()});
}

// A journal that cannot be written says so once in its window, without taking the
// keyboard, tries again every few seconds, and the notice goes when a write works again.
void tst_JournalFaults::pauseIsShownOnceAndRetried()
{
    TestFrame test;
    frmChild *window = test.newDocument();
    RecoveryJournal *journal = journalOf(window);
    // Every document window has its notice from the start, and only one.
    RecoveryNotice *notice = window->findChild<RecoveryNotice *>();
    QVERIFY(notice);
    QCOMPARE(RecoveryNotice::Attach(*window, *journal), notice);
    QSignalSpy paused(journal, &RecoveryJournal::Paused);
    QSignalSpy resumed(journal, &RecoveryJournal::Resumed);
    window->Text1->setFocus();
    QTest::keyClicks(window->Text1, QStringLiteral("kept text"));
    journal->Flush(true);
    const QByteArray written = contents(journal->Path());
    {
        FileSizeLimit full(written.size() + 5);
        QTest::keyClicks(window->Text1, QStringLiteral(" typed"));
        QTRY_COMPARE(paused.size(), 1); // at the flush, a second later
        QCOMPARE(paused[0][0].toString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(),
                 QStringLiteral("Recovery of this document is paused: %1. Quillix tries again "
                                "in a few seconds.")
                         .arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
        QCOMPARE(QApplication::focusWidget(), window->Text1);
        QTest::keyClicks(window->Text1, QStringLiteral(" on"));
        // A retry fails too: no second notice, the journal as it was.
        QTest::qWait(RecoveryJournal::kRetryFirstMs + 500);
        QCOMPARE(paused.size(), 1);
        QCOMPARE(contents(journal->Path()), written);
        QVERIFY(window->Text1->Text().endsWith(" typed on"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(resumed.size(), 1, 3 * RecoveryJournal::kRetryLastMs);
    QVERIFY(!notice->isVisible());
    QCOMPARE(paused.size(), 1);
    QCOMPARE(JournalFile::ReplayFile(journal->Path()).text, window->Text1->Text());
}

void tst_JournalFaults::plantedLinksAreNotFollowed_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QStringList>("planted"); // names after "<pid>-<start>-<serial>"
    QTest::newRow("journal of a file") << true << QStringList{QStringLiteral(".journal")};
    QTest::newRow("journal of a new document") << false << QStringList{QStringLiteral(".journal")};
    QTest::newRow("temporary of a snapshot")
            << false
            << QStringList{QStringLiteral(".journal.new1"), QStringLiteral(".journal.new2")};
    QTest::newRow("temporary of the file's copy")
            << true << QStringList{QStringLiteral(".base.new")};
}

// Links planted in the recovery directory at the names a journal's files would have are
// never followed: what they lead to stays as it was, and the journal works.
void tst_JournalFaults::plantedLinksAreNotFollowed()
{
    QFETCH(bool, fromFile);
    QFETCH(QStringList, planted);
    TestFrame test;
    // The next journal's name: the serial after this one's.
    frmChild *first = test.newDocument();
    QTest::keyClicks(first->Text1, QStringLiteral("x"));
    journalOf(first)->Flush();
    const QString firstName = QFileInfo(journalOf(first)->Path()).fileName();
    const QString stem
            = firstName.section(QLatin1Char('-'), 0, 1) + QLatin1Char('-')
              + QString::number(
                      firstName.section(QLatin1Char('-'), 2).section(QLatin1Char('.'), 0, 0).toInt()
                      + 1);
    const QString victim = test.writeFile(QStringLiteral("victim"), "not a journal\n");
    const QDir directory(RecoveryJournal::Directory());
    for (const QString &name : planted)
        QVERIFY(QFile::link(victim, directory.filePath(stem + name)));

    frmChild *window = fromFile ? test.open(test.writeFile(QStringLiteral("f.txt"), kFileText))
                                : test.newDocument();
    window->Text1->SetSelStart(0);
    QTest::keyClicks(window->Text1, QStringLiteral("typed"));
    RecoveryJournal *journal = journalOf(window);
    journal->Flush(true);
    bulkCommands(*window->Text1); // the journal is written again
    journal->Flush(true);
    QTest::keyClicks(window->Text1, QStringLiteral("more"));
    journal->Flush(true);
    QCOMPARE(contents(victim), QByteArray("not a journal\n"));
    for (const QString &name : planted)
        QVERIFY(QFileInfo(directory.filePath(stem + name)).isSymLink());
    QVERIFY(!planted.contains(QStringLiteral(".journal"))
            || journal->Path() != directory.filePath(stem + QStringLiteral(".journal")));
    QCOMPARE(JournalFile::ReplayFile(journal->Path()).text, window->Text1->Text());
}

void tst_JournalFaults::foreignDirectoryTurnsRecoveryOff_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a link to a directory") << "link"
                                           << "is a link or a file, not a directory";
    QTest::newRow("open to others") << "open"
                                    << "others may use";
    QTest::newRow("another user's") << "foreign"
                                    << "belongs to another user";
}

// A recovery directory that is not the user's alone is not used: no journal is written,
// and the window says once that recovery is off, and why.
void tst_JournalFaults::foreignDirectoryTurnsRecoveryOff()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const QString directory = RecoveryJournal::Directory();
    const QString elsewhere = m_state.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(QFileInfo(directory).path()));
    const QByteArray native = QFile::encodeName(directory);
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, directory));
    } else {
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        if (kind == QLatin1String("open"))
            QCOMPARE(::chmod(native.constData(), 0755), 0);
        else if (::chown(native.constData(), 65534, 65534) != 0)
            QSKIP("cannot give a directory to another user here");
    }
    auto given = [&] {
        struct stat info = {};
        ::lstat(native.constData(), &info);
        return std::make_pair(info.st_mode, info.st_uid);
    };
    const auto before = given();

    TestFrame test;
    frmChild *window = test.newDocument();
    RecoveryJournal *journal = journalOf(window);
    RecoveryNotice *notice = window->findChild<RecoveryNotice *>();
    QVERIFY(notice);
    QSignalSpy stopped(journal, &RecoveryJournal::Stopped);
    window->Text1->setFocus();
    QTest::keyClicks(window->Text1, QStringLiteral("text"));
    journal->Flush();
    QTest::keyClicks(window->Text1, QStringLiteral(" more"));
    journal->Flush(true);
    QCOMPARE(stopped.size(), 1);
    const QString reason = stopped[0][0].toString();
    QVERIFY2(reason.contains(why) && reason.contains(directory), qPrintable(reason));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Recovery of this document is off: %1.").arg(reason));
    QCOMPARE(QApplication::focusWidget(), window->Text1);
    QCOMPARE(journal->Path(), QString());
    QCOMPARE(QDir(directory).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList());
    QVERIFY(given() == before); // left as it is
}

// A kill while a saved document's journal is removed never leaves the journal without the
// copy of the file its edits apply to (the file has been saved since: the edits would
// apply to nothing, and a false "cannot be recovered" would follow).
void tst_JournalFaults::killWhileDiscardingLeavesNoLostJournal()
{
    const QString path = fileOfText(QStringLiteral("saved.txt"));
    const QByteArray directory = QFile::encodeName(RecoveryJournal::Directory());
    // Killed at the end of the first removal in the recovery directory after the sync.
    const Trace trace = traceChild(QStringLiteral("session"), path, [&](const Trace &t) {
        if (t.calls.isEmpty())
            return false;
        const Call &last = t.calls.last();
        return last.kind == Call::Unlink && last.path.startsWith(directory + '/')
               && saidAt(t, "synced") >= 0;
    });
    if (!trace.traced)
        QSKIP("the system does not let a test trace its child");
    QVERIFY(saidAt(trace, "synced") >= 0);
    QCOMPARE(saidAt(trace, "saved"), -1); // killed in the middle
    const QStringList left = QDir(RecoveryJournal::Directory())
                                     .entryList({QStringLiteral("*.journal")}, QDir::Files);
    QCOMPARE(left.size(), 1); // the new document's
    for (const QString &name : left) {
        const JournalFile::Replayed replayed
                = JournalFile::ReplayFile(QDir(RecoveryJournal::Directory()).filePath(name));
        QVERIFY(replayed.headerOk);
        QVERIFY(replayed.base != JournalFile::BaseSource::Missing);
    }
}

// The traced session of typing, syncing and saving (run once for the tests that read it).
const Trace &tst_JournalFaults::session()
{
    if (!m_session)
        m_session
                = traceChild(QStringLiteral("session"), fileOfText(QStringLiteral("session.txt")));
    return *m_session;
}

// While typing, the journals are synced by worker threads, never by the thread that takes
// the keys, one sync of a journal at a time.
void tst_JournalFaults::periodicSyncOffTheUserInterface()
{
    const Trace &trace = session();
    if (!trace.traced)
        QSKIP("the system does not let a test trace its child");
    const qsizetype typed = saidAt(trace, "typed");
    QVERIFY(typed > 0);
    std::map<QByteArray, pid_t> syncing; // a journal being synced, by which thread
    int syncs = 0;
    for (qsizetype i = 0; i < typed; ++i) {
        const Call &call = trace.calls[i];
        if (!call.path.contains(".journal"))
            continue;
        if (call.kind == Call::SyncStart) {
            QVERIFY2(call.thread != trace.pid, call.path.constData());
            QVERIFY2(!syncing.count(call.path), call.path.constData());
            syncing[call.path] = call.thread;
            ++syncs;
        } else if (call.kind == Call::SyncEnd) {
            syncing.erase(call.path);
        }
    }
    QVERIFY(syncs >= 2); // both journals were synced while typing
}

// What reaches the disk of the recovery directory's names, when the power goes at any
// moment: a name made, renamed or removed is there for sure once the directory has been
// synced since. When the journals are said to be synced, their names and the file's copy
// are on the disk; while a journal goes, it is never there without that copy; after the
// save and the end, none of them is.
void tst_JournalFaults::directorySyncedWhereOrderMatters()
{
    const Trace &trace = session();
    if (!trace.traced)
        QSKIP("the system does not let a test trace its child");
    const QByteArray directory = trace.directory + '/';
    const qsizetype syncedAt = saidAt(trace, "synced");
    QVERIFY(syncedAt > 0);
    QVERIFY(saidAt(trace, "saved") > syncedAt);
    const QList<QByteArray> names = trace.calls[syncedAt].path.trimmed().split(' ').mid(1);
    QCOMPARE(names.size(), 3);           // the file's journal, its copy, the new document's journal
    QList<Call> changes;                 // of names in the directory, in order
    std::map<pid_t, qsizetype> syncFrom; // a sync of the directory: the changes it covers
    QSet<QByteArray> durable;
    qsizetype applied = 0;
    auto inDirectory = [&](const QByteArray &path) {
        return path.startsWith(directory) && !path.mid(directory.size()).contains('/');
    };
    for (qsizetype i = 0; i < trace.calls.size(); ++i) {
        const Call &call = trace.calls[i];
        if (call.kind == Call::Create || call.kind == Call::Unlink || call.kind == Call::Rename) {
            if (inDirectory(call.path))
                changes.append(call);
        } else if (call.kind == Call::SyncStart && call.path + '/' == directory) {
            syncFrom[call.thread] = changes.size();
        } else if (call.kind == Call::SyncEnd && call.path + '/' == directory) {
            for (; applied < syncFrom[call.thread]; ++applied) {
                const Call &change = changes[applied];
                const QByteArray name = change.path.mid(directory.size());
                if (change.kind == Call::Create)
                    durable.insert(name);
                else if (change.kind == Call::Unlink)
                    durable.remove(name);
                else {
                    durable.remove(name);
                    durable.insert(change.target.mid(directory.size()));
                }
            }
        }
        if (i == syncedAt) {
            for (const QByteArray &name : names)
                QVERIFY2(durable.contains(name), name.constData());
        } else if (i > syncedAt) {
            QVERIFY2(!durable.contains(names[0]) || durable.contains(names[1]),
                     "a journal on the disk without its copy");
        }
    }
    for (const QByteArray &name : names)
        QVERIFY2(!durable.contains(name), name.constData());
}

int main(int argc, char *argv[])
{
    // A write past the size limit of FileSizeLimit fails instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("JOURNAL_CHILD"))
        return runChild();
    tst_JournalFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalfaults.moc"
