#pragma once

#include <QString>
#include <QStringList>

class frmParent;

namespace Startup {

// The frame's Load. A start with a command line first offers it to a running copy; when
// that copy takes it, this start ends here (false) without a window. Otherwise the frame
// reads its settings, shows itself with document window 1 and opens the files named.
// unusableNames are names given that no text can stand for (FileNames::FromNative), as
// shown in messages: each is reported on standard error and, in a start that keeps its
// frame, in a message. False too when the frame was closed during start-up (a termination
// request while a message showed): the start ends there.
bool Load(frmParent &frame, const QString &commandLine, const QStringList &unusableNames = {});

// The frame's Unload, once every document window has closed: writes the settings, unless
// this start handed its command line over.
void Unload(frmParent &frame);

} // namespace Startup
