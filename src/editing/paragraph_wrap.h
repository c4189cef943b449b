#pragma once

#include <QtGlobal>

class TextEditor;
class frmChild;

// Edit > Paragraph Wrap (Ctrl+6): joins the lines of the paragraph at the caret into one.
//
// The paragraph runs back from the caret to just after an empty line (going back, a line
// of at most one character between CR LF line ends, or two between bare line feeds, counts
// as empty) or to a paragraph tag ("<P>" or "<P " with attributes) with text after it on
// its line, and forward to the first empty line (a line feed followed by LF, CR LF or
// CR CR LF) or to the first "<P" after its start when that is a paragraph tag closed on its
// line. A paragraph tag that bounds it is put on a line of its own. Each line break inside
// becomes one space, except one that directly follows a "<BR>" tag ("<br>", "<BR/>", ...,
// the last "<BR" of the line, closed right before the break). The caret then goes to the
// start of the next paragraph, so the command used again and again wraps one paragraph
// after the other. A "<P " with no ">" after it anywhere in the text is no paragraph tag.
namespace ParagraphWrap {

// What the wrap needs from busy mode. The wrap asks EventsDue before each step of a stage
// (a cheap countdown); when it answers true, the wrap writes back what it has worked out,
// has the events processed and reads the text afresh, and then looks at CancelRequested.
class Pace
{
public:
    enum class Stage {
        // Going back from the caret: Esc ends the command with the text and the
        // selection as they were.
        FindingStart,
        // Finding the paragraph's end and putting bounding tags on their own lines:
        // Esc takes effect at the first line break to be joined.
        Bounding,
        // Asked exactly once for each line break of the paragraph, before it is handled:
        // Esc keeps the joins made so far and selects that line break.
        Joining,
    };

    virtual ~Pace() = default;
    virtual bool EventsDue(Stage stage) = 0;
    virtual void ProcessEvents() = 0;
    virtual bool CancelRequested() const = 0;
};

// The command's work on the editor, from its selection start. The text is read in place in
// pieces of about readBytes bytes, and the joins are written back in edits of about
// writeBytes (one edit for most paragraphs), all of one use forming one undo step. Tests
// pass small sizes to reach every edge.
void WrapParagraph(TextEditor &editor,
                   Pace &pace,
                   qsizetype readBytes = qsizetype(1) << 18,
                   qsizetype writeBytes = qsizetype(1) << 26);

// The command of the window's Edit menu and of Ctrl+6, in busy mode.
void Wrap(frmChild &window);

} // namespace ParagraphWrap
