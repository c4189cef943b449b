/*
 * Routes a document window's Search menu commands to the frame's Find window. Find and Replace
 * open it in find or replace form. Find Next points the engine's state at this document, then runs
 * the window's own search.
 */
#include "search_commands.h"

#include "documents/frmchild.h"
#include "frmfind.h"
#include "platform/text_editor.h"

#include <QCheckBox>

namespace SearchCommands {

void Find(frmChild &window)
{
    FindWindow(window.Frame()).ShowForm(false);
}

void Replace(frmChild &window)
{
    FindWindow(window.Frame()).ShowForm(true);
}

void FindNext(frmChild &window)
{
    frmFind &find = FindWindow(window.Frame());
    TextEditor *text = window.Text1;
    find.engine.state.TopDoc = text;
    if (text->SelLength() > 0) {
        find.setFindText(SearchText::fromDocument(text->SelText(), *text));
    } else if (find.findText().isEmpty()) {
        find.ShowForm(false);
        return;
    }
    // Txt1 and Till are set only past the early return. Till at the length makes the whole text
    // the region.
    find.engine.state.Txt1 = text;
    find.engine.state.Till = text->Length();
    find.cmdFind_Click();
}

void FindNextWithOptions(frmChild &window, bool matchCaseAndWholeWords)
{
    frmFind &find = FindWindow(window.Frame());
    find.chkCase->setChecked(matchCaseAndWholeWords);
    find.chkWhole->setChecked(matchCaseAndWholeWords);
    FindNext(window);
}

} // namespace SearchCommands
