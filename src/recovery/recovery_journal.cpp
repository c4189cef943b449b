#include "recovery_journal.h"

#include "documents/safe_save.h"
#include "journal_jobs.h"
#include "platform/text_editor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using JournalFile::encodingByte;
using JournalJobs::BaseCopy;
using JournalJobs::Job;
using JournalJobs::Removal;
using JournalJobs::SnapshotWrite;
using JournalJobs::Sync;
using SafeSave::SyncDirectory;
using SafeSave::WriteAll;

constexpr qint64 kSlackBytes = 1 << 20;
// The first snapshot of a text this small is written at once; any other by a worker thread.
constexpr qsizetype kSnapshotAtOnce = 1 << 20;
// A journal name that something else holds is passed over for the next, this many times.
constexpr int kJournalNameTries = 8;

int serialNumber()
{
    static int serial = 0;
    return ++serial;
}

// Makes the journals' directory when it is missing. 0 when it is the user's alone: a
// directory, not a link, owned by the user, that no one else may enter (mode 0700); else
// the system's error number, or -1 with why set when it is there but not private.
int privateDirectory(const QString &directory, QString *why)
{
    if (const int error
        = SafeSave::MakePrivateDirectory(QFile::encodeName(SafeSave::StateDirectory())))
        return error;
    const QByteArray path = QFile::encodeName(directory);
    const bool made = ::mkdir(path.constData(), 0700) == 0;
    if (!made && errno != EEXIST)
        return errno;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ELOOP && errno != ENOTDIR)
            return errno;
        *why = QStringLiteral("%1 is a link or a file, not a directory").arg(directory);
        return -1;
    }
    struct stat info = {};
    const int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    // One made just now may have lost mode bits to the umask.
    if (!error && made && ::fchmod(fd, 0700) == 0)
        info.st_mode = (info.st_mode & ~07777) | 0700;
    ::close(fd);
    if (error)
        return error;
    if (info.st_uid != ::getuid())
        *why = QStringLiteral("%1 belongs to another user").arg(directory);
    else if ((info.st_mode & 07777) != 0700)
        *why = QStringLiteral("others may use %1 (its mode is %2, not 0700)")
                       .arg(directory)
                       .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return why->isEmpty() ? 0 : -1;
}

} // namespace

RecoveryJournal::RecoveryJournal(TextEditor &editor, BaseSource base, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_base(std::move(base))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { Flush(); });
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &RecoveryJournal::startSync);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { Flush(); });
    // Insertions and deletions are seen before they happen, with their position and
    // length: a deletion is logged at once, an insertion's bytes are read from the text
    // at the next notification, once they are in.
    connect(&editor,
            &QsciScintillaBase::SCN_MODIFIED,
            this,
            [this](int position, int type, const char *, int length) {
                edited(position, type, length);
            });
    connect(&editor, &TextEditor::Change, this, &RecoveryJournal::textChanged);
}

RecoveryJournal::~RecoveryJournal()
{
    blockSignals(true);
    Discard();
    joinWorkers(true);
}

QString RecoveryJournal::Directory()
{
    return SafeSave::StateDirectory() + QStringLiteral("/recovery");
}

void RecoveryJournal::edited(int position, int type, int length)
{
    const bool insert = type & QsciScintillaBase::SC_MOD_BEFOREINSERT;
    if (m_off || (!insert && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE)))
        return;
    m_sawEdit = true;
    takePendingInsert();
    if (!m_started && !start())
        return;
    if (!m_snapshotDue) {
        if (insert) {
            m_pendingPos = position;
            m_pendingLength = length;
        } else {
            JournalFile::appendDelete(m_batch, position, length);
        }
    }
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RecoveryJournal::textChanged()
{
    if (!m_sawEdit) {
        // The text changed without an edit: the editor took another document (a file
        // was loaded into it). That document is the new base.
        Discard();
        return;
    }
    m_sawEdit = false;
    takePendingInsert();
}

