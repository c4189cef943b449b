#pragma once

#include "journal_file.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TextEditor;

// Keeps the recovery journal of one editor's unsaved text (see JournalFile for the
// format). The first edit after the text was loaded or saved starts the journal on the
// text as it was (the base): when that text is its file's bytes, the journal's header
// names the file and, from the first flush on, a worker thread copies the file beside the
// journal (the base copy); otherwise (a new document, or a text that no longer is its
// file) the first flush writes a snapshot of the text. Every edit is added to a batch in
// memory, which a timer writes at most a second after its first edit, and the file is
// synced with fdatasync at most every few seconds. Typing costs a few bytes appended in
// memory per key; the first key after a load or save also writes the journal's short
// header. Nothing on a key grows with the document's size. When a batch would hold more
// than the whole text (a bulk command over much of it), the journal is written again as
// one snapshot of the text instead. A snapshot of a large text is written by a worker
// thread from a copy of the text, as a new journal that takes the old one's place; the
// edits made meanwhile wait in the batch and follow it.
//
// The journal goes (Discard) when the text is saved, when the text is unchanged at a
// flush, when the editor gets another document (a file loaded into it), and when the
// journal is destroyed with its window.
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

    RecoveryJournal(TextEditor &editor, BaseSource base, QObject *parent = nullptr);
    ~RecoveryJournal() override;

    // The per-user directory of the journals: $XDG_STATE_HOME/quillix/recovery.
    static QString Directory();
    // The journal's file; empty while there is none.
    QString Path() const { return m_path; }

    // Writes the batch now, and syncs when asked to.
    void Flush(bool sync = false);
    // Removes the journal; the next edit starts a new one on the text as it is then.
    void Discard();
    // The text was just loaded from or written to the file at path: while the file keeps
    // its size and modification time, the text's bytes are the file's.
    void MatchesFile(const QString &path);
    // Waits for the worker threads (for tests); whether the journal has a whole base copy.
    bool WaitForBaseCopy();

private:
    struct Job;
    struct BaseCopy;
    struct SnapshotWrite;
    struct Worker;

    void startBaseCopy();
    void dropBaseCopy();
    void startJob(const std::shared_ptr<Job> &job);
    void joinWorkers(bool all, const Job *only = nullptr);
    bool takeSnapshotWritten(bool wait);
    void cancelSnapshot();
    void edited(int position, int type, int length);
    void textChanged();
    void takePendingInsert();
    bool start();
    bool writeSnapshot(bool sync);
    int writeRecordFromEditor(int fd);
    void disable(int error);

    TextEditor &m_editor;
    BaseSource m_base;
    JournalFile::Header m_header;
    QString m_path;
    int m_fd = -1;
    bool m_started = false; // the journal is kept from the first edit on
    // The file the text was last loaded from or written to, while it is that file's.
    QString m_filePath;
    qint64 m_fileSize = -1;
    qint64 m_fileModifiedNs = 0;
    bool m_copyDue = false; // the base copy is to be made at the next flush
    std::shared_ptr<BaseCopy> m_copy;
    std::shared_ptr<SnapshotWrite> m_snapshot; // a snapshot being written
    int m_snapshotSerial = 0;
    std::vector<Worker> m_workers;
    qint64 m_fileBytes = 0;
    QByteArray m_batch;
    qint64 m_pendingPos = -1; // an insert whose bytes are read after it happened
    qint64 m_pendingLength = 0;
    bool m_snapshotDue = false;
    bool m_sawEdit = false;
    bool m_failed = false;
    QTimer m_flushTimer;
    QTimer m_syncTimer;
    QElapsedTimer m_sinceSync;
};
