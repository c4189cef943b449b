#include "recovery_journal.h"

#include "documents/safe_save.h"
#include "platform/text_editor.h"

#include <QCryptographicHash>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using SafeSave::WriteAll;

constexpr qint64 kSlackBytes = 1 << 20;

void putU32(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

int serialNumber()
{
    static int serial = 0;
    return ++serial;
}

constexpr qint64 kCopyChunk = qint64(16) << 20;
// A snapshot of a text this small is written at once; a larger one by a worker thread.
constexpr qsizetype kSnapshotAtOnce = 1 << 20;

} // namespace

// A file written by a worker thread. The worker reads only what is set before it starts
// and the atomic flags; finished and the files are handed over under the mutex: whoever
// comes second removes what the other left.
struct RecoveryJournal::Job
{
    virtual ~Job() = default;
    virtual void run() = 0;

    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::mutex mutex;
    bool finished = false; // the file is whole under its name
};

// A base copy being made.
struct RecoveryJournal::BaseCopy : Job
{
    QByteArray source;    // the document's file
    QByteArray target;    // the base copy
    QByteArray temporary; // the copy while it is made
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // Copies the file's bytes to the temporary file and ends them with the footer; 0 or
    // the system's error number (ECANCELED when cancelled, ESTALE when the file changed).
    int make();
    void run() override;
};

// A journal of a header and a snapshot of the text, written under a temporary name and
// then put in the old journal's place; its descriptor stays open for the batches after.
struct RecoveryJournal::SnapshotWrite : Job
{
    QByteArray header; // the header record
    QByteArray text;
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray target;
    QByteArray temporary;
    int error = 0;
    int fd = -1; // when finished: the new journal's, for its owner to take or close
    qint64 bytes = 0;

    void run() override;
};

struct RecoveryJournal::Worker
{
    std::shared_ptr<Job> job;
    std::thread thread;
};

void RecoveryJournal::SnapshotWrite::run()
{
    ::setpriority(PRIO_PROCESS, ::gettid(), 19);
    const int out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    error = out < 0 ? errno : WriteAll(out, header);
    if (!error) {
        QByteArray head;
        head.append(char(JournalFile::SnapshotRecord));
        putU32(head, quint32(text.size() + 1));
        head.append(char(encoding == TextEncoding::Utf8 ? 0 : 1));
        QByteArray tail;
        putU32(tail, JournalFile::crc32(JournalFile::crc32(0, head), text));
        error = WriteAll(out, head);
        if (!error && !cancelled.load())
            error = WriteAll(out, text);
        if (!error)
            error = WriteAll(out, tail);
        bytes = header.size() + head.size() + text.size() + tail.size();
    }
    text = QByteArray();
    // The new journal is whole on disk before it takes the old one's place.
    if (!error && !cancelled.load() && ::fdatasync(out) != 0)
        error = errno;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error && !cancelled.load() && ::rename(temporary.constData(), target.constData()) != 0)
            error = errno;
        if (!error && !cancelled.load()) {
            finished = true;
            fd = out;
        } else {
            if (out >= 0)
                ::close(out);
            ::unlink(temporary.constData());
        }
    }
    done.store(true);
}

