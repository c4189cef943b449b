#include "help_commands.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "frmabout.h"
#include "platform/text_editor.h"

namespace Module1 {

void ShowHelpContents(frmParent &frame)
{
    CommonDialog &dialog = frame.cdlDlg1;
    dialog.Flags = 0;
    dialog.HelpCommand = 3; // the contents
    dialog.HelpFile = frame.module().AppDir + QLatin1String(HelpCommands::kHelpFile);
    dialog.ShowHelp();
    if (frmChild *active = frame.ActiveDocument())
        active->Text1->SetFocus();
}

} // namespace Module1

namespace HelpCommands {

void ShowAbout(frmParent &frame)
{
    auto *about = new frmAbout(&frame); // deletes itself when closed
    about->exec();
}

} // namespace HelpCommands
