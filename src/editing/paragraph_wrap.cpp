#include "paragraph_wrap.h"

namespace ParagraphWrap {

void Wrap(frmChild &) {}

} // namespace ParagraphWrap
