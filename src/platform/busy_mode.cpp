#include "busy_mode.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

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
    case QEvent::MouseMove: // with a button held since before, it drags a selection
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
    if (!on)
        LetCancelThrough(nullptr, nullptr);
    // The first step lets events through at once; the pace is learnt anew.
    m_untilClockRead = 1;
    m_callsPerClockRead = 1;
    m_clock.invalidate();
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

bool BusyMode::readClock()
{
    // The clock is read about every 0.5 ms; the calls between are counted only. A step
    // of some commands is one byte, and reading the clock costs more than such a step.
    constexpr qint64 kClockReadNs = 500'000;
    constexpr qint64 kMostCallsPerClockRead = 4096;
    const bool first = !m_clock.isValid();
    if (first)
        m_clock.start();
    const qint64 now = m_clock.nsecsElapsed();
    if (!first) {
        const qint64 since = std::max<qint64>(now - m_lastClockRead, 1);
        // Slow steps shrink the count at once in proportion; fast ones double it.
        if (since > 2 * kClockReadNs)
            m_callsPerClockRead = std::max<qint64>(m_callsPerClockRead * kClockReadNs / since, 1);
        else if (since < kClockReadNs / 2)
            m_callsPerClockRead = std::min(m_callsPerClockRead * 2, kMostCallsPerClockRead);
    }
    m_untilClockRead = m_callsPerClockRead;
    m_lastClockRead = now;
    return first || now - m_lastEvents >= std::chrono::nanoseconds(m_eventInterval).count();
}

void BusyMode::ProcessEvents()
{
    QCoreApplication::processEvents();
    // Time spent on the events is not the caller's; the next reading starts after them.
    if (!m_clock.isValid())
        m_clock.start();
    m_lastEvents = m_lastClockRead = m_clock.nsecsElapsed();
}

bool BusyMode::takesInput(QObject *watched, QEvent *event) const
{
    if (!m_inputWindow)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The window system's window hands each event on to a widget, where it is judged.
    if (!widget)
        return watched == m_inputWindow->windowHandle();
    if (widget != m_inputWindow && !m_inputWindow->isAncestorOf(widget))
        return false;
    if (widget == m_cancelButton)
        return true;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    case QEvent::Close:
        return widget == m_inputWindow;
    default:
        return false;
    }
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
    if (takesInput(watched, event))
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
