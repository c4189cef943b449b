#include "journal_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QList>

#include <array>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace JournalFile {

namespace {

constexpr quint32 kHeaderVersion = 2;
constexpr char kBaseMagic[8] = {'Q', 'X', 'B', 'A', 'S', 'E', '0', '1'};

std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void putU32(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

void putI64(QByteArray &out, qint64 v)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char(quint64(v) >> (8 * i));
    out.append(b, 8);
}

quint32 getU32(const char *p)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(p[i]);
    return v;
}

qint64 getI64(const char *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | uchar(p[i]);
    return qint64(v);
}

// Applies one batch to text; false when an edit does not fit the text or the batch is
// malformed (the edits before it stay applied).
bool applyBatch(QByteArrayView batch, QByteArray &text)
{
    qsizetype at = 0;
    while (at < batch.size()) {
        if (batch.size() - at < 17)
            return false;
        const char kind = batch[at];
        const qint64 pos = getI64(batch.data() + at + 1);
        const qint64 length = getI64(batch.data() + at + 9);
        at += 17;
        if (pos < 0 || length < 0 || pos > text.size())
            return false;
        if (kind == InsertEdit) {
            if (length > batch.size() - at)
                return false;
            text.insert(pos, batch.data() + at, length);
            at += length;
        } else if (kind == DeleteEdit) {
            if (length > text.size() - pos)
                return false;
            text.remove(pos, length);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

quint32 crc32(quint32 crc, QByteArrayView bytes)
{
    static const std::array<quint32, 256> table = makeCrcTable();
    crc = ~crc;
    for (const char b : bytes)
        crc = table[(crc ^ uchar(b)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QByteArray record(char type, QByteArrayView payload)
{
    QByteArray out;
    out.reserve(payload.size() + kFramingBytes);
    out.append(type);
    putU32(out, quint32(payload.size()));
    out.append(payload);
    putU32(out, crc32(0, out));
    return out;
}

QByteArray encodeHeader(const Header &header)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kHeaderVersion << header.pid << header.startTime << header.bootId << header.basePath
        << header.baseSize << header.baseModifiedNs << header.baseIsFile
        << qint32(header.encoding == TextEncoding::Utf8 ? 0 : 1);
    return payload;
}

bool decodeHeader(QByteArrayView payload, Header *header)
{
    const QByteArray bytes = payload.toByteArray();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    qint32 encoding = 0;
    in >> version;
    if (version != kHeaderVersion)
        return false;
    in >> header->pid >> header->startTime >> header->bootId >> header->basePath >> header->baseSize
            >> header->baseModifiedNs >> header->baseIsFile >> encoding;
    header->encoding = encoding == 0 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    return in.status() == QDataStream::Ok;
}

void appendInsert(QByteArray &batch, qint64 pos, QByteArrayView bytes)
{
    batch.append(InsertEdit);
    putI64(batch, pos);
    putI64(batch, bytes.size());
    batch.append(bytes);
}

void appendDelete(QByteArray &batch, qint64 pos, qint64 length)
{
    batch.append(DeleteEdit);
    putI64(batch, pos);
    putI64(batch, length);
}

bool FileStamp(const QString &path, qint64 *size, qint64 *modifiedNs)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0
        || !S_ISREG(info.st_mode))
        return false;
    *size = info.st_size;
    *modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool BaseFileUnchanged(const Header &header)
{
    qint64 size = -1;
    qint64 modified = 0;
    return FileStamp(header.basePath, &size, &modified) && size == header.baseSize
           && modified == header.baseModifiedNs;
}

QString BaseCopyPath(const QString &journalPath)
{
    QString path = journalPath;
    if (path.endsWith(QLatin1String(".journal")))
        path.chop(8);
    return path + QStringLiteral(".base");
}

QByteArray baseFooter(qint64 size, QByteArrayView sha1)
{
    QByteArray footer(kBaseMagic, sizeof kBaseMagic);
    putI64(footer, size);
    footer.append(sha1);
    return footer;
}

bool ReadBaseCopy(const QString &path, qint64 size, QByteArray *bytes)
{
    QFile file(path);
    if (size < 0 || !file.open(QIODevice::ReadOnly) || file.size() != size + kBaseFooterBytes)
        return false;
    QByteArray whole = file.readAll();
    if (whole.size() != size + kBaseFooterBytes)
        return false;
    const QByteArrayView footer = QByteArrayView(whole).sliced(size);
    if (footer.first(8) != QByteArrayView(kBaseMagic, sizeof kBaseMagic)
        || getI64(footer.data() + 8) != size
        || QCryptographicHash::hash(QByteArrayView(whole).first(size), QCryptographicHash::Sha1)
                   != footer.sliced(16))
        return false;
    whole.truncate(size);
    *bytes = std::move(whole);
    return true;
}

Replayed Replay(QByteArrayView journal, const BaseReader &base)
{
    Replayed result;
    qsizetype at = 0;
    bool first = true;
    bool haveText = true;
    // The text the batches apply to, once they need it.
    auto takeBase = [&] {
        haveText = true;
        if (!base || !base(&result.text, &result.base)) {
            result.text.clear();
            result.base = BaseSource::Missing;
        }
        return result.base != BaseSource::Missing;
    };
    while (at < journal.size()) {
        if (journal.size() - at < kFramingBytes) {
            result.damaged = true;
            break;
        }
        const char type = journal[at];
        const qint64 length = getU32(journal.data() + at + 1);
        if (length > journal.size() - at - kFramingBytes) {
            result.damaged = true;
            break;
        }
        const QByteArrayView framed = journal.sliced(at, 5 + length);
        if (crc32(0, framed) != getU32(journal.data() + at + 5 + length)) {
            result.damaged = true;
            break;
        }
        const QByteArrayView payload = framed.sliced(5);
        if (first) {
            if (type != HeaderRecord || !decodeHeader(payload, &result.header))
                return result;
            result.headerOk = true;
            result.encoding = result.header.encoding;
            haveText = !result.header.baseIsFile;
            first = false;
        } else if (type == SnapshotRecord && !payload.isEmpty()) {
            result.encoding = payload[0] == 0 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
            result.text = payload.sliced(1).toByteArray();
            result.base = BaseSource::None;
            haveText = true;
        } else if (type == BatchRecord) {
            if (!haveText && !takeBase())
                return result;
            if (!applyBatch(payload, result.text)) {
                result.damaged = true;
                break;
            }
        } else {
            result.damaged = true;
            break;
        }
        at += length + kFramingBytes;
    }
    if (result.headerOk && !haveText)
        takeBase(); // no edit was flushed: the text is the file's
    return result;
}

Replayed ReplayFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray journal = file.readAll();
    file.close();
    Header header;
    return Replay(journal, [&](QByteArray *bytes, BaseSource *source) {
        if (!ReadHeader(path, &header))
            return false;
        if (ReadBaseCopy(BaseCopyPath(path), header.baseSize, bytes)) {
            *source = BaseSource::Copy;
            return true;
        }
        // No whole copy: the file itself, while it is still the one the journal was
        // started on.
        if (!BaseFileUnchanged(header))
            return false;
        QFile base(header.basePath);
        if (!base.open(QIODevice::ReadOnly))
            return false;
        *bytes = base.readAll();
        if (bytes->size() != header.baseSize || !BaseFileUnchanged(header))
            return false;
        *source = BaseSource::File;
        return true;
    });
}

bool ReadHeader(const QString &path, Header *header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray framing = file.read(5);
    if (framing.size() < 5 || framing[0] != HeaderRecord)
        return false;
    const quint32 length = getU32(framing.data() + 1);
    if (length > (1u << 20))
        return false;
    const QByteArray rest = file.read(length + 4);
    if (rest.size() != qsizetype(length) + 4
        || crc32(crc32(0, framing), QByteArrayView(rest).first(length))
                   != getU32(rest.data() + length))
        return false;
    return decodeHeader(QByteArrayView(rest).first(length), header);
}

quint64 ProcessStartTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may hold blanks: the fields after it are counted
    // from its closing parenthesis; the start time is field 22, the 20th after it.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // A process that has ended but that its parent has not reaped yet (a zombie, after
    // kill -9 or a crash) runs no more: its journal is for the taking.
    if (fields.isEmpty() || fields[0] == "Z" || fields[0] == "X")
        return 0;
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

QByteArray BootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

Header ThisProcess()
{
    // Read once: the process, its start and the boot do not change while it runs.
    static const Header self = [] {
        Header header;
        header.pid = ::getpid();
        header.startTime = ProcessStartTime(header.pid);
        header.bootId = BootId();
        return header;
    }();
    return self;
}

bool WriterRuns(const Header &header)
{
    if (header.bootId != BootId())
        return false;
    const quint64 start = ProcessStartTime(header.pid);
    return start != 0 && start == header.startTime;
}

} // namespace JournalFile
