#pragma once

#include <QObject>

// Keeps a dialog from leaving the program hidden. A window manager may draw a minimise
// button on a dialog that asks for none, and may minimise the window below a dialog with
// all of its dialogs when one of them is minimised; the program would then wait for an
// answer from a window nobody sees, or its frame would vanish with a picker.
//
// So these never stay minimised: a modal dialog and the windows below it, while the dialog
// is up (the window below it may not be minimised alone either); and a dialog that asks for
// no minimise button, with the windows below it, when the dialog itself is minimised. They
// come back in the state they had (a maximised window stays maximised), and the dialog
// comes to the front.
class DialogGuard : public QObject
{
    Q_OBJECT

public:
    // Watches every window of the application from now on. Call once the application
    // object exists; calling it again does nothing.
    static void Install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void restore();

    bool m_restorePending = false;
};
