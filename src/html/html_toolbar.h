#pragma once

class QString;
class Toolbar;
class frmParent;

namespace HtmlToolbar {

// The HTML toolbar's 27 entries in order, five of them separators.
void Build(Toolbar &toolbar);

// What a click on a button writes into the active document, chosen by its key; Ctrl held
// down (read once, as the click starts) changes several buttons.
void ButtonClick(frmParent &frame, const QString &key, bool ctrlDown);

} // namespace HtmlToolbar
