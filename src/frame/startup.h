#pragma once

#include "command_line.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

// What the command line of a start asks for.
struct Request
{
    QList<CommandLine::File> files; // in the order given
    QList<RefusedName> refused;
    QString workingDirectory; // empty when it cannot be read or is no text
};

// The request of a start that runs: the files of the invocation, named by the bytes the
// system gave (arguments, indexed as the invocation's files are), and the working
// directory's bytes (empty when it cannot be read). A name whose bytes no text stands for
// is refused rather than turned into the name of another file; so is a relative name when
// the working directory is no text or cannot be read.
Request Requested(const CommandLine::Invocation &invocation,
                  const QList<QByteArray> &arguments,
                  const QByteArray &workingDirectory);

// The frame's Load. A start with files first offers them to a running copy; when that
// copy takes them, this start ends here (false) without a window. Otherwise the frame
// reads its settings, shows itself with document window 1, offers back what copies that
// ended left (the old text of a file they were writing, the journals of unsaved work; a
// recovered file is then not opened a second time) and opens the files, each with
// its caret on the line asked for. workingDirectory is the start's own, which the
// hand-off sends along for the relative names; empty when it cannot be read, and then
// the files hold none. Each refused name is reported on standard error and, in a start
// that keeps its frame, in a message. False too when the frame was closed during start-up
// (a termination request while a message showed): the start ends there.
bool Load(frmParent &frame,
          const QList<CommandLine::File> &files,
          const QString &workingDirectory,
          const QList<RefusedName> &refused = {});

// The frame's Unload, once every document window has closed: writes the settings, unless
// this start handed its files over.
void Unload(frmParent &frame);

} // namespace Startup
