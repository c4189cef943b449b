#pragma once

class QString;
class Toolbar;
class frmParent;

namespace MainToolbar {

// The main toolbar's 17 buttons, in order; four of them are placeholders.
void Build(Toolbar &toolbar);

// What a click on a button does, chosen by its key (letter case counts).
void ButtonClick(frmParent &frame, const QString &key);

} // namespace MainToolbar
