#pragma once

#include <QString>

class SettingsStore;
class Toolbar;
class frmParent;

// The settings that survive from one run to the next: the frame's place, size and
// state, the end-tag option, the recent files and the path of the INI file with the
// first search text.
namespace FrameSettings {

inline constexpr char kKeyPath[] = "Software\\ZR\\Quillix";

// Start-up: place, size and state of the frame, the end-tag option and the recent-file
// menu. Values that are missing or not numbers, and sizes of no pixel, leave the designed
// settings; a place that no screen shows whole is brought onto a screen. Returns the
// path of the INI file that holds the first search text (TC).
QString Read(frmParent &frame, const SettingsStore &store);

// Shutdown: the recent files changed in this run, the place and size when the frame is
// in its normal state, the state and the end-tag option.
void Write(frmParent &frame, SettingsStore &store);

// Stores a toolbar's layout under its name, as soon as the user has rearranged it.
void SaveToolbarLayout(const Toolbar &toolbar);

// Twips (1440 to the inch) and pixels at the screen's logical resolution.
int pixelsFromTwips(int twips, double dotsPerInch);
int twipsFromPixels(int pixels, double dotsPerInch);

} // namespace FrameSettings
