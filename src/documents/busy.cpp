#include "busy.h"

#include "frame/frmparent.h"
#include "frmchild.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"

namespace Module1 {

void SetBusy(frmParent &frame, std::int16_t on)
{
    frame.busy().SetBusy(on != 0, frame.ActiveDocument());
    // Each step of a long command leaves the view alone; the caret is scrolled into
    // view once at the end.
    DocTable &Docs = frame.module().Docs;
    for (int i = 1; i <= Docs.Count(); ++i) {
        if (Docs[i].Frm) {
            Docs[i].Frm->Text1->SetDeferScrolling(on != 0);
            if (on == 0)
                Docs[i].Frm->ShowLineDisplay();
        }
    }
}

} // namespace Module1
