#include "difference.h"

namespace Difference {

void FindDifference(frmChild &) {}

void UpdateSearchMenu(frmChild &) {}

} // namespace Difference
