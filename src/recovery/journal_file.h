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
// no text of its own until a snapshot: its batches apply to that file's bytes as they were
// then (the base). Beside it, a copy of those bytes (the base copy, "<name>.base") is made
// in the background, ended by a footer with the bytes' length and SHA-1 hash; a copy
// without an intact footer is no copy. Once the copy is whole, a base record with the same
// hash follows the header, and only then the batches: when the copy cannot be made, the
// journal holds a snapshot instead. So the batches after a base record are replayed on the
// base copy when its hash is the record's, else on the file when the hash of its bytes is
// the record's, else on nothing: the file has changed since, and the text cannot be
// rebuilt. Batches before any base record (a journal of an older build) are replayed only
// on a whole base copy.
//
// Journals, base copies and the file are read without blocking and, but for the file the
// user named, without following links: anything that is not a regular file is passed over
// with a line on standard error. Their sizes are checked against the largest text Quillix
// opens and the free memory before they are read.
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
// Whether the file still has the size and modification time the header gives. Only a
// hint that it was written since (nothing is replayed on the strength of it).
bool BaseFileUnchanged(const Header &header);

// The base copy beside a journal.
QString BaseCopyPath(const QString &journalPath);
constexpr qsizetype kBaseFooterBytes = 36; // magic (8), length (8), SHA-1 (20)
constexpr qsizetype kHashBytes = 20;       // a SHA-1 hash
QByteArray baseFooter(qint64 size, QByteArrayView sha1);

// Opens path to read it, without blocking (O_NONBLOCK) and, unless followLinks, without
// following a link (O_NOFOLLOW); keeps it open only when it is a regular file. -1 when it
// cannot be opened or is no regular file: *why says why (a link, a FIFO or a device at
// path is also reported on standard error as passed over).
int OpenToRead(const QString &path, bool followLinks, QString *why = nullptr);
// Why size bytes are not read into memory (on top of held bytes already read for the same
// journal): more than limit, or more than the free memory allows; empty when they can be.
QString RefuseRead(qint64 size, qint64 limit, qint64 held = 0);

QByteArray encodeHeader(const Header &header);
bool decodeHeader(QByteArrayView payload, Header *header);

quint32 crc32(quint32 crc, QByteArrayView bytes);
// Appends v as 4 bytes, little-endian.
void putU32(QByteArray &out, quint32 v);
// The byte that names the encoding of a snapshot's text (its first byte).
char encodingByte(TextEncoding encoding);
// A whole record around payload.
QByteArray record(char type, QByteArrayView payload);

void appendInsert(QByteArray &batch, qint64 pos, QByteArrayView bytes);
void appendDelete(QByteArray &batch, qint64 pos, qint64 length);

// Where the text of a journal whose base is its file came from.
enum class BaseSource { None, Copy, File, Missing };
// Why the base of a journal could not be had.
enum class MissingBase {
    NoCopy,     // batches of an older build, and no whole base copy
    Changed,    // neither the copy nor the file holds the bytes the edits were made to
    Unreadable, // no whole copy, and the file cannot be read (gone, or no regular file)
};

// The bytes a journal's batches apply to, as a reader found them.
struct Base
{
    BaseSource source = BaseSource::Missing;
    QByteArray bytes;
    MissingBase missing = MissingBase::NoCopy;
    QString error;   // why the file cannot be read (Unreadable)
    QString refused; // why they were not read now (too large); the journal is kept
};
// Reads the base the batches apply to, when they are first needed: the bytes whose SHA-1
// hash is hash (the base record's), or for batches before any base record (hash empty)
// only a whole base copy.
using BaseReader = std::function<Base(QByteArrayView hash)>;

// What a journal gives back.
struct Replayed
{
    bool headerOk = false;
    Header header;
    TextEncoding encoding = TextEncoding::Utf8;
    QByteArray text;
    // Whether the journal holds a change: a snapshot or a batch. One of a header (and a
    // base record) alone gives back nothing that its file does not hold.
    bool holdsChanges = false;
    // Bytes after the last intact record, or a record that does not fit the text.
    bool damaged = false;
    // None: the journal holds its text (a snapshot). Missing: the batches apply to the
    // file's bytes as they were, which neither a whole base copy nor the file holds now
    // (missing says why); the text is then empty, nothing of it could be rebuilt.
    BaseSource base = BaseSource::None;
    MissingBase missing = MissingBase::NoCopy;
    QString missingError;
    // The whole base copy the batches were replayed on (Copy).
    QString baseCopy;
    // Why the journal was not read now (it, its copy or its file is larger than a text
    // Quillix opens, or than the free memory allows); it stays for a later start.
    QString passedOver;
};

// Replays the journal's intact records. Never fails: a journal without an intact header
// gives headerOk false. It costs the text once and each edit the distance from the one
// before (typing near the start of a large text moves only what lies between the keys).
Replayed Replay(QByteArrayView journal, const BaseReader &base = {});
// Replays the journal at path, on its base copy or its file where it needs them.
Replayed ReplayFile(const QString &path);
// The same, the journal being open for reading on fd (OpenToRead).
Replayed ReplayOpened(int fd, const QString &path);
// Only the header record of the file at path, or of the journal open on fd.
bool ReadHeader(const QString &path, Header *header);
bool ReadHeader(int fd, Header *header);

// The file a journal names, as it is now, against the text rebuilt and the base.
struct FileNow
{
    bool equalsText = false; // its bytes are the text rebuilt (saved just before the end)
    bool equalsBase = false; // its bytes are those the batches were made to
};
// Reads the journal's file only where its size allows either, and only as far as it
// agrees with the text or the base copy.
FileNow CompareWithFile(const Replayed &replayed);

// A header of this process, with no base.
Header ThisProcess();
// Whether the process that wrote the journal still runs (this one included): its journals
// are its own to keep.
bool WriterRuns(const Header &header);

} // namespace JournalFile
