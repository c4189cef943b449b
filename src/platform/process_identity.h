#pragma once

#include <QByteArray>
#include <QtGlobal>

// Who a process is, beyond its id, which the system gives out again: the id, when the
// process started and the system boot it runs in. A file that records its writer's
// identity tells a later copy of the program whether that writer still runs.
namespace ProcessIdentity {

struct Identity
{
    qint64 pid = 0;
    quint64 startTime = 0; // the process's start, in clock ticks after boot
    QByteArray bootId;     // the system boot the process ran in
};

// The start time of the running process pid (clock ticks after boot), 0 when none runs.
quint64 StartTime(qint64 pid);
// The identity of the system boot now running.
QByteArray BootId();
// This process.
Identity This();
// Whether the process still runs (this one included).
bool Runs(const Identity &identity);

} // namespace ProcessIdentity
