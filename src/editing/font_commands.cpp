#include "font_commands.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"

#include <cmath>

namespace FontCommands {

namespace {

const QString kDosFont = QStringLiteral("Terminal");

} // namespace

void ChooseFont(frmChild &window)
{
    TextEditor &Text1 = *window.Text1;
    CommonDialog &dialog = window.Frame().cdlDlg1;
    dialog.Flags = 3;
    dialog.FontName = Text1.FontName();
    dialog.FontSize = Text1.FontSize();
    dialog.ShowFont();
    Text1.SetFontBold(dialog.FontBold);
    Text1.SetFontName(dialog.FontName);
    Text1.SetFontSize(dialog.FontSize);
}

void ToggleDosFont(frmParent &frame)
{
    frmChild *window = frame.ActiveDocument();
    DocInfo *entry = frame.module().Docs.Find(window);
    if (!entry)
        return;
    TextEditor &Text1 = *window->Text1;
    if (Text1.FontName() == kDosFont) {
        // A document never switched by this toggle has no saved font: it gets the first
        // font of every document.
        Text1.SetFontName(entry->OldFontName.isEmpty() ? QStringLiteral("Arial")
                                                       : entry->OldFontName);
        Text1.SetFontSize(entry->OldFontSize > 0 ? entry->OldFontSize : 9);
        return;
    }
    entry->OldFontName = Text1.FontName();
    entry->OldFontSize = std::int16_t(std::nearbyint(Text1.FontSize())); // a half goes to even
    Text1.SetFontName(kDosFont);
}

} // namespace FontCommands
