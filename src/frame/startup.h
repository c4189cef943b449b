#pragma once

#include <QString>
#include <QStringList>

class frmParent;

namespace Startup {

// A name given on the command line that names no file Quillix can open, as shown in
// messages, and why.
struct RefusedName
{
    enum Reason {
        NotUtf8,            // no text stands for its bytes (FileNames::FromNative), or for
                            // those of the working directory that it is relative to
        NoWorkingDirectory, // it is relative, and the working directory cannot be read
    };
    QString name;
    Reason reason;
};

// The frame's Load. A start with a command line first offers it to a running copy; when
// that copy takes it, this start ends here (false) without a window. Otherwise the frame
// reads its settings, shows itself with document window 1 and opens the files named.
// workingDirectory is the start's own, which the hand-off sends along for the relative
// names; empty when it cannot be read, and then the command line names none. Each refused
// name is reported on standard error and, in a start that keeps its frame, in a message.
// False too when the frame was closed during start-up (a termination request while a
// message showed): the start ends there.
bool Load(frmParent &frame,
          const QString &commandLine,
          const QString &workingDirectory,
          const QList<RefusedName> &refused = {});

// The frame's Unload, once every document window has closed: writes the settings, unless
// this start handed its command line over.
void Unload(frmParent &frame);

} // namespace Startup
