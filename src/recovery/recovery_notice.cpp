/*
 * Puts a tip-coloured label at the top of a document window that stays hidden until its recovery
 * journal reports trouble. Attach makes at most one notice per window and ties the journal's
 * signals to it: Paused and Stopped set the message and show it, Resumed hides it.
 */
#include "recovery_notice.h"

#include "recovery_journal.h"

#include <QBoxLayout>

RecoveryNotice::RecoveryNotice(QWidget &window)
    : QLabel(&window)
{
    setObjectName(QStringLiteral("recoveryNotice"));
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setMargin(4);
    // In the colours of a tip: a remark about the window, not a part of the text.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAccessibleName(QStringLiteral("Recovery notice"));
    hide();
    // Above the editor, which gives up the room while the notice shows.
    if (auto *box = qobject_cast<QBoxLayout *>(window.layout()))
        box->insertWidget(0, this);
}

RecoveryNotice *RecoveryNotice::Attach(QWidget &window, RecoveryJournal &journal)
{
    // A later call finds this notice among the window's direct children and returns it without
    // connecting the journal's signals again.
    auto *notice = window.findChild<RecoveryNotice *>(QString(), Qt::FindDirectChildrenOnly);
    if (notice)
        return notice;
    notice = new RecoveryNotice(window);
    connect(&journal, &RecoveryJournal::Paused, notice, [notice](const QString &reason) {
        notice->say(QStringLiteral("Recovery of this document is paused: %1. Quillix tries "
                                   "again in a few seconds.")
                            .arg(reason));
    });
    // Hiding leaves the old text in place; the next say replaces it before showing.
    connect(&journal, &RecoveryJournal::Resumed, notice, &QWidget::hide);
    connect(&journal, &RecoveryJournal::Stopped, notice, [notice](const QString &reason) {
        notice->say(QStringLiteral("Recovery of this document is off: %1.").arg(reason));
    });
    return notice;
}

void RecoveryNotice::say(const QString &text)
{
    setText(text);
    show();
}
