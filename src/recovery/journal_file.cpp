#include "journal_file.h"

#include "platform/process_identity.h"
#include "platform/text_file_loader.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QList>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace JournalFile {

namespace {

constexpr quint32 kHeaderVersion = 2;
constexpr char kBaseMagic[8] = {'Q', 'X', 'B', 'A', 'S', 'E', '0', '1'};
constexpr qint64 kMiB = 1 << 20;
// The blocks in which the file is compared with the text and the copy.
constexpr qint64 kCompareBlock = 4 * kMiB;
// The largest header read: a path and a few numbers.
constexpr quint32 kMaxHeaderBytes = 1 << 20;
// The largest journal read: one of the largest text, with batches up to its size again
// (the writer puts one snapshot in place of batches that outgrow the text).
constexpr qint64 kMaxJournalBytes = 2 * (TextFileLoader::kMaxFileSize + 1) + 16 * kMiB - 1;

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

// The text being rebuilt: its bytes with a gap where the last edit was. An edit moves the
// gap to its position, so edits near each other move only the bytes between them, not
// everything after them: replay costs the text once plus the distance the edits travel.
class GapText
{
public:
    void assign(QByteArray bytes)
    {
        m_bytes = std::move(bytes);
        m_gapStart = m_gapEnd = m_bytes.size();
    }
    qsizetype size() const { return m_bytes.size() - (m_gapEnd - m_gapStart); }

    void insert(qsizetype pos, QByteArrayView bytes)
    {
        reserveGap(bytes.size());
        moveGap(pos);
        std::memcpy(m_bytes.data() + m_gapStart, bytes.data(), size_t(bytes.size()));
        m_gapStart += bytes.size();
    }
    void remove(qsizetype pos, qsizetype length)
    {
        moveGap(pos);
        m_gapEnd += length;
    }
    // The text without its gap; the object is empty after.
    QByteArray take()
    {
        moveGap(size());
        m_bytes.truncate(m_gapStart);
        QByteArray text = std::move(m_bytes);
        assign({});
        return text;
    }

private:
    void moveGap(qsizetype pos)
    {
        char *data = m_bytes.data();
        if (pos < m_gapStart) {
            const qsizetype n = m_gapStart - pos;
            std::memmove(data + m_gapEnd - n, data + pos, size_t(n));
            m_gapStart -= n;
            m_gapEnd -= n;
        } else if (pos > m_gapStart) {
            const qsizetype n = pos - m_gapStart;
            std::memmove(data + m_gapStart, data + m_gapEnd, size_t(n));
            m_gapStart += n;
            m_gapEnd += n;
        }
    }
    // Room for n more bytes in the gap; it grows by an eighth of the text at least, so
    // that the text is moved to a larger buffer only a few times however many edits come.
    void reserveGap(qsizetype n)
    {
        if (m_gapEnd - m_gapStart >= n)
            return;
        const qsizetype oldSize = m_bytes.size();
        const qsizetype tail = oldSize - m_gapEnd;
        const qsizetype grow = n + size() / 8 + (64 << 10);
        m_bytes.resize(oldSize + grow);
        char *data = m_bytes.data();
        std::memmove(data + m_gapEnd + grow, data + m_gapEnd, size_t(tail));
        m_gapEnd += grow;
    }

    QByteArray m_bytes;
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
};

// Applies one batch to text; false when an edit does not fit the text or the batch is
// malformed (the edits before it stay applied).
bool applyBatch(QByteArrayView batch, GapText &text)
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
            text.insert(pos, batch.sliced(at, length));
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

// Closes a descriptor when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

qint64 sizeOf(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 ? qint64(info.st_size) : -1;
}

// Reads size bytes of fd from offset; false when fewer are there (the file shrank) or
// the memory for them cannot be had.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray *bytes)
{
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc &) {
        bytes->clear();
        return false;
    }
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pread(fd, bytes->data() + done, size_t(size - done), offset + done);
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            return false;
    }
    return true;
}

