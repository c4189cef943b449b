#include "kept_backups.h"

#include "documents/safe_save.h"
#include "frame/frmparent.h"
#include "platform/process_identity.h"
#include "platform/prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeptBackups {

namespace {

constexpr qint64 kCopyBlock = 1 << 20;

// A regular file opened for reading. A link is not followed and a FIFO is not waited on:
// anything but a regular file stays closed.
class RegularFile
{
public:
    explicit RegularFile(const QByteArray &path)
        : m_fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        if (::fstat(m_fd, &m_info) != 0)
            m_error = errno;
        else if (S_ISREG(m_info.st_mode))
            return;
        ::close(m_fd);
        m_fd = -1;
    }
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const struct stat &info() const { return m_info; }
    // Nothing at the path.
    bool missing() const { return m_error == ENOENT; }
    // Why the file is not open.
    QString problem() const
    {
        if (m_error == ELOOP)
            return QStringLiteral("a symbolic link");
        return m_error != 0 ? QString::fromLocal8Bit(std::strerror(m_error))
                            : QStringLiteral("not a regular file");
    }

private:
    int m_fd;
    int m_error = 0;
    struct stat m_info = {};
};

// Up to limit + 1 bytes from the start of the file, so that a longer one shows; false
// when it cannot be read.
bool readUpTo(int fd, qsizetype limit, QByteArray *bytes)
{
    bytes->resize(limit + 1);
    qsizetype done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    bytes->truncate(done);
    return true;
}

void passOver(const QByteArray &path, const QString &reason)
{
    std::fprintf(stderr,
                 "Quillix: passed over %s in the kept copies of old text: %s.\n",
                 path.constData(),
                 qPrintable(reason));
}

// Whether the state directory is the user's own and only the user can make files in it:
// a record there names a file that Yes overwrites.
bool ownDirectory(const QByteArray &directory)
{
    struct stat info = {};
    if (::stat(directory.constData(), &info) != 0)
        return false; // none yet: nothing was kept
    if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0)
        return true;
    std::fprintf(stderr,
                 "Quillix: kept copies of old text in %s are not offered: the directory is not "
                 "the user's own, or others may write in it.\n",
                 directory.constData());
    return false;
}

QString question(const SafeSave::BackupOwner &owner, const QString &copy, const struct stat &record)
{
    const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(record.st_mtim.tv_sec),
                                            QLocale::ShortFormat);
    const QString what = owner.notRestored ? QStringLiteral(
                                 "Saving %1 failed on %2, and its old text could not be "
                                 "put back")
                                           : QStringLiteral("Quillix ended while writing %1 on %2");
    return what.arg(owner.file, when)
           + QStringLiteral(", so the file may hold a mix of old and new text. A copy of its old "
                            "text was kept: %1\r\rPut the old text back into %2? No removes the "
                            "copy and leaves the file as it is; Cancel keeps the copy for the "
                            "next start.")
                     .arg(copy, owner.file);
}

// Writes the size bytes of the open copy over file; the empty string, or the message of
// the failure.
QString putBack(int copy, qint64 size, const QString &file)
{
    return SafeSave::Write(file, [copy, size](QIODevice &device) {
        QByteArray block;
        for (qint64 done = 0; done < size;) {
            block.resize(qsizetype(qMin(kCopyBlock, size - done)));
            const ssize_t n = ::pread(copy, block.data(), size_t(block.size()), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || device.write(block.constData(), n) != n)
                return false;
            done += n;
        }
        return true;
    });
}

// The copy first: a record whose copy is gone is removed at the next start.
void removePair(const QByteArray &copy, const QByteArray &record)
{
    ::unlink(copy.constData());
    ::unlink(record.constData());
}

// Offers the copy of the record at path when its writer no longer runs; false when the
// user keeps it and the rest for the next start.
bool offerOne(frmParent &frame, const QByteArray &path)
{
    RegularFile record(path);
    if (!record.isOpen()) {
        passOver(path, record.problem());
        return true;
    }
    // Another start that offers this copy now holds the lock; the record may have gone
    // before it was had.
    struct stat now = {};
    if (::flock(record.fd(), LOCK_EX | LOCK_NB) != 0 || ::lstat(path.constData(), &now) != 0
        || now.st_ino != record.info().st_ino || now.st_dev != record.info().st_dev)
        return true;
    QByteArray bytes;
    if (!readUpTo(record.fd(), SafeSave::kOwnerRecordLimit, &bytes)) {
        passOver(path, QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    SafeSave::BackupOwner owner;
    const bool parsed = SafeSave::ParseBackupOwner(bytes, &owner);
    if (parsed && ProcessIdentity::Runs(owner.writer))
        return true; // a running copy's own

    const QByteArray copyPath = path.chopped(qsizetype(std::strlen(SafeSave::kOwnerSuffix)));
    const RegularFile copy(copyPath);
    // A record whose copy went, or was never made: the writer ended before it wrote the
    // record (which is then empty) or after it removed the copy.
    if (copy.missing() && (parsed || bytes.isEmpty())) {
        ::unlink(path.constData());
        return true;
    }
    if (!parsed) {
        passOver(path,
                 bytes.size() > SafeSave::kOwnerRecordLimit
                         ? QStringLiteral("longer than any record of a kept copy")
                         : QStringLiteral("not a record of a kept copy"));
        return true;
    }
    if (!copy.isOpen())
        return true;
    if (owner.size < 0) {
        // The writer ended while it made the copy, before it touched the file.
        removePair(copyPath, path);
        return true;
    }
    if (copy.info().st_size != owner.size) {
        passOver(path,
                 QStringLiteral("its copy %1 is not as long as the record says")
                         .arg(QFile::decodeName(copyPath)));
        return true;
    }

    const QString copyName = QFile::decodeName(copyPath);
    switch (frame.prompts().MsgBox(question(owner, copyName, record.info()),
                                   Prompts::YesNoCancel | Prompts::Exclamation)) {
    case Prompts::Yes:
        if (const QString failure = putBack(copy.fd(), owner.size, owner.file);
            !failure.isEmpty()) {
            frame.prompts().MsgBox(failure
                                           + QStringLiteral("\r\rThe copy of the old text stays "
                                                            "for the next start: %1")
                                                     .arg(copyName),
                                   Prompts::Exclamation);
            return true;
        }
        removePair(copyPath, path);
        return true;
    case Prompts::No:
        removePair(copyPath, path);
        return true;
    default:
        return false;
    }
}

} // namespace

void Offer(frmParent &frame)
{
    const QString directory = SafeSave::StateDirectory();
    if (!ownDirectory(QFile::encodeName(directory)))
        return;
    const QFileInfoList records = QDir(directory).entryInfoList(
            {QLatin1Char('*') + QLatin1String(SafeSave::kOwnerSuffix)},
            QDir::Files | QDir::System | QDir::Hidden,
            QDir::Time | QDir::Reversed);
    for (const QFileInfo &record : records) {
        if (!frame.isVisible() || !offerOne(frame, QFile::encodeName(record.filePath())))
            return;
    }
}

} // namespace KeptBackups
