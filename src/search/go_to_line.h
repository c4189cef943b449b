#pragma once

class TextEditor;
class frmChild;

// Search > Go to Line... (Ctrl+G): the caret to the start of a line asked for by number.
namespace GoToLine {

// Puts the caret at the start of a line (1-based), in view; a number beyond
// the end means the last line. A line end that ends the text begins no line of its own.
void CaretToLine(TextEditor &editor, int line);

// Asks for a line number (the caret's line proposed) and puts the caret there; Cancel or
// an empty answer leaves it where it is, an answer that is no line number is refused with
// a message.
void Ask(frmChild &window);

} // namespace GoToLine