int RecoveryJournal::BaseCopy::make()
{
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(temporary.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    auto unchanged = [&] {
        struct stat info = {};
        return ::fstat(in, &info) == 0 && info.st_size == size
               && qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec == modifiedNs;
    };
    int error = unchanged() ? 0 : ESTALE;
    // The bytes, in the kernel where it can (shared blocks on file systems that have them).
    qint64 copied = 0;
    bool byKernel = true;
    QByteArray buffer;
    while (!error && copied < size) {
        if (cancelled.load())
            error = ECANCELED;
        else if (byKernel) {
            loff_t from = copied;
            loff_t to = copied;
            const ssize_t n = ::copy_file_range(
                    in, &from, out, &to, size_t(std::min(kCopyChunk, size - copied)), 0);
            if (n > 0)
                copied += n;
            else if (n == 0)
                error = ESTALE; // the file is shorter than it was
            else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
                byKernel = false;
            else if (errno != EINTR)
                error = errno;
        } else {
            buffer.resize(1 << 20);
            const ssize_t n = ::pread(in, buffer.data(), size_t(buffer.size()), copied);
            if (n > 0) {
                error = WriteAll(out, QByteArrayView(buffer.constData(), n));
                copied += n;
            } else if (n == 0) {
                error = ESTALE;
            } else if (errno != EINTR) {
                error = errno;
            }
        }
    }
    // The hash of the bytes as they are in the copy.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    buffer.resize(1 << 20);
    for (qint64 at = 0; !error && at < size;) {
        const ssize_t n = ::pread(
                out, buffer.data(), size_t(std::min<qint64>(buffer.size(), size - at)), at);
        if (cancelled.load())
            error = ECANCELED;
        else if (n > 0) {
            hash.addData(QByteArrayView(buffer.constData(), n));
            at += n;
        } else if (n == 0) {
            error = EIO;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    // A file written while it was copied may have given a mix of old and new bytes.
    if (!error && !unchanged())
        error = ESTALE;
    if (!error && ::lseek(out, size, SEEK_SET) != size)
        error = errno;
    if (!error)
        error = WriteAll(out, JournalFile::baseFooter(size, hash.result()));
    if (!error && ::fdatasync(out) != 0)
        error = errno;
    ::close(in);
    ::close(out);
    return error;
}

void RecoveryJournal::BaseCopy::run()
{
    // Typing comes first where the processors are busy.
    ::setpriority(PRIO_PROCESS, ::gettid(), 19);
    const int error = make();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error && !cancelled.load() && ::rename(temporary.constData(), target.constData()) == 0)
            finished = true;
        else
            ::unlink(temporary.constData());
    }
    if (error && error != ECANCELED)
        std::fprintf(stderr,
                     "Quillix: no copy of %s kept for its recovery journal: %s.\n",
                     source.constData(),
                     std::strerror(error));
    done.store(true);
}

RecoveryJournal::RecoveryJournal(TextEditor &editor, BaseSource base, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_base(std::move(base))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { Flush(); });
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] {
        if (m_fd >= 0 && ::fdatasync(m_fd) == 0)
            m_sinceSync.restart();
    });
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
    if (m_failed || (!insert && !(type & QsciScintillaBase::SC_MOD_BEFOREDELETE)))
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
    // A batch larger than the text (a bulk command over much of it) gives way to one
    // snapshot of the text at the flush.
    if (m_batch.size() > m_editor.Length() + kSlackBytes) {
        m_snapshotDue = true;
        m_batch.clear();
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
    const QString directory = Directory();
    if (const int error = SafeSave::MakePrivateDirectory(QFile::encodeName(directory))) {
        disable(error);
        return false;
    }
    m_path = directory
             + QStringLiteral("/%1-%2-%3.journal")
                       .arg(m_header.pid)
                       .arg(m_header.startTime)
                       .arg(serialNumber());
    m_started = true;
    m_sinceSync.restart();
    if (!m_header.baseIsFile) {
        // The text is written at the flush, a second from now at most, with the edits
        // made until then: never on the key.
        m_snapshotDue = true;
        m_batch.clear();
        return true;
    }
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        disable(errno);
        return false;
    }
    const QByteArray header
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(m_header));
    if (const int error = WriteAll(fd, header)) {
        ::close(fd);
        disable(error);
        return false;
    }
    m_fd = fd;
    m_fileBytes = header.size();
    // The copy is needed once edits are written, and is made from the first flush on.
    m_copyDue = true;
    return true;
}

void RecoveryJournal::startJob(const std::shared_ptr<Job> &job)
{
    joinWorkers(false);
    m_workers.push_back({job, std::thread([job] { job->run(); })});
}

void RecoveryJournal::startBaseCopy()
{
    auto copy = std::make_shared<BaseCopy>();
    copy->source = QFile::encodeName(m_header.basePath);
    copy->target = QFile::encodeName(JournalFile::BaseCopyPath(m_path));
    copy->temporary = copy->target + ".new";
    copy->size = m_header.baseSize;
    copy->modifiedNs = m_header.baseModifiedNs;
    m_copy = copy;
    m_copyDue = false;
    startJob(copy);
}

void RecoveryJournal::dropBaseCopy()
{
    m_copyDue = false;
    if (!m_copy)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_copy->mutex);
        m_copy->cancelled.store(true);
        if (m_copy->finished)
            ::unlink(m_copy->target.constData());
    }
    m_copy.reset();
    joinWorkers(false);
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
    if (!m_copy)
        return false;
    const std::lock_guard<std::mutex> lock(m_copy->mutex);
    return m_copy->finished;
}

void RecoveryJournal::MatchesFile(const QString &path)
{
    m_filePath.clear();
    if (JournalFile::FileStamp(path, &m_fileSize, &m_fileModifiedNs))
        m_filePath = path;
}

