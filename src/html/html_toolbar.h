#pragma once

class QString;
class Toolbar;
class frmParent;

namespace HtmlToolbar {

// The HTML toolbar's 27 entries in order, five of them separators.
void Build(Toolbar &toolbar);

// What a click on a button writes into the active document, chosen by its key; Ctrl held
// down (read once, as the click starts) changes several buttons. TD, TR and Table fill the
// empty cells with a no-break space when Shift was held at the click or Alt is down after
// the build (window managers that move windows by Alt+drag keep Alt+click to themselves).
void ButtonClick(frmParent &frame, const QString &key, bool ctrlDown, bool shiftDown = false);

} // namespace HtmlToolbar
