#include "safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 kCopyBlock = 1 << 20;
constexpr qsizetype kBackupNameBytes = 200; // room for the suffixes within a file name's limit

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Can't save file: ") + path + QStringLiteral("\r\r") + reason;
}

// Owns a file descriptor.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Writes all of data at the descriptor's position; 0, or the reason it could not.
int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// An unbuffered device over a descriptor: every write reaches the system at once, and the
// first failure is kept with the system's reason for it. Later writes are refused.
class DescriptorDevice : public QIODevice
{
public:
    explicit DescriptorDevice(int fd)
        : m_fd(fd)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    int systemError() const { return m_error; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_error == 0)
            m_error = writeAll(m_fd, data, size);
        return m_error == 0 ? size : -1;
    }

private:
    int m_fd;
    int m_error = 0;
};

// Runs the writer into the descriptor and syncs; 0, or the reason it failed.
int writeSynced(int fd, const SafeSave::Writer &writer)
{
    DescriptorDevice device(fd);
    const bool written = writer(device);
    if (device.systemError() != 0)
        return device.systemError();
    if (!written)
        return EIO;
    // The file ends where the new bytes end: old bytes beyond them go.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(fd, end) != 0)
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Copies the whole of from over the start of to, both from offset 0, and makes to end
// there; 0, or the reason it failed. Linear: the kernel copies where it can, else blocks.
int copyFile(int from, int to)
{
    off_t done = 0;
    bool kernelCopy = true;
    QByteArray block;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            off_t in = done;
            off_t out = done;
            n = ::copy_file_range(from, &in, to, &out, size_t(kCopyBlock), 0);
            if (n < 0 && errno != EINTR && done == 0
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    || errno == EBADF)) {
                kernelCopy = false; // not between these files: copy through a buffer
                continue;
            }
        } else {
            if (block.isEmpty())
                block.resize(kCopyBlock);
            n = ::pread(from, block.data(), size_t(block.size()), done);
            if (n > 0) {
                for (ssize_t written = 0; written < n;) {
                    const ssize_t w = ::pwrite(
                            to, block.constData() + written, size_t(n - written), done + written);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0)
                        return w < 0 ? errno : EIO;
                    written += w;
                }
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += n;
    }
    return ::ftruncate(to, done) == 0 ? 0 : errno;
}

// The per-user directory where old bytes are kept while a file is written in place.
QString backupDirectory()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quillix");
}

// Makes the directory and any missing parents, the last one private to the user.
int makePrivateDirectory(const QByteArray &path)
{
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        if (::mkdir(path.left(i).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return errno;
    return 0;
}

// Follows symbolic links to the file they lead to, which need not exist yet.
QString followLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Gives the descriptor's file the owner, group and mode of old; false when it cannot take
// all of them. The mode comes last, since a change of owner clears setuid and setgid.
bool takeOwnerAndMode(int fd, const struct stat &old)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0)
        return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid
           && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Whether the open file fd (at native) is mounted on its own, apart from its directory.
bool isMountPoint(const QByteArray &native, int fd)
{
    const QByteArray folder
            = QFile::encodeName(QFileInfo(QFile::decodeName(native)).absolutePath());
    struct statx inFolder = {};
    struct statx own = {};
    if (::statx(AT_FDCWD, folder.constData(), 0, STATX_MNT_ID, &inFolder) != 0
        || ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &own) != 0)
        return false;
    if ((inFolder.stx_mask & own.stx_mask & STATX_MNT_ID) != 0)
        return inFolder.stx_mnt_id != own.stx_mnt_id;
    return inFolder.stx_dev_major != own.stx_dev_major
           || inFolder.stx_dev_minor != own.stx_dev_minor;
}

// Whether the open file carries extended attributes that a new file in its place would not
// get; when that cannot be told, it is taken to carry some. The security label is left
// out: a new file in the same folder gets the folder's, as a file made there by any other
// program does.
bool hasExtendedAttributes(int fd)
{
    QByteArray names(4096, '\0');
    ssize_t size = ::flistxattr(fd, names.data(), size_t(names.size()));
    if (size < 0 && errno == ERANGE)
        return true;
    if (size < 0)
        return errno != ENOTSUP && errno != ENOSYS;
    names.truncate(size);
    for (const QByteArray &name : names.split('\0')) {
        if (!name.isEmpty() && name != "security.selinux")
            return true;
    }
    return false;
}

enum class Outcome { Done, Failed, CannotReplace };

// Writes a new file next to target and renames it over target. With old given, target is
// an existing file whose owner, group and mode the new one must take; when it cannot, or
// when the directory takes no new file, nothing is written and the outcome says so.
std::pair<Outcome, QString> replace(const QString &path,
                                    const QString &target,
                                    const struct stat *old,
                                    const SafeSave::Writer &writer)
{
    QSaveFile file(target);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (old)
            return {Outcome::CannotReplace, {}};
        return {Outcome::Failed, failure(path, file.errorString())};
    }
    // The bytes go straight to the temporary file's descriptor, each write checked, so that
    // nothing is left in a buffer for commit() to flush unchecked.
    const int fd = file.handle();
    if (old && !takeOwnerAndMode(fd, *old)) {
        file.cancelWriting();
        return {Outcome::CannotReplace, {}};
    }
    if (const int error = writeSynced(fd, writer)) {
        file.cancelWriting();
        return {Outcome::Failed, failure(path, systemError(error))};
    }
    if (!file.commit())
        return {Outcome::Failed, failure(path, file.errorString())};
    return {Outcome::Done, {}};
}

