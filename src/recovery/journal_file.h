#pragma once

#include "platform/encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The recovery journal of one document window: a file of records, each
//
//     type (1 byte)  length (4 bytes, little-endian)  payload  CRC-32 of the three before
//
// The first record is the header: who wrote the journal and what the text was built on.
// A snapshot record holds the whole text (and its encoding); a batch record holds the
// edits of one flush, in order: inserts (position, bytes) and deletes (position, length)
// at byte positions. Replaying the records in order rebuilds the text. A record that is
// cut off or does not match its CRC ends the journal: everything before it is intact.
namespace JournalFile {

enum RecordType : char { HeaderRecord = 'H', SnapshotRecord = 'S', BatchRecord = 'B' };
enum EditKind : char { InsertEdit = 'i', DeleteEdit = 'd' };

constexpr qsizetype kFramingBytes = 9; // type, length and CRC around a payload

// Who wrote the journal, and the file its text was built on.
struct Header
{
    qint64 pid = 0;
    quint64 startTime = 0; // the process's start, in clock ticks after boot
    QByteArray bootId;     // the system boot the process ran in
    QString basePath;      // empty for a new document
    qint64 baseSize = -1;
    qint64 baseModifiedMs = 0; // the base file's modification time, ms since the epoch
    QByteArray baseHash;       // SHA-1 of the base bytes
    TextEncoding encoding = TextEncoding::Utf8;
};

QByteArray encodeHeader(const Header &header);
bool decodeHeader(QByteArrayView payload, Header *header);

quint32 crc32(quint32 crc, QByteArrayView bytes);
// A whole record around payload.
QByteArray record(char type, QByteArrayView payload);

void appendInsert(QByteArray &batch, qint64 pos, QByteArrayView bytes);
void appendDelete(QByteArray &batch, qint64 pos, qint64 length);

// What a journal gives back.
struct Replayed
{
    bool headerOk = false;
    Header header;
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray text;
    // Bytes after the last intact record, or a record that does not fit the text.
    bool damaged = false;
};

// Replays the journal's intact records. Never fails: a journal without an intact header
// gives headerOk false.
Replayed Replay(QByteArrayView journal);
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
