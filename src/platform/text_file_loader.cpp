#include "text_file_loader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr qint64 kReadBlock = 4 << 20;
constexpr qint64 kMiB = 1 << 20;

// Finds the first line longer than a limit in bytes that arrive block by block. Line ends
// are CR and LF, as the editor counts them. The bytes are looked at in slices no longer
// than the limit, so a line that is too long must run into the slice where it ends: a
// slice is searched from its end for its last line end, and from its start only when the
// line that runs into it could be too long. That costs a few bytes per slice of ordinary
// text and never more than one memchr pass; once a long line is found, nothing more is
// looked at.
class LineLengthCheck
{
public:
    explicit LineLengthCheck(qint64 limit)
        : m_limit(limit)
        , m_slice(std::min<qint64>(limit, 64 << 10))
    {}

    void feed(const char *data, qint64 size)
    {
        for (qint64 at = 0; at < size && m_longLineStart < 0; at += m_slice) {
            const qint64 n = std::min(m_slice, size - at);
            const char *slice = data + at;
            const qint64 base = m_offset + at;
            const bool longBefore = base + n - m_lastEnd - 1 > m_limit;
            const char *last = lastLineEnd(slice, n);
            if (!last) {
                if (longBefore)
                    m_longLineStart = m_lastEnd + 1;
                continue;
            }
            if (longBefore && base + (firstLineEnd(slice, n) - slice) - m_lastEnd - 1 > m_limit)
                m_longLineStart = m_lastEnd + 1;
            else
                m_lastEnd = base + (last - slice);
        }
        m_offset += size;
    }

    // The offset of the first line longer than the limit, once all bytes are fed; -1 when
    // there is none.
    qint64 longLineStart() const
    {
        if (m_longLineStart < 0 && m_offset - m_lastEnd - 1 > m_limit)
            return m_lastEnd + 1;
        return m_longLineStart;
    }

private:
    static const char *firstLineEnd(const char *p, qint64 n)
    {
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', n));
        const auto *cr = static_cast<const char *>(std::memchr(p, '\r', lf ? lf - p : n));
        return cr ? cr : lf;
    }

    static const char *lastLineEnd(const char *p, qint64 n)
    {
        const auto *lf = static_cast<const char *>(memrchr(p, '\n', n));
        const char *from = lf ? lf + 1 : p;
        const auto *cr = static_cast<const char *>(memrchr(from, '\r', p + n - from));
        return cr ? cr : lf;
    }

    const qint64 m_limit;
    const qint64 m_slice;
    qint64 m_offset = 0;         // bytes fed so far
    qint64 m_lastEnd = -1;       // offset of the last line end seen
    qint64 m_longLineStart = -1; // offset of the first long line, once found
};

} // namespace

qint64 TextFileLoader::MemoryFor(qint64 size)
{
    return 2 * size + size / 4 + 64 * kMiB;
}

qint64 TextFileLoader::AvailableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

namespace {} // namespace

qint64 TextFileLoader::editingRoom(qint64 size)
{
    // A 16th of the file: typing, and the bulk commands that add a few bytes per line,
    // fit without the buffer growing.
    return size / 16 + (64 << 10);
}

TextFileLoader::TextFileLoader() = default;
TextFileLoader::~TextFileLoader() = default;

bool TextFileLoader::fail(const QString &why)
{
    m_filler.reset(); // the part read so far goes with its view
    m_error = why;
    return false;
}

bool TextFileLoader::Load(const QString &path)
{
    m_filler.reset();
    m_error.clear();
    m_longLine = 0;
    // A directory, pipe or device could block or never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(tr("Not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const qint64 size = file.size();
    const QString tooLarge = tr("The file is too large: a document holds less than %1 MiB")
                                     .arg((kMaxFileSize + 1) / kMiB);
    if (size > kMaxFileSize)
        return fail(tooLarge);
    // The text itself, a style byte for each byte of it, its line index and the first
    // layout; without swap the system would end the whole program when it runs out of
    // memory half-way.
    const qint64 available = TextFileLoader::AvailableMemory();
    const qint64 needed = MemoryFor(size);
    if (available >= 0 && needed > available)
        return fail(tr("Not enough memory: the file needs about %1 MiB, %2 MiB are free")
                            .arg(needed / kMiB)
                            .arg(available / kMiB));

    m_filler = std::make_unique<QsciScintillaBase>();
    auto send = [this](unsigned int msg, unsigned long wParam = 0, long lParam = 0) {
        return m_filler->SendScintilla(msg, wParam, lParam);
    };
    // A style buffer, with which the editor lays long lines out a character at a time
    // (TextEditor). A document over 1 GiB counts positions in 64 bits, so editing can take
    // it past 2 GiB.
    int options = QsciScintillaBase::SC_DOCUMENTOPTION_DEFAULT;
    if (size > INT_MAX / 2)
        options |= QsciScintillaBase::SC_DOCUMENTOPTION_TEXT_LARGE;
    const long document = send(QsciScintillaBase::SCI_CREATEDOCUMENT, 0, options);
    send(QsciScintillaBase::SCI_SETDOCPOINTER, 0, document);
    send(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, document); // the view holds it now
    // Filled as one piece: nothing to undo, nobody to notify.
    send(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);

    Encoding::Utf8Validator validator;
    LineLengthCheck lines(kLongLine);
    try {
        // Room for the file and for edits to come: a buffer filled exactly would grow on
        // the first key typed, copying the whole text while both copies are held.
        send(QsciScintillaBase::SCI_ALLOCATE, size + editingRoom(size));
        QByteArray block(kReadBlock, Qt::Uninitialized);
        for (qint64 total = 0;;) {
            const qint64 n = file.read(block.data(), block.size());
            if (n < 0)
                return fail(file.errorString());
            if (n == 0)
                break;
            total += n;
            if (total > kMaxFileSize) // it grew after it was measured
                return fail(tooLarge);
            lines.feed(block.constData(), n);
            validator.feed(QByteArrayView(block.constData(), n));
            send(QsciScintillaBase::SCI_APPENDTEXT, n, reinterpret_cast<long>(block.constData()));
            if (send(QsciScintillaBase::SCI_GETSTATUS) != QsciScintillaBase::SC_STATUS_OK)
                return fail(tr("Not enough memory"));
        }
    } catch (const std::bad_alloc &) {
        return fail(tr("Not enough memory"));
    }
    // The buffer's room for edits (its gap) follows the last edit, and now lies after the
    // text. The caret of an opened document is at its start: the room is put there while
    // the file is being opened, so the first key typed does not move the whole text.
    send(QsciScintillaBase::SCI_INSERTTEXT, 0, reinterpret_cast<long>(" "));
    send(QsciScintillaBase::SCI_DELETERANGE, 0, 1);
    m_encoding = validator.finish() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    const qint64 longLineStart = lines.longLineStart();
    m_longLine = longLineStart < 0
                         ? 0
                         : send(QsciScintillaBase::SCI_LINEFROMPOSITION, longLineStart) + 1;
    send(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    return true;
}

void *TextFileLoader::takeDocument()
{
    if (!m_filler)
        return nullptr;
    const long document = m_filler->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
    m_filler->SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0, document);
    m_filler.reset();
    return reinterpret_cast<void *>(document);
}
