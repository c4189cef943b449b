#include "busy_mode.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyMode::BusyMode(QObject *parent)
    : QObject(parent)
{}

BusyMode::~BusyMode()
{
    if (m_busy)
        SetBusy(false, nullptr);
}

void BusyMode::SetBusy(bool on, QWidget *previewWindow)
{
    CancelRequested = 0;
    m_preview = on ? previewWindow : nullptr;
    m_sinceEvents.invalidate();
    if (on == m_busy)
        return;
    m_busy = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

void BusyMode::LetEventsThrough()
{
    constexpr qint64 kEveryMs = 20;
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEveryMs)
        return;
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

bool BusyMode::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_busy || !isUserInput(event->type()))
        return false;
    // Shortcuts and input-method text reach their targets as the program's own events,
    // though a user sent them; other events the program makes itself pass.
    const bool fromUser = event->spontaneous() || event->type() == QEvent::Shortcut
                          || event->type() == QEvent::InputMethod;
    if (!fromUser)
        return false;
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_preview) {
        // The key reaches the window system's window first; the focus widget says
        // where it is going.
        QWidget *target = qobject_cast<QWidget *>(watched);
        if (!target)
            target = QApplication::focusWidget();
        if (target && (target == m_preview || m_preview->isAncestorOf(target)))
            CancelRequested = -1;
    }
    return true; // the program takes no input while busy
}
