#include "line_end_repair.h"

#include "documents/busy.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"

namespace LineEndRepair {

void FixNewLineCharacters(frmChild &window)
{
    frmParent &frame = window.Frame();
    TextEditor &Text1 = *window.Text1;
    qsizetype position = Text1.Find("\n", 0);
    Module1::SetBusy(frame, -1);
    qint64 count = 0; // wider than the 16 bits a count of replacements once had
    while (position != -1) {
        frame.busy().LetEventsThrough();
        if (frame.busy().CancelRequested || Text1.SelText().isEmpty())
            break;
        // A line feed after a carriage return is found together with it.
        if (Text1.SelText() != "\r\n") {
            Text1.SetSelText("\r\n");
            ++count;
            ++position;
        }
        position = Text1.Find("\n", position + 1);
    }
    Module1::SetBusy(frame, 0);
    frame.prompts().MsgBox(QString::number(count) + QStringLiteral(" replacements made"),
                           Prompts::Information);
    Text1.SetFocus();
}

} // namespace LineEndRepair
