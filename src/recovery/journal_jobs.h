#pragma once

#include "platform/encoding.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The file work of a recovery journal (RecoveryJournal) that runs on worker threads, so
// that no key waits for the disk: the copy of the text's file beside the journal (the base
// copy), a journal written anew with a snapshot of the text, the periodic sync of the
// journal, and the removal of a file after the journal's directory is synced.
//
// A job changes hands in this order. The journal fills in the job's fields and starts it
// (Start); from then on the worker reads only those fields and the atomic flags, and the
// journal only sets cancelled (and, under the mutex, reads finished and takes what a
// finished job left). The worker sets error, then done; once it sees done, the journal may
// read the job's results. A job that makes a file gives it its name under the mutex and
// sets finished there, and the journal cancels under the same mutex, so that whoever comes
// second removes (or closes) what the other left: a job cancelled before its file has its
// name removes the file itself; a finished one leaves it to the journal. The directory is
// synced after a job's file takes its name.
namespace JournalJobs {

// Work for a worker thread.
struct Job
{
    virtual ~Job() = default;
    // 0, or the system's error number (ECANCELED when cancelled).
    virtual int work() = 0;
    // Does the work, sets error, then done.
    void run();

    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::mutex mutex;
    bool finished = false; // the job's file is whole under its name
    int error = 0;
};

// Copies the document's file (source, of size bytes, modified at modifiedNs) beside the
// journal (target) under a temporary name, hashes the copy's bytes and ends them with the
// footer, syncs the copy, and gives it target's name. The copy is made only from a file
// that keeps its size and modification time throughout; else ESTALE. When finished, sha1
// holds the hash. A copy that fails leaves no file, and says so on standard error.
struct BaseCopy : Job
{
    QByteArray source;    // the document's file
    QByteArray target;    // the base copy
    QByteArray directory; // the journals'
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray sha1; // when finished: the hash of the copy's bytes

    int work() override;

private:
    // Copies the file's bytes to a new temporary file and ends them with the footer; 0 or
    // the system's error number (ESTALE when the file changed). On failure no file is left.
    int make(QByteArray *temporary, QByteArray *hash);
};

// Writes a journal of a header record (header) and a snapshot record of text in its
// encoding under a temporary name, syncs it, and puts it in the old journal's place
// (target); the text is let go once written. When finished, fd is the new journal's
// descriptor, left open for the batches after it, and bytes its length.
struct SnapshotWrite : Job
{
    QByteArray header; // the header record
    QByteArray text;
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray target;
    QByteArray directory;
    int fd = -1; // when finished: the new journal's, for its owner to take or close
    qint64 bytes = 0;

    int work() override;
};

// Syncs the journal's data through fd, a descriptor of its own that it closes (so that no
// close by the journal takes it away), and then the directory when one is given. A
// cancelled sync runs to its end all the same; the journal no longer counts its result.
struct Sync : Job
{
    int fd = -1;
    QByteArray directory; // empty when the journal's name is on the disk already

    int work() override;
};

// Syncs the directory, so that what became of the journal reaches the disk first; then
// removes file, when one is given, and syncs the directory again.
struct Removal : Job
{
    QByteArray directory;
    QByteArray file;

    int work() override;
};

// A thread doing one job.
struct Worker
{
    std::shared_ptr<Job> job;
    std::thread thread;
};
// Starts a thread that runs job at the lowest priority, so that typing comes first where
// the processors are busy.
Worker Start(const std::shared_ptr<Job> &job);

} // namespace JournalJobs