QByteArray sha1(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The base copy beside the journal at journalPath, when it is whole and holds the bytes
// whose hash is hash (with no hash: the bytes of the size the header gives). Its footer
// is read first: a copy of other bytes is not read at all.
Base readBaseCopy(const QString &journalPath,
                  const Header &header,
                  QByteArrayView hash,
                  qint64 held)
{
    Base base;
    const QString path = BaseCopyPath(journalPath);
    const Descriptor fd(OpenToRead(path, false));
    const qint64 size = fd.get() < 0 ? -1 : sizeOf(fd.get()) - kBaseFooterBytes;
    QByteArray footer;
    if (size < 0 || (hash.isEmpty() && size != header.baseSize)
        || !readAt(fd.get(), size, kBaseFooterBytes, &footer)
        || QByteArrayView(footer).first(8) != QByteArrayView(kBaseMagic, sizeof kBaseMagic)
        || getI64(footer.constData() + 8) != size
        || (!hash.isEmpty() && QByteArrayView(footer).sliced(16) != hash))
        return base;
    const QString refused = RefuseRead(size, TextFileLoader::kMaxFileSize, held);
    if (!refused.isEmpty()) {
        base.refused = path + QLatin1Char(' ') + refused;
        return base;
    }
    if (!readAt(fd.get(), 0, size, &base.bytes) || sha1(base.bytes) != footer.sliced(16)) {
        base.bytes.clear();
        return base;
    }
    base.source = BaseSource::Copy;
    return base;
}

// The journal's file, when its bytes are those whose hash is hash. The user named it: a
// link is followed, but it is opened without blocking all the same.
Base readBaseFile(const Header &header, QByteArrayView hash, qint64 held)
{
    Base base;
    base.missing = MissingBase::Unreadable;
    const Descriptor fd(OpenToRead(header.basePath, true, &base.error));
    if (fd.get() < 0)
        return base;
    const qint64 size = sizeOf(fd.get());
    base.missing = MissingBase::Changed;
    if (header.baseSize >= 0 && size != header.baseSize)
        return base; // other bytes, whatever they are
    const QString refused = RefuseRead(size, TextFileLoader::kMaxFileSize, held);
    if (!refused.isEmpty()) {
        base.refused = header.basePath + QLatin1Char(' ') + refused;
        return base;
    }
    if (!readAt(fd.get(), 0, size, &base.bytes) || sha1(base.bytes) != hash) {
        base.bytes.clear();
        return base;
    }
    base.source = BaseSource::File;
    return base;
}

} // namespace

void putU32(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

char encodingByte(TextEncoding encoding)
{
    return char(encoding == TextEncoding::Utf8 ? 0 : 1);
}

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

int OpenToRead(const QString &path, bool followLinks, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    const int error = errno;
    QString reason;
    bool passedOver = false;
    if (fd < 0) {
        passedOver = error == ELOOP && !followLinks;
        reason = passedOver ? QStringLiteral("it is a symbolic link")
                            : QString::fromLocal8Bit(std::strerror(error));
    } else {
        // A FIFO or a device opens at once without O_NONBLOCK's wait, and is left alone.
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            return fd;
        passedOver = true;
        reason = QStringLiteral("it is not a regular file");
        ::close(fd);
    }
    if (passedOver)
        std::fprintf(
                stderr, "Quillix: %s is passed over: %s.\n", name.constData(), qPrintable(reason));
    if (why)
        *why = reason;
    return -1;
}

QString RefuseRead(qint64 size, qint64 limit, qint64 held)
{
    if (size > limit)
        return QStringLiteral("is %1 MiB, and Quillix reads less than %2 MiB")
                .arg(size / kMiB)
                .arg((limit + 1) / kMiB);
    // The bytes, the text rebuilt from them and the window's copy of it; as a file being
    // opened, the system would otherwise end the whole program half-way.
    const qint64 needed = held + TextFileLoader::MemoryFor(size);
    const qint64 available = TextFileLoader::AvailableMemory();
    if (available >= 0 && needed > available)
        return QStringLiteral("needs about %1 MiB of memory, and %2 MiB are free")
                .arg(needed / kMiB)
                .arg(available / kMiB);
    return {};
}

Replayed Replay(QByteArrayView journal, const BaseReader &readBase)
{
    Replayed result;
    GapText text;
    qsizetype at = 0;
    bool first = true;
    bool haveText = true; // the batches that follow have their text
    QByteArray baseHash;  // of the base record the batches that follow apply to
    // The text the batches apply to, once they need it.
    auto takeBase = [&] {
        Base base = readBase ? readBase(baseHash) : Base{};
        haveText = true;
        result.base = base.source;
        result.missing = base.missing;
        result.missingError = base.error;
        result.passedOver = base.refused;
        text.assign(std::move(base.bytes));
        return base.source != BaseSource::Missing && base.refused.isEmpty();
    };
    try {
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
                text.assign(payload.sliced(1).toByteArray());
                result.base = BaseSource::None;
                result.holdsChanges = true;
                haveText = true;
            } else if (type == BaseRecord && payload.size() == kHashBytes) {
                baseHash = payload.toByteArray();
                haveText = false;
            } else if (type == BatchRecord) {
                result.holdsChanges = true;
                if (!haveText && !takeBase())
                    return result; // nothing can be rebuilt: the text stays empty
                if (!applyBatch(payload, text)) {
                    result.damaged = true;
                    break;
                }
            } else {
                result.damaged = true;
                break;
            }
            at += length + kFramingBytes;
        }
        result.text = text.take();
    } catch (const std::bad_alloc &) {
        result.text.clear();
        result.passedOver = QStringLiteral("needs more memory than is free");
    }
    return result;
}

