#pragma once

#include <QByteArray>

#include <functional>

class frmParent;

// Turn plain lines into HTML for the HTML toolbar: every line a list item, or every line
// a table row and every tab-separated piece a cell. Both run in busy mode; Esc stops
// them and they give back the text unchanged.
namespace ListTableBuilders {

// "<LI>" before every line (lines end with CR LF), "</LI>" after each with end tags on.
QByteArray BuildListItems(frmParent &frame, const QByteArray &text);

// Whether the Alt key is down now.
bool AltKeyDown();

// LF ends a row, CR is dropped, TAB separates cells. With the Alt key down after the
// build, empty cells get a no-break space (nbsp: its bytes in the document's encoding;
// never empty and holding none of the bytes of "<TD>" CR LF); the filling stays in busy
// mode, and Esc during it too gives back the text unchanged.
QByteArray BuildTableCells(frmParent &frame,
                           const QByteArray &text,
                           const QByteArray &rowStart,
                           const QByteArray &rowEnd,
                           const QByteArray &nbsp,
                           const std::function<bool()> &altDown = AltKeyDown);

} // namespace ListTableBuilders
