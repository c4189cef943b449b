/*
 * Decides whether document windows may close and keeps the document table right when they do.
 * QueryUnload asks about unsaved text, and Unload takes the closed window's entry out.
 * CloseAllDocuments asks every window first and closes them only when none refuses.
 */
#include "closing.h"

#include "document_files.h"
#include "frame/frmparent.h"
#include "frmchild.h"
#include "new_document.h"
#include "platform/text_editor.h"

#include <QList>
#include <QPointer>

namespace Module1 {

bool QueryUnload(frmChild &window)
{
    frmParent &frame = window.Frame();
    const DocInfo *entry = frame.module().Docs.Find(&window);
    // A window without an entry, or with unchanged text, closes without a question.
    if (!entry || entry->Changed != -1)
        return true;
    const int answer = frame.prompts().MsgBox(QStringLiteral("Do you want to save changes to:\r\r")
                                                      + window.Caption() + QStringLiteral(" ?"),
                                              Prompts::YesNoCancel | Prompts::Exclamation);
    // Cancel keeps the window open; Yes lets it close only when saving succeeds.
    bool mayClose = answer == Prompts::No;
    if (answer == Prompts::Yes)
        mayClose = DocumentFiles::Save(window); // not written: the window stays
    window.Text1->SetFocus();
    return mayClose;
}

void Unload(frmChild &window)
{
    DocTable &Docs = window.Frame().module().Docs;
    const int n = Docs.Count();
    Docs.Remove(Docs.IndexOf(&window));
    if (n == 1)
        ShowDocButtons(window.Frame(), 0);
    window.Frame().UpdateMenuBar();
}

bool CloseAllDocuments(frmParent &frame)
{
    DocTable &Docs = frame.module().Docs;
    // The windows are collected first because each close takes an entry out and renumbers the
    // rest. A QPointer becomes null for a window that went in the meantime, and that window is
    // skipped.
    QList<QPointer<frmChild>> windows;
    for (int i = 1; i <= Docs.Count(); ++i)
        windows << Docs[i].Frm;
    for (const QPointer<frmChild> &window : windows) {
        if (window && !QueryUnload(*window))
            return false;
    }
    for (const QPointer<frmChild> &window : windows) {
        if (window) {
            window->ApproveClose();
            window->close();
        }
    }
    return true;
}

} // namespace Module1
