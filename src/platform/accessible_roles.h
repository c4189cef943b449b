#pragma once

class QAction;

// What assistive tools (screen readers and the like) make of controls that only look like
// others: the empty gaps between a toolbar's groups, and the texts at the end of a menu
// bar that show a state and run no command.
namespace AccessibleRoles {

// The action's button on a toolbar is a separator to assistive tools, not a button
// without a name.
void MarkGap(QAction *action);

// The action, shown on a menu bar, is status text to assistive tools, not a menu item.
// Its name is its text without the bar and blanks that set it off from the menus
// ("|    Line 3" reads "Line 3"); while the text is empty it is not there for them.
// Changes of the text are announced.
void MarkDisplay(QAction *action);

} // namespace AccessibleRoles
