#pragma once

#include <QString>

class frmParent;

namespace Module1 {

// Help > Contents: the program's help file at its contents, then the focus back to the
// active document.
void ShowHelpContents(frmParent &frame);

} // namespace Module1

namespace HelpCommands {

// The help file's name.
inline constexpr char kHelpFile[] = "Quillix.html";

// Where an installed copy keeps its help file, relative to the program's directory
// (bin/ beside share/quillix/ under the installation prefix).
// (Set by the build for this file alone, so that changing the prefix rebuilds only it.)
extern const char *const kInstalledDataDir;

// The help file of the program in appDir (which ends with "/"): the one beside the
// program (a build tree, or a copy unpacked in one directory), else the installed one
// under kInstalledDataDir. When neither is there, the path beside the program, so that
// the failure names the place a build puts it.
QString HelpFilePath(const QString &appDir);

// Help > About Quillix: the About window, modal.
void ShowAbout(frmParent &frame);

} // namespace HelpCommands
