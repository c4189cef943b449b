/*
 * Each Edit command works on the window's Text1 editor: Cut builds on Copy, Paste goes through
 * ClipboardText, and UpdateMenu reads the same editor and clipboard state to enable the items.
 */
#include "edit_commands.h"

#include "clipboard_text.h"
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

namespace EditCommands {

void Undo(frmChild &window)
{
    window.Text1->Undo();
}

void Copy(frmChild &window)
{
    // The clipboard is emptied even when nothing is selected, so Copy without a selection leaves
    // it empty, not holding older text.
    QApplication::clipboard()->clear();
    if (window.Text1->SelLength() > 0)
        ClipboardText::PutSelection(*window.Text1);
}

void Cut(frmChild &window)
{
    Copy(window);
    // An empty replacement removes the selection once Copy has put it on the clipboard.
    window.Text1->SetSelText({});
}

void Paste(frmChild &window)
{
    bool ok = true;
    const QByteArray bytes = ClipboardText::ClipboardBytes(window.Text1->Encoding(), &ok);
    if (!ok) {
        window.Frame().prompts().MsgBox(
                QStringLiteral("The clipboard holds characters that this document's "
                               "encoding (Windows-1252) cannot hold; nothing was pasted."),
                Prompts::Exclamation);
        return;
    }
    window.Text1->SetSelText(bytes);
}

void Delete(frmChild &window)
{
    TextEditor &editor = *window.Text1;
    if (editor.SelLength() == 0)
        editor.SelectCaretStepRight();
    editor.SetSelText({});
}

void SelectAll(frmChild &window)
{
    window.Text1->SetSelStart(0);
    window.Text1->SetSelLength(window.Text1->Length());
}

void UpdateMenu(frmChild &window)
{
    const ChildMenus &menus = *window.menus;
    const bool selection = window.Text1->SelLength() > 0;
    menus.mnuEditCopy->setEnabled(selection);
    menus.mnuEditCut->setEnabled(selection);
    // Only the clipboard's plain text counts, so a clipboard holding other formats alone leaves
    // Paste disabled.
    menus.mnuEditPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menus.mnuEditUndo->setEnabled(window.Text1->CanUndo());
}

} // namespace EditCommands
