#include "dialog_guard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

// A dialog whose look has no minimise button.
bool fixedDialog(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Dialog || type == Qt::Sheet)
           && !(window->windowFlags() & Qt::WindowMinimizeButtonHint);
}

bool minimised(const QWidget *window)
{
    return window->windowState() & Qt::WindowMinimized;
}

// The dialog and the windows it stands on, the lowest first.
QList<QWidget *> windowsUpTo(QWidget *dialog)
{
    QList<QWidget *> windows;
    for (QWidget *window = dialog; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        windows.prepend(window);
    return windows;
}

} // namespace

void DialogGuard::Install()
{
    static const bool installed = [] {
        qApp->installEventFilter(new DialogGuard(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

bool DialogGuard::eventFilter(QObject *watched, QEvent *event)
{
    // A window minimised, or a dialog shown over a minimised window. The check waits until
    // the event has been dealt with: the window manager may be minimising a whole group of
    // windows one after the other, and a modal dialog is the active one only once it
    // shows.
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowStateChange || type == QEvent::Show) && !m_restorePending
        && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
        m_restorePending = true;
        QMetaObject::invokeMethod(this, &DialogGuard::restore, Qt::QueuedConnection);
    }
    return false;
}

void DialogGuard::restore()
{
    m_restorePending = false;
    QList<QWidget *> dialogs;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && fixedDialog(window) && minimised(window))
            dialogs << window;
    }
    // The modal dialog last, so that it ends in front.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal) {
        dialogs.removeOne(modal);
        const QList<QWidget *> below = windowsUpTo(modal);
        if (std::any_of(below.begin(), below.end(), minimised))
            dialogs << modal;
    }
    for (QWidget *dialog : std::as_const(dialogs)) {
        for (QWidget *window : windowsUpTo(dialog)) {
            if (minimised(window))
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        }
        dialog->raise();
        dialog->activateWindow();
    }
}