// The owner record's lines, "key=value" each after the first; a line cut off by the end of
// the bytes does not count.
constexpr char kOwnerMagic[] = "Quillix kept copy";
constexpr char kOwnerPid[] = "pid";
constexpr char kOwnerStart[] = "start";
constexpr char kOwnerBoot[] = "boot";
constexpr char kOwnerFile[] = "file";
constexpr char kOwnerSize[] = "size";
constexpr char kOwnerRestored[] = "restored";
constexpr qsizetype kBootIdLimit = 64;

QByteArray ownerLine(const char *key, const QByteArray &value)
{
    return key + ('=' + value + '\n');
}

// The first lines of the record of a copy of file's bytes made by this process.
QByteArray ownerRecord(const QString &file)
{
    const ProcessIdentity::Identity self = ProcessIdentity::This();
    return kOwnerMagic + QByteArray("\n") + ownerLine(kOwnerPid, QByteArray::number(self.pid))
           + ownerLine(kOwnerStart, QByteArray::number(self.startTime))
           + ownerLine(kOwnerBoot, self.bootId)
           // Percent-encoded: a file name may hold a line feed or any byte but NUL.
           + ownerLine(kOwnerFile, QFile::encodeName(file).toPercentEncoding("/"));
}

// A copy of a file's bytes in the backup directory, with its owner record beside it; both
// are removed with the object unless kept.
class Backup
{
public:
    // Copies the file of source, which is file, and syncs the copy; 0, or the reason it
    // could not. The owner record comes first, so that a copy never lies in the
    // directory without one; it is completed once the copy is whole.
    int make(int source, const QString &file)
    {
        const QByteArray directory = QFile::encodeName(backupDirectory());
        if (const int error = makePrivateDirectory(directory))
            return error;
        const QFileInfo info(file);
        if (const int error = createPair(directory,
                                         QFile::encodeName(info.fileName()),
                                         ownerRecord(info.absoluteFilePath())))
            return error;
        SafeSave::SyncDirectory(directory);
        if (const int error = copyFile(source, m_fd))
            return error;
        if (::fsync(m_fd) != 0)
            return errno;
        struct stat copied = {};
        if (::fstat(m_fd, &copied) != 0)
            return errno;
        return appendOwner(ownerLine(kOwnerSize, QByteArray::number(qint64(copied.st_size))));
    }
    ~Backup()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_ownerFd >= 0)
            ::close(m_ownerFd);
        if (m_keep)
            return;
        // The copy first: a record without its copy is no offer, and goes at the next start.
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
        if (!m_ownerPath.isEmpty())
            ::unlink(m_ownerPath.constData());
    }
    int fd() const { return m_fd; }
    QString path() const { return QFile::decodeName(m_path); }
    // Keeps the copy and its record, which says that the old bytes are not back in the file.
    void keep()
    {
        m_keep = true;
        appendOwner(ownerLine(kOwnerRestored, "no"));
    }

private:
    // Makes the record, holding record, and then the copy, empty, at a new name
    // "<name>.XXXXXX" in directory, neither following a link nor taking over a file that
    // is there.
    int createPair(const QByteArray &directory, const QByteArray &name, const QByteArray &record)
    {
        static constexpr char kLetters[]
                = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const int flags = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray path = directory + '/' + name.left(kBackupNameBytes) + '.';
            for (int i = 0; i < 6; ++i)
                path += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
            const QByteArray owner = path + SafeSave::kOwnerSuffix;
            m_ownerFd = ::open(owner.constData(), O_WRONLY | O_APPEND | flags, 0600);
            if (m_ownerFd < 0 && errno == EEXIST)
                continue;
            if (m_ownerFd < 0)
                return errno;
            m_ownerPath = owner;
            if (const int error = appendOwner(record))
                return error;
            m_fd = ::open(path.constData(), O_RDWR | flags, 0600);
            if (m_fd >= 0) {
                m_path = path;
                return 0;
            }
            const int error = errno;
            ::close(m_ownerFd);
            m_ownerFd = -1;
            ::unlink(m_ownerPath.constData());
            m_ownerPath.clear();
            if (error != EEXIST)
                return error;
        }
        return EEXIST;
    }
    // Adds lines to the owner record and syncs it; 0, or the reason it could not.
    int appendOwner(const QByteArray &lines)
    {
        if (const int error = writeAll(m_ownerFd, lines.constData(), lines.size()))
            return error;
        return ::fdatasync(m_ownerFd) == 0 ? 0 : errno;
    }

    int m_fd = -1;
    int m_ownerFd = -1;
    QByteArray m_path;
    QByteArray m_ownerPath;
    bool m_keep = false;
};

