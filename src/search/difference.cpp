#include "difference.h"

#include "difference_compare.h"
#include "documents/busy.h"
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "editing/window_commands.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>

namespace Difference {

namespace {

// OtherText is kept on the window itself, so it lives and goes with it; the pointer
// empties when the other document's window closes.
const char kOtherText[] = "OtherText";

void setOtherText(frmChild &window, TextEditor *text)
{
    window.setProperty(kOtherText, QVariant::fromValue(QPointer<TextEditor>(text)));
}

// The document windows that are not minimized: how many, and the last made of them
// that is not this window (nullptr when there is none).
struct Shown
{
    int count = 0;
    frmChild *other = nullptr;
};

Shown shownDocuments(const frmChild &window)
{
    Shown shown;
    const DocTable &Docs = window.Frame().module().Docs;
    for (int i = 1; i <= Docs.Count(); ++i) {
        frmChild *document = Docs[i].Frm;
        if (!document || document->isMinimized())
            continue;
        ++shown.count;
        if (document != &window)
            shown.other = document;
    }
    return shown;
}

} // namespace

TextEditor *OtherText(const frmChild &window)
{
    return window.property(kOtherText).value<QPointer<TextEditor>>();
}

void UpdateSearchMenu(frmChild &window)
{
    const Shown shown = shownDocuments(window);
    setOtherText(window, shown.other ? shown.other->Text1 : nullptr);
    QAction *item = window.menus->mnuSearchDifference;
    item->setEnabled(shown.count == 2);
    // The enabled state is what the open menu shows. Closed, it would keep Ctrl+D from
    // the command after the windows change; the command checks for itself.
    QObject::connect(
            window.menus->mnuSearch,
            &QMenu::aboutToHide,
            item,
            [item] { item->setEnabled(true); },
            Qt::SingleShotConnection);
}

void FindDifference(frmChild &window)
{
    // The document the Search menu would find now: OtherText itself when the menu has
    // opened since the windows last changed.
    const Shown shown = shownDocuments(window);
    if (shown.count != 2 || !shown.other)
        return;
    frmParent &frame = window.Frame();
    TextEditor &Text1 = *window.Text1;
    TextEditor &other = *shown.other->Text1;
    if (window.isMaximized()) // both documents in sight
        WindowCommands::Arrange(frame, WindowCommands::TileHorizontally);

    // From after the selection in each document, up to where the shorter rest ends.
    qsizetype P1 = Text1.SelStart() + Text1.SelLength();
    qsizetype P2 = other.SelStart() + other.SelLength();
    const qsizetype R1 = Text1.Length() - P1;
    const qsizetype R2 = other.Length() - P2;
    const qsizetype L = P1 + (R1 < R2 ? R1 : R2);

    Module1::SetBusy(frame, -1);
    BusyMode &busy = frame.busy();
    const QPointer<TextEditor> text1Alive(&Text1), otherAlive(&other);
    const Reached reached = Compare(Text1, P1, other, P2, L, [&] {
        busy.LetEventsThrough();
        return !busy.CancelRequested && text1Alive && otherAlive;
    });
    Module1::SetBusy(frame, 0);
    if (!text1Alive || !otherAlive)
        return;
    P1 = reached.p1;
    P2 = reached.p2;

    SelectStop(Text1, P1);
    SelectStop(other, P2);
    if (P1 >= L) {
        frame.prompts().MsgBox(QStringLiteral("End of document reached."), Prompts::Information);
        Text1.SetFocus();
    }
}

} // namespace Difference
