#pragma once

class TextEditor;
class frmChild;

// Search > Difference (Ctrl+D): the first place where this document and the one other
// open document differ, selected in both.
namespace Difference {

// Compares this document, from the end of its selection, with the other document from
// the end of its own, and selects where they first differ (letter case aside, a CR that
// the other side lacks passed over) in both. Reaching the end of the shorter rest says
// so; Esc stops it. The other document is the one the Search menu found when it last
// opened, worked out anew when the windows have changed since: Difference needs exactly
// two document windows that are not minimized, and does nothing otherwise.
void FindDifference(frmChild &window);
// When the Search menu opens: the other document not minimized becomes this window's
// OtherText, and Difference is shown enabled only with exactly two such windows. Once
// the menu has closed, Ctrl+D reaches FindDifference again, which checks for itself.
void UpdateSearchMenu(frmChild &window);

// The editor of the other document as the Search menu last found it; nullptr when the
// menu has found none or that document has been closed.
TextEditor *OtherText(const frmChild &window);

} // namespace Difference
