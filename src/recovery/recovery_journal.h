#pragma once

#include "journal_file.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TextEditor;
namespace JournalJobs {
struct BaseCopy;
struct Job;
struct SnapshotWrite;
struct Sync;
struct Worker;
} // namespace JournalJobs

// Keeps the recovery journal of one editor's unsaved text (see JournalFile for the
// format). The first edit after the text was loaded or saved starts the journal on the
// text as it was (the base). When that text is its file's bytes, the first key writes the
// journal's short header, which names the file; from the first flush on, a worker thread
// copies the file beside the journal (the base copy) and hashes it, and once the copy is
// whole the journal gets a base record with that hash. No batch is written before it: the
// edits wait in memory. When the copy cannot be made (the file changed since it was
// loaded, a full disk, anything), the journal takes a snapshot of the text instead, as it
// does from the first flush on for a new document or a text that no longer is its file.
//
// Every edit is added to a batch in memory, which a timer writes at most a second after
// its first edit; a worker thread syncs the journal (fdatasync, one at a time) at most
// every few seconds. Typing costs a few bytes appended in memory per key; the first key
// after a load or save also writes the journal's short header. Nothing on a key grows
// with the document's size. When a batch would hold more than the whole text (a bulk
// command over much of it), or the journal would grow past twice the text, the journal is
// written again as one snapshot of the text. A snapshot that replaces a journal, or of a
// large text, is written by a worker thread from a copy of the text, as a new journal that
// takes the old one's place once it is synced; the edits made meanwhile wait in the batch
// and follow it. A flush that is asked to sync does all of this at once.
//
// A write that fails (a full disk) leaves the journal on disk as it was, cut back to its
// last whole record: the edits wait in memory (or a snapshot does, once they would
// outgrow the text), the write is tried again after a few seconds, and Paused says once
// why, Resumed when the journal holds the text again. The journal's files are always made
// new, never through a link, in the user's own private directory; when the directory is
// not that, recovery is off for the window (Stopped). The directory is synced where the
// order of its names matters: after a journal is made, after a copy or a snapshot takes
// its name, after removals. What the worker threads do with the files, and how a job
// changes hands between them and the journal, is in JournalJobs.
//
// The journal goes (Discard) when the text is saved, when the text is unchanged at a
// flush, when the editor gets another document (a file loaded into it), and when the
// journal is destroyed with its window: the journal first, then its base copy, so that a
// journal never lies without the copy its batches apply to.
class RecoveryJournal : public QObject
{
    Q_OBJECT

public:
    struct Base
    {
        QString path;        // the file the text was loaded from or saved to; empty if none
        bool changed = true; // whether the text differs from its base now
    };
    using BaseSource = std::function<Base()>;

    static constexpr int kFlushDelayMs = 1000;
    static constexpr int kSyncIntervalMs = 3000;
    // A failed write is tried again after 2 s, then after twice as long each time, up to 8 s.
    static constexpr int kRetryFirstMs = 2000;
    static constexpr int kRetryLastMs = 8000;

    RecoveryJournal(TextEditor &editor, BaseSource base, QObject *parent = nullptr);
    ~RecoveryJournal() override;

    // The per-user directory of the journals: $XDG_STATE_HOME/quillix/recovery.
    static QString Directory();
    // The journal's file; empty while there is none.
    QString Path() const { return m_path; }

    // Writes what waits now (waiting for the base copy or a snapshot being written), and
    // syncs when asked to.
    void Flush(bool sync = false);
    // Removes the journal; the next edit starts a new one on the text as it is then.
    void Discard();
    // The text was just loaded from or written to the file at path: while the file keeps
    // its size and modification time, the text's bytes are the file's.
    void MatchesFile(const QString &path);
    // Waits for the worker threads (for tests); whether the journal has a whole base copy.
    bool WaitForBaseCopy();

signals:
    // A write of the journal failed, for the reason given (the system's words): what is on
    // disk stays as it was, and the writes are tried again every few seconds. Raised once,
    // until Resumed.
    void Paused(const QString &reason);
    // The journal holds the text again (or was discarded).
    void Resumed();
    // Recovery is off for the window: the directory of the journals is not the user's own.
    void Stopped(const QString &reason);

private:
    void edited(int position, int type, int length);
    void textChanged();
    void takePendingInsert();
    bool start();
    QString journalName() const;
    int useDirectory();
    int createJournal();
    int makeJournal(bool withText);
    int writeOut(bool sync);
    int secureBase(bool sync);
    int appendRecord(char type, QByteArrayView payload);
    int writeSnapshot(bool sync);
    int takeSnapshot(bool wait);
    void tookText();
    void cancelSnapshot();
    QByteArray dropBaseCopy();
    void removeAfterJournal(const QByteArray &file);
    void startSync();
    int takeSync(bool wait);
    int syncNow();
    int lostSync(int error);
    void snapshotInstead();
    void startJob(const std::shared_ptr<JournalJobs::Job> &job);
    bool jobDone(const JournalJobs::Job &job, bool wait);
    void joinWorkers(bool all, const JournalJobs::Job *only = nullptr);
    void pause(int error);
    void resume();
    void stop(const QString &reason);

    TextEditor &m_editor;
    BaseSource m_base;
    JournalFile::Header m_header;
    QString m_path;
    QByteArray m_directory; // the journals' directory, as the system names it
    int m_fd = -1;
    qint64 m_fileBytes = 0; // the journal's length up to its last whole record
    bool m_started = false; // the journal is kept from the first edit on
    // The file the text was last loaded from or written to, while it is that file's.
    QString m_filePath;
    qint64 m_fileSize = -1;
    qint64 m_fileModifiedNs = 0;
    std::shared_ptr<JournalJobs::BaseCopy> m_copy; // a base copy being made
    QByteArray m_baseHash;                         // the whole base copy's hash
    bool m_batchesGo = false;                      // the journal holds a snapshot or a base record
    std::shared_ptr<JournalJobs::SnapshotWrite> m_snapshot; // a snapshot being written
    std::shared_ptr<JournalJobs::Sync> m_sync;              // a sync running
    bool m_unsynced = false;                                // written since the last sync
    bool m_directoryUnsynced = false; // the journal's name is new since the last sync
    std::vector<JournalJobs::Worker> m_workers;
    QByteArray m_batch;
    qint64 m_pendingPos = -1; // an insert whose bytes are read after it happened
    qint64 m_pendingLength = 0;
    bool m_snapshotDue = false;
    bool m_sawEdit = false;
    bool m_paused = false;
    bool m_off = false; // recovery is off for the window
    int m_retryMs = kRetryFirstMs;
    QTimer m_flushTimer;
    QTimer m_syncTimer;
    QTimer m_retryTimer;
    QElapsedTimer m_sinceSync;
};