void RecoveryJournal::takePendingInsert()
{
    if (m_pendingPos < 0)
        return;
    const qint64 pos = m_pendingPos;
    m_pendingPos = -1;
    if (m_snapshotDue)
        return;
    JournalFile::appendInsert(m_batch, pos, m_editor.TextRange(pos, pos + m_pendingLength));
    // A batch larger than the text (a bulk command over much of it, or edits that waited
    // long) gives way to one snapshot of the text at the flush.
    if (m_batch.size() > m_editor.Length() + kSlackBytes) {
        snapshotInstead();
        m_batch.squeeze();
    }
}

bool RecoveryJournal::start()
{
    const Base base = m_base();
    m_header = JournalFile::ThisProcess();
    m_header.encoding = m_editor.Encoding();
    m_header.basePath = base.path;
    if (!JournalFile::FileStamp(base.path, &m_header.baseSize, &m_header.baseModifiedNs))
        m_header.baseSize = -1;
    // The text before this first edit is the base the edits are replayed on: the file,
    // when the text is still its bytes (nothing of either is read here), else the text.
    m_header.baseIsFile = !base.path.isEmpty() && !base.changed && base.path == m_filePath
                          && m_header.baseSize == m_fileSize
                          && m_header.baseModifiedNs == m_fileModifiedNs
                          && m_editor.Length() == m_fileSize;
    m_filePath.clear();
    m_started = true;
    m_batchesGo = false;
    m_directory = QFile::encodeName(Directory());
    m_path = journalName();
    m_sinceSync.restart();
    if (!m_header.baseIsFile) {
        // The text is written at the flush, a second from now at most, with the edits
        // made until then: never on the key.
        snapshotInstead();
        return true;
    }
    if (const int error = createJournal())
        pause(error);
    return m_started;
}

QString RecoveryJournal::journalName() const
{
    return Directory()
           + QStringLiteral("/%1-%2-%3.journal")
                     .arg(m_header.pid)
                     .arg(m_header.startTime)
                     .arg(serialNumber());
}

// 0 when the journals' directory may be used; else the system's error number, and when
// the directory is not the user's own, recovery goes off for the window.
int RecoveryJournal::useDirectory()
{
    QString why;
    const int error = privateDirectory(Directory(), &why);
    if (error >= 0)
        return error;
    stop(why);
    return EPERM;
}

// The journal's file with its header, for batches after a base record.
int RecoveryJournal::createJournal()
{
    if (const int error = useDirectory())
        return error;
    return makeJournal(false);
}

