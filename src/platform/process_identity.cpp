#include "process_identity.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace ProcessIdentity {

quint64 StartTime(qint64 pid)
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
    // kill -9 or a crash) runs no more.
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

Identity This()
{
    // Read once: the process, its start and the boot do not change while it runs.
    static const Identity self = [] {
        Identity identity;
        identity.pid = ::getpid();
        identity.startTime = StartTime(identity.pid);
        identity.bootId = BootId();
        return identity;
    }();
    return self;
}

bool Runs(const Identity &identity)
{
    if (identity.bootId != BootId())
        return false;
    const quint64 start = StartTime(identity.pid);
    return start != 0 && start == identity.startTime;
}

} // namespace ProcessIdentity
