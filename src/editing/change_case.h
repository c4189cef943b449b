#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class frmParent;

namespace Module1 {

// Converts the selection of the active document, or the one character after the caret:
// 1 upper case, 2 lower case, 3 proper case (the first letter of each word upper, the
// others lower; words are separated by blanks, tabs, line ends and NUL only).
void ChangeCase(frmParent &frame, std::int16_t mode);

} // namespace Module1

namespace CaseConversion {

enum Mode { Upper = 1, Lower = 2, Proper = 3 };

// The text converted by the mode. A character whose other case the document cannot hold
// (canHold says no) stays as it is.
QString Convert(const QString &text, int mode, const std::function<bool(const QString &)> &canHold);

} // namespace CaseConversion
