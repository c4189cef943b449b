#pragma once

#include <QString>

class frmParent;

namespace Startup {

// The frame's Load. A start with a command line first offers it to a running copy; when
// that copy takes it, this start ends here (false) without a window. Otherwise the frame
// reads its settings, shows itself with document window 1 and opens the files named.
bool Load(frmParent &frame, const QString &commandLine);

// The frame's Unload, once every document window has closed: writes the settings, unless
// this start handed its command line over.
void Unload(frmParent &frame);

} // namespace Startup