// Makes the journal's file new: its header, and the text when asked (a small one, at
// once); nothing is synced here. 0 or the system's error number; on failure no file is
// left. A name that something else holds (a link, a file an ended copy left) is passed
// over for the next.
int RecoveryJournal::makeJournal(bool withText)
{
    QByteArray bytes
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(m_header));
    if (withText) {
        const QByteArray payload
                = encodingByte(m_editor.Encoding()) + m_editor.TextRange(0, m_editor.Length());
        bytes += JournalFile::record(JournalFile::SnapshotRecord, payload);
    }
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < kJournalNameTries; ++tries) {
        if (tries > 0)
            m_path = journalName();
        fd = ::open(QFile::encodeName(m_path).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    if (const int error = WriteAll(fd, bytes)) {
        ::close(fd);
        ::unlink(QFile::encodeName(m_path).constData());
        return error;
    }
    m_fd = fd;
    m_fileBytes = bytes.size();
    m_unsynced = true;
    m_directoryUnsynced = true;
    if (withText) {
        m_batch.clear();
        m_snapshotDue = false;
        tookText();
    }
    return 0;
}

void RecoveryJournal::startJob(const std::shared_ptr<Job> &job)
{
    joinWorkers(false);
    m_workers.push_back(JournalJobs::Start(job));
}

// Whether the job is done, waiting for it when asked.
bool RecoveryJournal::jobDone(const Job &job, bool wait)
{
    if (wait)
        joinWorkers(true, &job);
    return job.done.load();
}

// The edits in memory give way to a snapshot of the whole text at the next write.
void RecoveryJournal::snapshotInstead()
{
    m_snapshotDue = true;
    m_batch.clear();
}

void RecoveryJournal::joinWorkers(bool all, const Job *only)
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if ((all && (!only || it->job.get() == only)) || it->job->done.load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

bool RecoveryJournal::WaitForBaseCopy()
{
    joinWorkers(true);
    if (m_copy)
        return m_copy->error == 0;
    return !m_baseHash.isEmpty();
}

void RecoveryJournal::MatchesFile(const QString &path)
{
    m_filePath.clear();
    if (JournalFile::FileStamp(path, &m_fileSize, &m_fileModifiedNs))
        m_filePath = path;
}

// Gives the journal's batches their base: a whole copy of the file, named by a base
// record. 0 (the batches may go, or wait for the copy, or a snapshot is due instead),
// or the error of the base record's write.
int RecoveryJournal::secureBase(bool sync)
{
    if (m_baseHash.isEmpty()) {
        if (!m_copy) {
            auto copy = std::make_shared<BaseCopy>();
            copy->source = QFile::encodeName(m_header.basePath);
            copy->target = QFile::encodeName(JournalFile::BaseCopyPath(m_path));
            copy->directory = m_directory;
            copy->size = m_header.baseSize;
            copy->modifiedNs = m_header.baseModifiedNs;
            m_copy = copy;
            startJob(copy);
        }
        if (!jobDone(*m_copy, sync))
            return 0;
        const std::shared_ptr<BaseCopy> copy = std::move(m_copy);
        if (copy->error) {
            // Nothing to apply the edits to: the text goes in whole instead, with them.
            snapshotInstead();
            return 0;
        }
        m_baseHash = copy->sha1;
    }
    if (const int error = appendRecord(JournalFile::BaseRecord, m_baseHash))
        return error;
    m_batchesGo = true;
    return 0;
}

// Appends a record to the journal. When the write fails, the journal is cut back to its
// last whole record, and the next write goes there. 0 or the system's error number.
int RecoveryJournal::appendRecord(char type, QByteArrayView payload)
{
    const QByteArray record = JournalFile::record(type, payload);
    if (const int error = WriteAll(m_fd, record)) {
        if (::ftruncate(m_fd, m_fileBytes) != 0)
            std::fprintf(stderr,
                         "Quillix: the recovery journal %s keeps a part of a record: %s.\n",
                         qPrintable(m_path),
                         std::strerror(errno));
        ::lseek(m_fd, m_fileBytes, SEEK_SET);
        return error;
    }
    m_fileBytes += record.size();
    m_unsynced = true;
    return 0;
}

int RecoveryJournal::writeSnapshot(bool sync)
{
    cancelSnapshot();
    if (m_fd < 0) {
        if (const int error = useDirectory())
            return error;
    }
    // The text is the journal's own from now on.
    m_header.baseIsFile = false;
    m_snapshotDue = true;
    if (m_fd < 0 && m_editor.Length() < kSnapshotAtOnce)
        return makeJournal(true);
    // A copy of the text (one memory copy), written as a new journal; the edits from now
    // on follow it once it is in place.
    auto job = std::make_shared<SnapshotWrite>();
    job->header
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(m_header));
    job->text = m_editor.TextRange(0, m_editor.Length());
    job->encoding = m_editor.Encoding();
    job->target = QFile::encodeName(m_path);
    job->directory = m_directory;
    m_snapshot = job;
    m_batch.clear();
    m_snapshotDue = false;
    if (!sync) {
        startJob(job);
        return 0;
    }
    job->run();
    return takeSnapshot(false);
}

// Takes the journal that the worker wrote in place of the old one, once it is done. 0
// (taken, or still being written) or the error it failed with: the old journal stays, and
// the snapshot is due again.
int RecoveryJournal::takeSnapshot(bool wait)
{
    if (!jobDone(*m_snapshot, wait))
        return 0;
    const std::shared_ptr<SnapshotWrite> job = std::move(m_snapshot);
    if (job->error) {
        snapshotInstead();
        return job->error;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = job->fd;
    m_fileBytes = job->bytes;
    m_unsynced = false; // the worker synced the journal and its name
    m_directoryUnsynced = false;
    tookText();
    return 0;
}

// The journal holds the text: the batches follow it, and the file's copy is not needed.
void RecoveryJournal::tookText()
{
    m_batchesGo = true;
    const QByteArray copy = dropBaseCopy();
    if (!copy.isEmpty())
        removeAfterJournal(copy);
}

void RecoveryJournal::cancelSnapshot()
{
    if (!m_snapshot)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_snapshot->mutex);
        m_snapshot->cancelled.store(true);
        if (m_snapshot->finished)
            ::close(m_snapshot->fd);
    }
    m_snapshot.reset();
}

