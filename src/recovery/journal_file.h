#pragma once

#include "platform/encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// The recovery journal of one document window: a file of records, each
//
//     type (1 byte)  length (4 bytes, little-endian)  payload  CRC-32 of the three before
//
// The first record is the header: who wrote the journal and what the text was built on.
// A snapshot record holds the whole text (and its encoding); a batch record holds the
// edits of one flush, in order: inserts (position, bytes) and deletes (position, length)
// at byte positions. Replaying the records in order rebuilds the text. A record that is
// cut off or does not match its CRC ends the journal: everything before it is intact.
//
// A journal whose text was its file's bytes at the first edit (just loaded or saved) holds
// no text of its own until a snapshot: its batches apply to that file. Beside it, a copy
// of the file's bytes (the base copy, "<name>.base") is made in the background, ended by
// a footer with the bytes' length and SHA-1 hash; a copy without an intact footer is no
// copy. The batches are replayed on the base copy when it is whole, else on the file when
// its size and modification time are still those in the header, else not at all.
namespace JournalFile {

// A base record holds the SHA-1 hash (20 bytes) of the file's bytes that the batches after
// it apply to; a journal whose base is its file writes no batch before it.
enum RecordType : char {
    HeaderRecord = 'H',
    SnapshotRecord = 'S',
    BatchRecord = 'B',
    BaseRecord = 'C'
};
enum EditKind : char { InsertEdit = 'i', DeleteEdit = 'd' };

constexpr qsizetype kFramingBytes = 9; // type, length and CRC around a payload

// Who wrote the journal, and the file its text was built on.
struct Header
{
    qint64 pid = 0;
    quint64 startTime = 0; // the process's start, in clock ticks after boot
    QByteArray bootId;     // the system boot the process ran in
    QString basePath;      // the document's file; empty for a new document
    qint64 baseSize = -1;  // the file's size and modification time (ns since the epoch)
    qint64 baseModifiedNs = 0;
    // Whether the batches apply to the file's bytes (the text was the file at the first
    // edit) rather than to a snapshot record of the journal.
    bool baseIsFile = false;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The size and modification time (ns since the epoch) of the regular file at path.
bool FileStamp(const QString &path, qint64 *size, qint64 *modifiedNs);
// Whether the file is still the one the header describes (size and modification time).
bool BaseFileUnchanged(const Header &header);

// The base copy beside a journal.
QString BaseCopyPath(const QString &journalPath);
constexpr qsizetype kBaseFooterBytes = 36; // magic (8), length (8), SHA-1 (20)
QByteArray baseFooter(qint64 size, QByteArrayView sha1);
// The bytes of an intact base copy of size bytes; false when there is none.
bool ReadBaseCopy(const QString &path, qint64 size, QByteArray *bytes);

QByteArray encodeHeader(const Header &header);
bool decodeHeader(QByteArrayView payload, Header *header);

quint32 crc32(quint32 crc, QByteArrayView bytes);
// A whole record around payload.
QByteArray record(char type, QByteArrayView payload);

void appendInsert(QByteArray &batch, qint64 pos, QByteArrayView bytes);
void appendDelete(QByteArray &batch, qint64 pos, qint64 length);

// Where the text of a journal whose base is its file came from.
enum class BaseSource { None, Copy, File, Missing };

// What a journal gives back.
struct Replayed
{
    bool headerOk = false;
    Header header;
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray text;
    // Bytes after the last intact record, or a record that does not fit the text.
    bool damaged = false;
    // None: the journal holds its text (a snapshot). Missing: the batches apply to the
    // file's bytes, and neither a whole base copy nor the unchanged file has them; the
    // text is then empty, nothing of it could be rebuilt.
    BaseSource base = BaseSource::None;
};

// The file's bytes a journal's batches apply to, read only when they are needed; false
// when they cannot be had.
using BaseReader = std::function<bool(QByteArray *bytes, BaseSource *source)>;

// Replays the journal's intact records. Never fails: a journal without an intact header
// gives headerOk false.
Replayed Replay(QByteArrayView journal, const BaseReader &base = {});
// Replays the journal at path, on its base copy or its file where it needs them.
Replayed ReplayFile(const QString &path);
// Only the header record of the file at path.
bool ReadHeader(const QString &path, Header *header);

// The start time of the running process pid (clock ticks after boot), 0 when none runs.
quint64 ProcessStartTime(qint64 pid);
// The identity of the system boot now running.
QByteArray BootId();
// A header of this process, with no base.
Header ThisProcess();
// Whether the process that wrote the journal still runs (this one included): its journals
// are its own to keep.
bool WriterRuns(const Header &header);

} // namespace JournalFile
