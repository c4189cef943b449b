#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>

// Busy mode of the long commands: the hourglass shows, the program takes no user input,
// and Esc in the previewing window (the active document window) sets CancelRequested.
class BusyMode : public QObject
{
    Q_OBJECT

public:
    explicit BusyMode(QObject *parent = nullptr);
    ~BusyMode() override;

    void SetBusy(bool on, QWidget *previewWindow);
    bool IsBusy() const { return m_busy; }

    // Lets pending events be processed, so that Esc is seen and the window stays drawn.
    // Called before every step of a long command, however small the step: most calls
    // only count down, the clock is read every so many calls (fewer when the steps are
    // slow), and events are processed when the interval has passed since the last time,
    // and at the first call after busy mode starts.
    void LetEventsThrough()
    {
        if (EventsDue())
            ProcessEvents();
    }
    // The same countdown for a command that must make its state whole before events run:
    // true when events are due now; the command then calls ProcessEvents.
    bool EventsDue() { return --m_untilClockRead <= 0 && readClock(); }
    void ProcessEvents();
    // A window that keeps taking what stops the command while busy mode is on (the Find
    // window, whose Esc and Cancel stop Replace all): Esc, its closing, and the mouse and
    // keys on its cancel button. Nothing else in it is taken, so none of its other
    // controls (buttons, access keys, Enter) starts a command inside the one that runs.
    // nullptr for none. Busy mode ending forgets it.
    void LetCancelThrough(QWidget *window, QWidget *cancelButton)
    {
        m_inputWindow = window;
        m_cancelButton = cancelButton;
    }

    // How often LetEventsThrough processes events; 20 ms unless set. Zero has them
    // processed at every reading of the clock.
    void SetEventInterval(std::chrono::milliseconds interval) { m_eventInterval = interval; }

    // -1 when Esc was pressed during busy mode, else 0.
    std::int16_t CancelRequested = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takesInput(QObject *watched, QEvent *event) const;
    // Reads the clock: true when events are due.
    bool readClock();

    bool m_busy = false;
    std::chrono::milliseconds m_eventInterval{20};
    qint64 m_untilClockRead = 1;    // calls left before the clock is read
    qint64 m_callsPerClockRead = 1; // adapts to how long the caller's steps take
    QElapsedTimer m_clock;          // valid from the first call after busy mode starts
    qint64 m_lastClockRead = 0;     // nanoseconds on m_clock
    qint64 m_lastEvents = 0;        // nanoseconds on m_clock
    QPointer<QWidget> m_preview;
    QPointer<QWidget> m_inputWindow;
    QPointer<QWidget> m_cancelButton;
};
