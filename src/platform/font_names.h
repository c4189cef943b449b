#pragma once

// The program names its fonts as they were named on the desktop it came from: "Arial"
// for documents, "MS Sans Serif" and "Tahoma" in its windows, "Terminal" for the DOS
// font. Few Linux machines have fonts of those names. These calls let each name stand for
// an installed font of its kind; the names themselves stay as they are, in the settings
// and in everything the program reports.
namespace FontNames {

// Gives each name the installed fonts that stand in for it, best first: for Arial, a
// sans whose letters have Arial's widths (Liberation Sans, Arimo); for MS Sans Serif and
// Tahoma, a plain sans; for Terminal, a monospaced font (the desktop's own first). A font
// that truly has the name is still used before any of them. Called once, after the
// application object is made.
void InstallSubstitutes();

} // namespace FontNames