Replayed ReplayOpened(int fd, const QString &path)
{
    Replayed result;
    Header header;
    if (!ReadHeader(fd, &header))
        return result;
    const qint64 size = sizeOf(fd);
    const QString refused = RefuseRead(size, kMaxJournalBytes);
    QByteArray journal;
    if (size < 0 || !refused.isEmpty() || !readAt(fd, 0, size, &journal)) {
        result.headerOk = true;
        result.header = header;
        result.passedOver
                = QStringLiteral("it ")
                  + (refused.isEmpty() ? QStringLiteral("cannot be read whole") : refused);
        return result;
    }
    Replayed replayed = Replay(journal, [&](QByteArrayView hash) {
        Base base = readBaseCopy(path, header, hash, size);
        if (base.source == BaseSource::Missing && base.refused.isEmpty() && !hash.isEmpty())
            base = readBaseFile(header, hash, size); // no whole copy of those bytes
        return base;
    });
    if (replayed.base == BaseSource::Copy)
        replayed.baseCopy = BaseCopyPath(path);
    return replayed;
}

Replayed ReplayFile(const QString &path)
{
    const Descriptor fd(OpenToRead(path, false));
    return fd.get() < 0 ? Replayed() : ReplayOpened(fd.get(), path);
}

bool ReadHeader(int fd, Header *header)
{
    QByteArray framing;
    if (!readAt(fd, 0, 5, &framing) || framing[0] != HeaderRecord)
        return false;
    const quint32 length = getU32(framing.data() + 1);
    QByteArray rest;
    if (length > kMaxHeaderBytes || !readAt(fd, 5, length + 4, &rest)
        || crc32(crc32(0, framing), QByteArrayView(rest).first(length))
                   != getU32(rest.data() + length))
        return false;
    return decodeHeader(QByteArrayView(rest).first(length), header);
}

bool ReadHeader(const QString &path, Header *header)
{
    const Descriptor fd(OpenToRead(path, false));
    return fd.get() >= 0 && ReadHeader(fd.get(), header);
}

FileNow CompareWithFile(const Replayed &replayed)
{
    FileNow now;
    const Header &header = replayed.header;
    if (header.basePath.isEmpty())
        return now;
    const Descriptor file(OpenToRead(header.basePath, true));
    const qint64 size = file.get() < 0 ? -1 : sizeOf(file.get());
    // The file the batches were just replayed on holds their base; a file that holds the
    // bytes of the whole copy they were replayed on does too. Both are read a block at a
    // time, and only as far as they agree.
    const Descriptor copy(replayed.base == BaseSource::Copy ? OpenToRead(replayed.baseCopy, false)
                                                            : -1);
    bool sameAsText = size == replayed.text.size();
    bool sameAsCopy = copy.get() >= 0 && size >= 0 && sizeOf(copy.get()) == size + kBaseFooterBytes;
    QByteArray block;
    QByteArray copied;
    for (qint64 at = 0; (sameAsText || sameAsCopy) && at < size; at += block.size()) {
        if (!readAt(file.get(), at, std::min(kCompareBlock, size - at), &block)) {
            sameAsText = sameAsCopy = false;
            break;
        }
        sameAsText = sameAsText && QByteArrayView(replayed.text).sliced(at, block.size()) == block;
        sameAsCopy = sameAsCopy && readAt(copy.get(), at, block.size(), &copied) && copied == block;
    }
    now.equalsText = sameAsText;
    now.equalsBase = replayed.base == BaseSource::File || sameAsCopy;
    return now;
}

Header ThisProcess()
{
    const ProcessIdentity::Identity self = ProcessIdentity::This();
    Header header;
    header.pid = self.pid;
    header.startTime = self.startTime;
    header.bootId = self.bootId;
    return header;
}

bool WriterRuns(const Header &header)
{
    return ProcessIdentity::Runs({header.pid, header.startTime, header.bootId});
}

} // namespace JournalFile
