#include "single_instance.h"

#include "handoff_message.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
// Once the message is out, the running copy may be busy for a while (loading a big
// file); the sender waits for its answer rather than open the files a second time.
constexpr int kAnswerTimeoutMs = 8000;
constexpr int kReadTimeoutMs = 3000;
const char kAcknowledge = 'K';

// Whether the process at the other end runs as this user.
bool peerIsThisUser(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size)
                   == 0
           && credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
}

QString SingleInstance::ServerName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
           + QStringLiteral("/quillix.socket");
}

bool SingleInstance::HandOff(const QString &commandLine, const QString &workingDirectory)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(HandoffMessage::Encode({workingDirectory, commandLine}));
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kAnswerTimeoutMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, kAcknowledge);
}

bool SingleInstance::Listen()
{
    // Ask first: listening puts a new socket in place of whatever is at the path, a
    // running copy's socket included.
    const QString name = ServerName();
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectTimeoutMs))
        return false;
    QLocalServer::removeServer(name); // one left behind by a copy that died
    return m_server->listen(name);
}

void SingleInstance::accept(QLocalSocket *socket)
{
    socket->setParent(this);
    if (!peerIsThisUser(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A sender that stops half-way is dropped.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(kReadTimeoutMs);
    auto *received = new QByteArray;
    connect(socket, &QObject::destroyed, this, [received] { delete received; });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        received->append(socket->readAll());
        if (received->size() < HandoffMessage::kHeaderSize)
            return;
        const auto size = HandoffMessage::MessageSize(*received);
        if (size && received->size() < *size)
            return;
        auto content = size ? HandoffMessage::Decode(*received) : std::nullopt;
        // A sender that gave up waiting opens the files itself.
        if (socket->state() != QLocalSocket::ConnectedState)
            content.reset();
        if (content) {
            socket->write(&kAcknowledge, 1);
            socket->flush();
        }
        socket->disconnectFromServer();
        socket->deleteLater();
        if (content)
            emit CommandLineReceived(content->commandLine, content->workingDirectory);
    });
}