// The journal no longer names the file's copy (it holds the text, or is gone): a copy
// being made stops. The path of a whole one, which is to go, else an empty one.
QByteArray RecoveryJournal::dropBaseCopy()
{
    bool whole = !m_baseHash.isEmpty();
    if (m_copy) {
        const std::lock_guard<std::mutex> lock(m_copy->mutex);
        m_copy->cancelled.store(true);
        whole = whole || m_copy->finished;
    }
    m_copy.reset();
    m_baseHash.clear();
    return whole ? QFile::encodeName(JournalFile::BaseCopyPath(m_path)) : QByteArray();
}

// Removes the file (when given) on a worker that first syncs the directory, so that what
// became of the journal reaches the disk before the file's removal does, and then again.
void RecoveryJournal::removeAfterJournal(const QByteArray &file)
{
    auto removal = std::make_shared<Removal>();
    removal->directory = m_directory;
    removal->file = file;
    startJob(removal);
}

void RecoveryJournal::startSync()
{
    if (m_fd < 0 || !(m_unsynced || m_directoryUnsynced))
        return;
    if (m_sync && !m_sync->done.load()) {
        // One sync at a time: this one waits for the running one.
        m_syncTimer.start(kFlushDelayMs);
        return;
    }
    if (const int error = takeSync(false)) {
        pause(error);
        return;
    }
    // The worker syncs a descriptor of its own, which no close here can take from it.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        m_syncTimer.start(kSyncIntervalMs);
        return;
    }
    auto sync = std::make_shared<Sync>();
    sync->fd = fd;
    if (m_directoryUnsynced)
        sync->directory = m_directory;
    m_unsynced = false;
    m_directoryUnsynced = false;
    m_sync = sync;
    m_sinceSync.restart();
    startJob(sync);
    if (!m_flushTimer.isActive())
        m_flushTimer.start(); // its end is looked for
}

// Takes the end of the last sync (waiting for it when asked): 0, or the error it failed
// with, when what was written may not be on the disk.
int RecoveryJournal::takeSync(bool wait)
{
    if (!m_sync || !jobDone(*m_sync, wait))
        return 0;
    const std::shared_ptr<Sync> job = std::move(m_sync);
    return job->cancelled.load() ? 0 : lostSync(job->error);
}

// Syncs the journal and its name here and now.
int RecoveryJournal::syncNow()
{
    if (const int error = takeSync(true))
        return error;
    if (m_fd < 0)
        return 0;
    if (::fdatasync(m_fd) != 0)
        return lostSync(errno);
    if (m_directoryUnsynced)
        SyncDirectory(m_directory);
    m_unsynced = false;
    m_directoryUnsynced = false;
    m_sinceSync.restart();
    return 0;
}

// A sync that failed may have lost what was written since the one before: the journal is
// written again whole.
int RecoveryJournal::lostSync(int error)
{
    if (error)
        snapshotInstead();
    return error;
}

