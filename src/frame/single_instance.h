#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One frame serves all documents of a user: the first start listens on a local socket
// that only its user can reach; a later start with files hands its command line over
// and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject *parent = nullptr);

    // The socket's path, in the user's private runtime directory.
    static QString ServerName();

    // Sends the command line to the running copy; true when that copy took it. False when
    // none runs or it did not answer in time, and this start goes on by itself.
    static bool HandOff(const QString &commandLine, const QString &workingDirectory);

    // Starts serving; false when another copy serves already.
    bool Listen();

signals:
    void CommandLineReceived(const QString &commandLine, const QString &workingDirectory);

private:
    void accept(QLocalSocket *socket);

    QLocalServer *m_server;
};
