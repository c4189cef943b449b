#pragma once

#include "handoff_message.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One frame serves all documents of a user: the first start listens on a local socket
// that only its user can reach; a later start with files hands their names over and ends.
//
// The running copy answers a hand-off when it takes the files, not when they arrive: a
// hand-off that must wait (busy mode, a dialog) stays connected, and its sender is told
// every few seconds that it still waits. A running copy that goes away closes the
// connections still waiting without an answer, and their senders open their files
// themselves. A message it cannot read (another program's, or a form it does not know) is
// refused with an answer that says so; its sender, too, opens the files itself.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject *parent = nullptr);

    // A sender gives up when the running copy says nothing for this long; one whose files
    // wait hears from it more often.
    static constexpr int kSilenceMs = 8000;

    // The socket's path, in the user's private runtime directory. Empty when there is no
    // such directory (missing, not a directory, not this user's own or open to others
    // than its owner); then *problem says what is wrong with it.
    static QString ServerName(QString *problem = nullptr);

    // Sends the files, as the list this start was given, to the running copy; true when
    // that copy took them. Waits while the running copy says the files wait for it. False
    // when none runs, when it refuses the message, closes the connection without taking
    // the files or says nothing for kSilenceMs: then this start goes on by itself (and
    // says why on standard error when a running copy was reached), and the running copy no
    // longer takes the files.
    static bool HandOff(const QList<CommandLine::File> &files, const QString &workingDirectory);

    // Starts serving; false when another copy serves already or there is no private
    // directory for the socket.
    bool Listen();

    // Ends serving for good (the frame is gone): no later start hands its files to this
    // one, and hand-offs that still wait are closed unanswered, so that their senders
    // open the files themselves.
    void StopListening();

    // Says whether the program may take handed-over files now (not in busy mode, no
    // dialog open). A hand-off that arrives while it says no waits until it says yes.
    // Without it, the program always may.
    void SetReady(std::function<bool()> ready) { m_ready = std::move(ready); }

signals:
    // One hand-off. The next one is not signalled before the slots of this one have
    // returned, so the messages that opening its files shows are closed first.
    void FilesReceived(const QList<CommandLine::File> &files, const QString &workingDirectory);

private:
    // A hand-off read whole, with the connection its sender waits on.
    struct Waiting
    {
        HandoffMessage::Content content;
        QPointer<QLocalSocket> sender;
    };

    void accept(QLocalSocket *socket);
    // Answers and signals the waiting hand-offs one after the other, while the program may
    // take them; each after the first from the event loop.
    void handleWaiting();
    // Tells the senders of the hand-offs that still wait that they do.
    void tellWaiting();

    QLocalServer *m_server;
    QTimer *m_retry;
    QTimer *m_stillWaiting;
    QQueue<Waiting> m_waiting;
    std::function<bool()> m_ready;
    bool m_handling = false;
    bool m_stopped = false;
};
