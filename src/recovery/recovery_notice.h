#pragma once

#include <QLabel>

class QWidget;
class RecoveryJournal;

// A line across the top of a document window that says when the recovery of its text is
// paused (a write of its journal failed, and is tried again) or off, and why. It shows
// without a modal box and never takes the keyboard; a pause's notice goes once the journal
// is written again.
class RecoveryNotice : public QLabel
{
    Q_OBJECT

public:
    // The window's notice (made at the first call) shows what becomes of the journal.
    static RecoveryNotice *Attach(QWidget &window, RecoveryJournal &journal);

private:
    explicit RecoveryNotice(QWidget &window);
    void say(const QString &text);
};
