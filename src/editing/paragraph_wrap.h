#pragma once

class frmChild;

// Edit > Paragraph Wrap (Ctrl+6): joins the lines of the paragraph at the caret into one.
namespace ParagraphWrap {

void Wrap(frmChild &window);

} // namespace ParagraphWrap
