#pragma once

#include <cstdint>

class frmParent;

namespace Module1 {

// Switches busy mode on (-1) or off (0). A long command switches it on, lets pending
// events be processed before each step, stops when the frame's busy mode reports
// CancelRequested (Esc in the active document window), and switches it off.
void SetBusy(frmParent &frame, std::int16_t on);

} // namespace Module1
