#pragma once

#include <Qt>

class QKeyEvent;

// The desktop's virtual-key codes and modifier mask for key events, as the editor's
// keyboard commands expect them: letters 65-90, digits 48-57, keypad digits 96-105,
// and a mask adding 1 for Shift, 2 for Ctrl and 4 for Alt.
namespace KeyCodes {

enum Mask { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

// 0 for keys without a virtual-key code.
int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
int virtualKey(const QKeyEvent *event);
int shiftMask(Qt::KeyboardModifiers modifiers);

} // namespace KeyCodes