// Writes what waits, as far as it can now; 0 or the error of a write that failed.
int RecoveryJournal::writeOut(bool sync)
{
    if (const int error = takeSync(false))
        return error;
    if (m_snapshot) {
        if (const int error = takeSnapshot(sync))
            return error;
        if (m_snapshot)
            return 0; // still being written: the batch waits for it
    }
    if (!m_snapshotDue && m_fd < 0) {
        if (const int error = createJournal())
            return error;
    }
    if (!m_snapshotDue && !m_batchesGo) {
        if (const int error = secureBase(sync))
            return error;
        if (!m_snapshotDue && !m_batchesGo)
            return 0; // the copy is being made: the batch waits for it
    }
    int error = 0;
    if (m_snapshotDue
        || (!m_batch.isEmpty()
            && m_fileBytes + m_batch.size() > 2 * m_editor.Length() + kSlackBytes)) {
        error = writeSnapshot(sync);
    } else if (!m_batch.isEmpty()) {
        error = appendRecord(JournalFile::BatchRecord, m_batch);
        if (!error)
            m_batch.clear();
    }
    if (!error && sync)
        error = syncNow();
    return error;
}

void RecoveryJournal::Flush(bool sync)
{
    m_flushTimer.stop();
    takePendingInsert();
    if (!m_started) {
        m_batch.clear();
        return;
    }
    if (!m_base().changed) {
        // Back to its base (a document made and filled by the program itself).
        Discard();
        return;
    }
    // After a failed write, the next is tried when its time comes (or now, when asked).
    if (m_retryTimer.isActive() && !sync)
        return;
    if (const int error = writeOut(sync))
        pause(error);
    else if (m_paused && m_batchesGo && !m_snapshotDue && !m_snapshot && m_batch.isEmpty())
        resume();
    if (!m_started)
        return;
    // The end of a worker's job is looked for without waiting for a key.
    if (m_copy || m_snapshot || m_sync)
        m_flushTimer.start();
    if ((m_unsynced || m_directoryUnsynced) && !m_syncTimer.isActive())
        m_syncTimer.start(int(std::max<qint64>(0, kSyncIntervalMs - m_sinceSync.elapsed())));
}

void RecoveryJournal::pause(int error)
{
    if (!m_started)
        return; // recovery went off meanwhile
    m_retryTimer.start(m_retryMs);
    m_retryMs = std::min(2 * m_retryMs, kRetryLastMs);
    if (m_paused)
        return;
    m_paused = true;
    std::fprintf(stderr,
                 "Quillix: the recovery journal %s is not written for now: %s.\n",
                 qPrintable(m_path),
                 std::strerror(error));
    emit Paused(QString::fromLocal8Bit(std::strerror(error)));
}

void RecoveryJournal::resume()
{
    m_retryTimer.stop();
    m_retryMs = kRetryFirstMs;
    if (!m_paused)
        return;
    m_paused = false;
    emit Resumed();
}

void RecoveryJournal::stop(const QString &reason)
{
    std::fprintf(stderr, "Quillix: no recovery journals are kept: %s.\n", qPrintable(reason));
    Discard();
    m_off = true;
    emit Stopped(reason);
}

void RecoveryJournal::Discard()
{
    m_flushTimer.stop();
    m_syncTimer.stop();
    m_batch.clear();
    m_pendingPos = -1;
    m_snapshotDue = false;
    m_started = false;
    m_batchesGo = false;
    m_unsynced = false;
    m_directoryUnsynced = false;
    m_filePath.clear();
    cancelSnapshot();
    if (m_sync)
        m_sync->cancelled.store(true); // it ends on its own; its result no longer counts
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.isEmpty()) {
        // The journal first: a kill from here on leaves no journal without the copy it
        // names. The copy and the directory's sync follow on a worker.
        ::unlink(QFile::encodeName(m_path).constData());
        removeAfterJournal(dropBaseCopy());
        m_path.clear();
    }
    resume();
}