// Overwrites the open file fd (at target, described by old) under the protection of a copy
// of its old bytes.
QString writeInPlace(const QString &path,
                     const QString &target,
                     int fd,
                     const struct stat &old,
                     const SafeSave::Writer &writer)
{
    Backup backup;
    const Descriptor source(::open(QFile::encodeName(target).constData(),
                                   O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat opened = {};
    int error = 0;
    if (!source || ::fstat(source.get(), &opened) != 0)
        error = errno;
    else if (opened.st_ino != old.st_ino || opened.st_dev != old.st_dev)
        error = ESTALE; // the path no longer names the file being saved
    else
        error = backup.make(source.get(), target);
    if (error != 0) {
        return failure(path,
                       QStringLiteral("No copy of the old text can be kept in ") + backupDirectory()
                               + QStringLiteral(": ") + systemError(error)
                               + QStringLiteral("\r\rThe file was not changed."));
    }

    error = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : writeSynced(fd, writer);
    if (error == 0)
        return {};
    const bool restored = copyFile(backup.fd(), fd) == 0 && ::fsync(fd) == 0;
    if (restored)
        return failure(path, systemError(error) + QStringLiteral("\r\rThe old text was restored."));
    backup.keep();
    return failure(path,
                   systemError(error) + QStringLiteral("\r\rThe old text could not be put back; ")
                           + QStringLiteral("a copy of it is kept in ") + backup.path()
                           + QStringLiteral("."));
}

} // namespace

namespace SafeSave {

QString Write(const QString &path, const Writer &writer)
{
    const QString target = followLinks(path);
    const QByteArray native = QFile::encodeName(target);
    struct stat old = {};
    if (::stat(native.constData(), &old) != 0) {
        if (errno != ENOENT)
            return failure(path, systemError(errno));
        return replace(path, target, nullptr, writer).second; // a new file
    }
    if (S_ISDIR(old.st_mode))
        return failure(path, systemError(EISDIR));
    if (!S_ISREG(old.st_mode))
        return failure(path, QStringLiteral("Not a regular file"));

    // Whichever way it is saved, the file itself must take writing: a read-only or
    // immutable file is refused here, unchanged.
    const Descriptor file(::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file)
        return failure(path, systemError(errno));
    if (::fstat(file.get(), &old) != 0)
        return failure(path, systemError(errno));
    if (!S_ISREG(old.st_mode))
        return failure(path, QStringLiteral("Not a regular file"));
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failure(path, systemError(errno));

    // Renaming a new file over one of several links would part it from the others, a
    // file mounted on its own (a bind mount) cannot be renamed over, and a new file would
    // not carry the old one's extended attributes (its access control list among them).
    const bool ownMount = isMountPoint(native, file.get());
    if (old.st_nlink == 1 && !ownMount && !hasExtendedAttributes(file.get())) {
        auto [outcome, message] = replace(path, target, &old, writer);
        if (outcome != Outcome::CannotReplace)
            return message;
    }
    return writeInPlace(path, target, file.get(), old, writer);
}

QString StateDirectory()
{
    return backupDirectory();
}

int MakePrivateDirectory(const QByteArray &path)
{
    return makePrivateDirectory(path);
}

void SyncDirectory(const QByteArray &path)
{
    const Descriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
}

int WriteAll(int fd, QByteArrayView data)
{
    return writeAll(fd, data.data(), data.size());
}

bool ParseBackupOwner(QByteArrayView bytes, BackupOwner *owner)
{
    if (bytes.size() > kOwnerRecordLimit)
        return false;
    // Only whole lines count: a line being added when the writer ended is not there yet.
    QList<QByteArray> lines = bytes.toByteArray().split('\n');
    lines.removeLast();
    if (lines.isEmpty() || lines.takeFirst() != kOwnerMagic)
        return false;
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || values.contains(line.left(equals)))
            return false;
        values.insert(line.left(equals), line.mid(equals + 1));
    }
    const auto number = [&values](const char *key, qint64 *value) {
        bool ok = false;
        *value = values.value(key).toLongLong(&ok);
        return ok && *value >= 0;
    };
    BackupOwner read;
    qint64 startTime = 0;
    if (!number(kOwnerPid, &read.writer.pid) || read.writer.pid == 0
        || !number(kOwnerStart, &startTime))
        return false;
    read.writer.startTime = quint64(startTime);
    read.writer.bootId = values.value(kOwnerBoot);
    if (read.writer.bootId.isEmpty() || read.writer.bootId.size() > kBootIdLimit)
        return false;
    const QByteArray file = QByteArray::fromPercentEncoding(values.value(kOwnerFile));
    read.file = QFile::decodeName(file);
    if (!file.startsWith('/') || file.contains('\0') || QFile::encodeName(read.file) != file)
        return false;
    if (values.contains(kOwnerSize) && !number(kOwnerSize, &read.size))
        return false;
    read.notRestored = values.value(kOwnerRestored) == "no";
    *owner = read;
    return true;
}

} // namespace SafeSave
