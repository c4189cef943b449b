/*
 * Creates document windows and their entries in the document table, fills a window with the HTML
 * skeleton, and shows or hides the toolbar buttons that need a document. NewDocument builds on
 * MakeDocumentWindow, then copies the recent-file menu and shows the buttons.
 */
#include "new_document.h"

#include "editing/recent_files.h"
#include "frame/frmparent.h"
#include "frmchild.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"

namespace Module1 {

frmChild *NewDocument(frmParent &frame)
{
    frmChild *window = MakeDocumentWindow(frame);
    CopyRecentMenu(frame, *window);
    ShowDocButtons(frame, -1);
    return window;
}

frmChild *MakeDocumentWindow(frmParent &frame)
{
    DocTable &Docs = frame.module().Docs;
    auto *window = new frmChild(frame);
    const int n = Docs.Add(window); // tags the window with n
    window->SetCaption(QStringLiteral("Document%1").arg(n));
    window->Text1->SetScrollWidthHint(60);
    // The entry is marked unchanged and the undo buffer is emptied only after setup, so the setup
    // counts as no edit.
    Docs[n].SetChanged(false);
    window->Text1->EmptyUndoBuffer();
    Docs[n].HasFile = 0;
    frame.AddDocumentWindow(window);
    return window;
}

void NewHtmlDocument(frmParent &frame)
{
    frame.tlbHtml->setVisible(true);
    frmChild *window = frame.ActiveDocument();
    const DocInfo *entry = frame.module().Docs.Find(window);
    // A missing entry, a window with a file, or a changed window each get a new window, so the
    // skeleton is never mixed into existing text.
    if (!entry || entry->HasFile != 0 || entry->Changed != 0)
        window = NewDocument(frame);
    window->Text1->SetSelText(kHtmlSkeleton);
    window->Text1->SetSelStart(kHtmlSkeletonCaret);
    if (DocInfo *used = frame.module().Docs.Find(window))
        used->SetChanged(false); // the skeleton alone is no change
}

void ShowDocButtons(frmParent &frame, std::int16_t visible)
{
    if (visible != -1)
        frame.tlbHtml->setVisible(false);
    for (const QString &key : frame.tlbMain->Keys()) {
        // 90 is 'Z', so keys that start with a digit or a capital letter follow visible. Both -1
        // and any other nonzero value show them.
        if (key.at(0).unicode() <= 90)
            frame.tlbMain->SetButtonVisible(key, visible != 0);
    }
}

} // namespace Module1