bool RecoveryJournal::writeSnapshot(bool sync)
{
    cancelSnapshot();
    const QByteArray header
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(m_header));
    const QByteArray temporary
            = QFile::encodeName(m_path + QStringLiteral(".new%1").arg(++m_snapshotSerial));
    if (!sync && m_editor.Length() >= kSnapshotAtOnce) {
        // A copy of the text (one memory copy), written by a worker; the edits from now on
        // follow it once it is in place.
        auto job = std::make_shared<SnapshotWrite>();
        job->header = header;
        job->text = m_editor.TextRange(0, m_editor.Length());
        job->encoding = m_editor.Encoding();
        job->target = QFile::encodeName(m_path);
        job->temporary = temporary;
        m_snapshot = job;
        m_batch.clear();
        m_snapshotDue = false;
        startJob(job);
        return true;
    }
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        disable(errno);
        return false;
    }
    int error = WriteAll(fd, header);
    if (!error)
        error = writeRecordFromEditor(fd);
    // The new file is whole on disk before it takes the old one's place.
    if (!error && ::fdatasync(fd) != 0)
        error = errno;
    if (!error && ::rename(temporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        error = errno;
    if (error) {
        ::close(fd);
        ::unlink(temporary.constData());
        disable(error);
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_fileBytes = header.size() + JournalFile::kFramingBytes + 1 + m_editor.Length();
    // The journal holds its text now: the file's copy is no longer needed.
    dropBaseCopy();
    m_batch.clear();
    m_snapshotDue = false;
    m_sinceSync.restart();
    return true;
}

// Takes the journal that the worker wrote in place of the old one; false while it is
// being written (or when it failed: the journal is then given up).
bool RecoveryJournal::takeSnapshotWritten(bool wait)
{
    if (wait)
        joinWorkers(true, m_snapshot.get());
    if (!m_snapshot->done.load())
        return false;
    const std::shared_ptr<SnapshotWrite> job = std::move(m_snapshot);
    if (!job->finished) {
        disable(job->error);
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = job->fd;
    m_fileBytes = job->bytes;
    dropBaseCopy();
    m_sinceSync.restart();
    return true;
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

int RecoveryJournal::writeRecordFromEditor(int fd)
{
    const qsizetype length = m_editor.Length();
    QByteArray head;
    head.append(char(JournalFile::SnapshotRecord));
    putU32(head, quint32(length + 1));
    head.append(char(m_editor.Encoding() == TextEncoding::Utf8 ? 0 : 1));
    quint32 crc = JournalFile::crc32(0, head);
    if (const int error = WriteAll(fd, head))
        return error;
    for (qsizetype pos = 0; pos < length;) {
        const QByteArrayView run = m_editor.RunAt(pos);
        crc = JournalFile::crc32(crc, run);
        if (const int error = WriteAll(fd, run))
            return error;
        pos += run.size();
    }
    QByteArray tail;
    putU32(tail, crc);
    return WriteAll(fd, tail);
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
    if (m_snapshot && !m_snapshotDue && !takeSnapshotWritten(sync)) {
        // The snapshot is still being written: the batch waits for it.
        if (m_started && !m_flushTimer.isActive())
            m_flushTimer.start();
        return;
    }
    if (m_snapshotDue
        || (!m_batch.isEmpty()
            && m_fileBytes + m_batch.size() > 2 * m_editor.Length() + kSlackBytes)) {
        if (!writeSnapshot(sync) || m_snapshot)
            return;
    } else if (!m_batch.isEmpty()) {
        const QByteArray batch = JournalFile::record(JournalFile::BatchRecord, m_batch);
        m_batch.clear();
        if (const int error = WriteAll(m_fd, batch)) {
            disable(error);
            return;
        }
        m_fileBytes += batch.size();
    }
    if (m_fd < 0)
        return;
    if (m_copyDue)
        startBaseCopy();
    if (sync || m_sinceSync.elapsed() >= kSyncIntervalMs) {
        m_syncTimer.stop();
        if (::fdatasync(m_fd) == 0)
            m_sinceSync.restart();
    } else if (!m_syncTimer.isActive()) {
        m_syncTimer.start(int(kSyncIntervalMs - m_sinceSync.elapsed()));
    }
}

void RecoveryJournal::Discard()
{
    m_flushTimer.stop();
    m_syncTimer.stop();
    m_batch.clear();
    m_pendingPos = -1;
    m_snapshotDue = false;
    m_failed = false;
    m_started = false;
    m_filePath.clear();
    dropBaseCopy();
    cancelSnapshot();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
        m_path.clear();
    }
}

void RecoveryJournal::disable(int error)
{
    std::fprintf(stderr,
                 "Quillix: no recovery journal for a document: %s: %s.\n",
                 qPrintable(m_path.isEmpty() ? Directory() : m_path),
                 std::strerror(error));
    Discard();
    m_failed = true;
}
