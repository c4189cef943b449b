/*
 * Runs a recovery journal's file work on low-priority threads: Start hands each job to a thread
 * that calls run, which stores work's result in error before setting done. SnapshotWrite and
 * BaseCopy each fill a temporary file made beside their target, sync it, then, under the job's
 * mutex, check cancelled once more before renaming it over the target and setting finished; on any
 * failure they unlink the temporary. BaseCopy also checks the source's size and modification time
 * before and after copying. Sync and Removal only sync, close or unlink.
 */
#include "journal_jobs.h"

#include "documents/safe_save.h"
#include "journal_file.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JournalJobs {

namespace {

using SafeSave::WriteAll;

// 16 << 20 = 16777216 bytes per copy_file_range call, so cancelled is checked between chunks of a
// large file.
constexpr qint64 kCopyChunk = qint64(16) << 20;

// A new file for the bytes that are to take target's name, "<stem>.XXXXXX.<extension>.new"
// with six random characters: never a name that is there, never through a link. Its
// descriptor (read and write, mode 0600), or -1 with errno set.
int makeTemporary(const QByteArray &target, QByteArray *temporary)
{
    // For "d/j.journal" the suffix is ".journal.new" and the template "d/j.XXXXXX.journal.new".
    const qsizetype dot = target.lastIndexOf('.');
    const QByteArray suffix = target.mid(dot) + ".new";
    *temporary = target.left(dot) + ".XXXXXX" + suffix;
    // mkostemps fills the six X's in front of the last suffix.size() characters and creates the
    // file exclusively.
    return ::mkostemps(temporary->data(), int(suffix.size()), O_CLOEXEC);
}

} // namespace

void Job::run()
{
    // error is stored before done, so a reader that sees done true also sees the job's error.
    error = work();
    done.store(true);
}

Worker Start(const std::shared_ptr<Job> &job)
{
    return {job, std::thread([job] {
                ::setpriority(PRIO_PROCESS, ::gettid(), 19);
                job->run();
            })};
}

int SnapshotWrite::work()
{
    QByteArray temporary;
    const int out = makeTemporary(target, &temporary);
    if (out < 0)
        return errno;
    QByteArray head;
    head.append(char(JournalFile::SnapshotRecord));
    // The length counts the encoding byte before the text: a 10-byte text gives 11.
    JournalFile::putU32(head, quint32(text.size() + 1));
    head.append(JournalFile::encodingByte(encoding));
    QByteArray tail;
    // The CRC is chained over type, length and encoding byte, then the text, the order in which
    // they are written.
    JournalFile::putU32(tail, JournalFile::crc32(JournalFile::crc32(0, head), text));
    int error = WriteAll(out, header);
    if (!error)
        error = WriteAll(out, head);
    // A cancel skips the text but not the tail; the check below turns the result into ECANCELED,
    // so the partial file is unlinked.
    if (!error && !cancelled.load())
        error = WriteAll(out, text);
    if (!error)
        error = WriteAll(out, tail);
    bytes = header.size() + head.size() + text.size() + tail.size();
    text = QByteArray();
    if (!error && cancelled.load())
        error = ECANCELED;
    // The new journal is whole on disk before it takes the old one's place.
    if (!error && ::fdatasync(out) != 0)
        error = errno;
    {
        // Cancel is checked again under the mutex: either the job sees it before the rename and
        // removes its file, or finished is set first and the journal owns fd and the new journal.
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error && cancelled.load())
            error = ECANCELED;
        if (!error && ::rename(temporary.constData(), target.constData()) != 0)
            error = errno;
        if (!error) {
            finished = true;
            fd = out;
        }
    }
    if (error) {
        ::close(out);
        ::unlink(temporary.constData());
        return error;
    }
    SafeSave::SyncDirectory(directory);
    return 0;
}

int BaseCopy::make(QByteArray *temporary, QByteArray *hash)
{
    // O_NONBLOCK keeps open from waiting on a FIFO put at the path; unchanged() then rejects
    // anything not regular.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return errno;
    QByteArray name;
    const int out = makeTemporary(target, &name);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    // Compares against the stamp in nanoseconds: tv_sec 5 and tv_nsec 7 give 5000000007.
    auto unchanged = [&] {
        struct stat info = {};
        return ::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == size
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
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    buffer.resize(1 << 20);
    // The hash is read back from the copy, so it describes the bytes the copy holds rather than
    // the source's.
    for (qint64 at = 0; !error && at < size;) {
        const ssize_t n = ::pread(
                out, buffer.data(), size_t(std::min<qint64>(buffer.size(), size - at)), at);
        if (cancelled.load())
            error = ECANCELED;
        else if (n > 0) {
            sha1.addData(QByteArrayView(buffer.constData(), n));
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
    // copy_file_range given offsets leaves the descriptor's own offset untouched, so the footer's
    // place is set to size explicitly whichever loop wrote the bytes.
    if (!error && ::lseek(out, size, SEEK_SET) != size)
        error = errno;
    if (!error)
        error = WriteAll(out, JournalFile::baseFooter(size, sha1.result()));
    if (!error && ::fdatasync(out) != 0)
        error = errno;
    ::close(in);
    ::close(out);
    // On failure the temporary is removed here; work reads the name and hash only when the result
    // is 0.
    if (error)
        ::unlink(name.constData());
    *temporary = name;
    *hash = sha1.result();
    return error;
}

int BaseCopy::work()
{
    QByteArray temporary;
    QByteArray hash;
    int error = make(&temporary, &hash);
    if (!error) {
        // The rename happens under the mutex so a cancel either precedes it, and the copy is
        // unlinked here, or finds finished set and sha1 filled.
        const std::lock_guard<std::mutex> lock(mutex);
        if (cancelled.load())
            error = ECANCELED;
        else if (::rename(temporary.constData(), target.constData()) != 0)
            error = errno;
        if (error) {
            ::unlink(temporary.constData());
        } else {
            finished = true;
            sha1 = hash;
        }
    }
    // The copy's name is on the disk before a base record names its hash.
    if (!error)
        SafeSave::SyncDirectory(directory);
    else if (error != ECANCELED)
        std::fprintf(stderr,
                     "Quillix: no copy of %s kept for its recovery journal (the text is kept "
                     "instead): %s.\n",
                     source.constData(),
                     std::strerror(error));
    return error;
}

int Sync::work()
{
    // fd is closed whatever fdatasync returned.
    const int error = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (!error && !directory.isEmpty())
        SafeSave::SyncDirectory(directory);
    return error;
}

int Removal::work()
{
    // The first sync lands the journal's changes before the file goes; the second lands the
    // unlink.
    SafeSave::SyncDirectory(directory);
    if (!file.isEmpty() && ::unlink(file.constData()) == 0)
        SafeSave::SyncDirectory(directory);
    return 0;
}

} // namespace JournalJobs
