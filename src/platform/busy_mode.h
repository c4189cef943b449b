#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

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
    // Called before every step of a long command, it does the work every few
    // milliseconds only, so a step stays cheap.
    void LetEventsThrough();

    // -1 when Esc was pressed during busy mode, else 0.
    std::int16_t CancelRequested = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_busy = false;
    QElapsedTimer m_sinceEvents;
    QPointer<QWidget> m_preview;
};
