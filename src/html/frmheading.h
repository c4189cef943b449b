#pragma once

#include <QDialog>

class QPushButton;
class frmParent;

// The heading prompt: a key from 1 to 6 wraps the active document's selection in a
// heading of that level and closes the prompt; other keys beep; Cancel (Esc) writes
// nothing.
class frmHeading : public QDialog
{
    Q_OBJECT

public:
    explicit frmHeading(frmParent &frame);

    QPushButton *cmdCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    frmParent &m_frame;
};
