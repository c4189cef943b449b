#pragma once

#include "platform/encoding.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

class frmParent;

namespace Module1 {

// Converts the selection of the active document, or the one character after the caret:
// 1 upper case, 2 lower case, 3 proper case (the first letter of each word upper, the
// others lower; words are separated by blanks, tabs, line ends and NUL only).
void ChangeCase(frmParent &frame, std::int16_t mode);

} // namespace Module1

namespace CaseConversion {

enum Mode { Upper = 1, Lower = 2, Proper = 3 };

// Document bytes converted by the mode, in one pass. Only whole characters change: in
// UTF-8, bytes that form no valid character (a stray Windows-1252 byte, part of a
// character cut by the selection's edge) are copied as they are. In Windows-1252 every
// byte stays one byte: a letter whose other case is not a Windows-1252 character (µ, ß)
// stays as it is.
QByteArray Convert(QByteArrayView bytes, int mode, TextEncoding encoding);

} // namespace CaseConversion
