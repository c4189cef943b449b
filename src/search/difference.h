#pragma once

class frmChild;

// Search > Difference (Ctrl+D): the first place where this document and the one other
// open document differ, selected in both.
namespace Difference {

void FindDifference(frmChild &window);
// When the Search menu opens: Difference is offered only with exactly two document
// windows that are not minimized.
void UpdateSearchMenu(frmChild &window);

} // namespace Difference
