#include "tag_lists.h"

namespace TagLists {

void ShowPicker(frmParent &, const QString &) {}

void OpenListFile(frmParent &, const QString &, bool) {}

} // namespace TagLists
