#pragma once

class frmParent;

namespace Startup {

// The frame's Load: shows the frame and makes document window 1.
void Load(frmParent &frame);

} // namespace Startup
