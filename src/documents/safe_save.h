#pragma once

#include "platform/process_identity.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

// Putting new bytes into a file so that a failure at any moment leaves the old file whole.
//
// A regular file with one link, in a directory that takes new files, whose owner, group and
// mode a new file can take, and which is no mount point of its own, is replaced atomically: the bytes go to a temporary file next to
// it, which takes the old one's owner, group and mode and is synced before it replaces it.
// Any other regular file is written in place: its old bytes are first copied to the per-user
// state directory ($XDG_STATE_HOME/quillix) and synced, then the file is overwritten and
// synced, then the copy goes; when the write fails, the old bytes are put back. Beside the
// copy lies its owner record (BackupOwner), so that a later start can offer the copy of a
// write that never ended. A path
// where no file exists yet gets a new file; anything else at the path (a pipe, a device, a
// directory) is refused. A symbolic link is followed and the file it leads to is written.
namespace SafeSave {

// Produces the new bytes; false when a write to the device failed.
using Writer = std::function<bool(QIODevice &device)>;

// Writes what writer produces to path. Returns the empty string when the new bytes are all
// in the file and synced; otherwise the message to show, which names path, gives the
// system's description of the failure and says what became of the old text.
QString Write(const QString &path, const Writer &writer);

// The per-user state directory, $XDG_STATE_HOME/quillix (~/.local/state/quillix).
QString StateDirectory();
// Makes the directory and any missing parents, the last one private to the user (0700);
// 0 or the system's error number.
int MakePrivateDirectory(const QByteArray &path);
// Writes all of data at the descriptor's position, going on after interruptions; 0, or
// the system's error number.
int WriteAll(int fd, QByteArrayView data);
// Brings the directory's names (files made, renamed or removed in it) to the disk.
void SyncDirectory(const QByteArray &path);

// The owner record of a copy of old bytes, "<copy>.owner" in the state directory: the file
// the copy belongs to and the process that writes it. The record is made (and synced with
// its directory) before the copy; once the copy is whole and synced, its length is added
// and synced, and only then is the file touched. Copy and record go together when the
// write ends well or the old bytes are back in the file. When they cannot be put back,
// both stay, and the record says so.
struct BackupOwner
{
    QString file; // the file written in place, an absolute path
    ProcessIdentity::Identity writer;
    qint64 size = -1;         // the whole copy's length; -1 while the copy was being made
    bool notRestored = false; // the write failed and the old bytes could not be put back
};
constexpr char kOwnerSuffix[] = ".owner";
// No intact record is longer.
constexpr qsizetype kOwnerRecordLimit = 64 * 1024;
// The record in bytes read from an owner file; false when they hold no intact record.
bool ParseBackupOwner(QByteArrayView bytes, BackupOwner *owner);

} // namespace SafeSave
