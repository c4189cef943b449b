#include "closing.h"

#include "frame/frmparent.h"
#include "frmchild.h"
#include "new_document.h"

#include <QList>
#include <QPointer>

namespace Module1 {

bool QueryUnload(frmChild &window)
{
    Q_UNUSED(window);
    return true;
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
