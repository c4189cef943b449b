#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C in a terminal) into an
// ordinary close of the frame: changed documents are asked about and the settings are
// written, as with File > Exit.
class Termination : public QObject
{
    Q_OBJECT

public:
    explicit Termination(QObject *parent = nullptr);
    ~Termination() override;

signals:
    void Requested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
