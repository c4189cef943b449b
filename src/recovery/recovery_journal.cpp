#include "recovery_journal.h"

#include "documents/safe_save.h"
#include "platform/text_editor.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kSlackBytes = 1 << 20;

int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= n;
    }
    return 0;
}

int writeAll(int fd, QByteArrayView bytes)
{
    return writeAll(fd, bytes.data(), bytes.size());
}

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
    if (m_fd < 0 && !start())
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
        if (m_fd >= 0)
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
    if (!base.path.isEmpty()) {
        const QFileInfo info(base.path);
        m_header.baseSize = info.exists() ? info.size() : -1;
        m_header.baseModifiedMs = info.lastModified().toMSecsSinceEpoch();
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (qsizetype pos = 0; pos < m_editor.Length();) {
            const QByteArrayView run = m_editor.RunAt(pos);
            hash.addData(run);
            pos += run.size();
        }
        m_header.baseHash = hash.result();
    }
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
    // The text before this first edit is the base the edits are replayed on.
    return writeSnapshot();
}

bool RecoveryJournal::writeSnapshot()
{
    const QByteArray temporary = QFile::encodeName(m_path + QStringLiteral(".new"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        disable(errno);
        return false;
    }
    const QByteArray header
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(m_header));
    int error = writeAll(fd, header);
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
    m_batch.clear();
    m_snapshotDue = false;
    m_sinceSync.restart();
    return true;
}

int RecoveryJournal::writeRecordFromEditor(int fd)
{
    const qsizetype length = m_editor.Length();
    QByteArray head;
    head.append(char(JournalFile::SnapshotRecord));
    putU32(head, quint32(length + 1));
    head.append(char(m_editor.Encoding() == TextEncoding::Utf8 ? 0 : 1));
    quint32 crc = JournalFile::crc32(0, head);
    if (const int error = writeAll(fd, head))
        return error;
    for (qsizetype pos = 0; pos < length;) {
        const QByteArrayView run = m_editor.RunAt(pos);
        crc = JournalFile::crc32(crc, run);
        if (const int error = writeAll(fd, run))
            return error;
        pos += run.size();
    }
    QByteArray tail;
    putU32(tail, crc);
    return writeAll(fd, tail);
}

void RecoveryJournal::Flush(bool sync)
{
    m_flushTimer.stop();
    takePendingInsert();
    if (m_fd < 0) {
        m_batch.clear();
        return;
    }
    if (!m_base().changed) {
        // Back to its base (a document made and filled by the program itself).
        Discard();
        return;
    }
    if (m_snapshotDue
        || (!m_batch.isEmpty()
            && m_fileBytes + m_batch.size() > 2 * m_editor.Length() + kSlackBytes)) {
        if (!writeSnapshot())
            return;
    } else if (!m_batch.isEmpty()) {
        const QByteArray batch = JournalFile::record(JournalFile::BatchRecord, m_batch);
        m_batch.clear();
        if (const int error = writeAll(m_fd, batch)) {
            disable(error);
            return;
        }
        m_fileBytes += batch.size();
    }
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
