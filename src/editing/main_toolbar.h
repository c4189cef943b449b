#pragma once

class QString;
class Toolbar;
class frmParent;

namespace MainToolbar {

// The main toolbar's 17 buttons, in order; four of them are placeholders.
void Build(Toolbar &toolbar);

// What a click on a button does, chosen by its key (letter case counts).
void ButtonClick(frmParent &frame, const QString &key);

// After the user rearranged the toolbar: the document buttons, those put back among them,
// show exactly while a document is open.
void LayoutChanged(frmParent &frame);

} // namespace MainToolbar
