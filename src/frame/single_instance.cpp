#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
// Once the message is out, the running copy may be busy for a while (loading a big
// file); the sender waits for its answer rather than open the files a second time.
constexpr int kAnswerTimeoutMs = 8000;
constexpr int kReadTimeoutMs = 3000;
// How often a waiting hand-off asks again whether the program may take it.
constexpr int kRetryMs = 100;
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

// What keeps the directory from holding the socket; empty when it is a directory of this
// user that nobody else may enter (mode 0700).
QString privateDirectoryProblem(const QString &directory)
{
    if (directory.isEmpty())
        return QStringLiteral("there is no runtime directory (XDG_RUNTIME_DIR is not set, and no "
                              "private one could be made)");
    if (QDir::isRelativePath(directory))
        return directory + QStringLiteral(" is not an absolute path");
    struct stat info
    {};
    if (::stat(QFile::encodeName(directory).constData(), &info) != 0)
        return directory + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return directory + QStringLiteral(" is not a directory");
    if (info.st_uid != ::geteuid())
        return directory + QStringLiteral(" belongs to another user");
    if ((info.st_mode & 0777) != 0700)
        return directory
               + QStringLiteral(" may be entered by others (mode %1, not 0700)")
                         .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_retry(new QTimer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &SingleInstance::handleWaiting);
}

QString SingleInstance::ServerName(QString *problem)
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString why = privateDirectoryProblem(directory);
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return {};
    }
    return directory + QStringLiteral("/quillix.socket");
}

bool SingleInstance::HandOff(const QString &commandLine, const QString &workingDirectory)
{
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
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
    const QString name = ServerName();
    if (name.isEmpty() || m_stopped)
        return false;
    // Ask first: listening puts a new socket in place of whatever is at the path, a
    // running copy's socket included.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectTimeoutMs))
        return false;
    QLocalServer::removeServer(name); // one left behind by a copy that died
    return m_server->listen(name);
}

void SingleInstance::StopListening()
{
    m_stopped = true;
    m_server->close();
    m_retry->stop();
    m_waiting.clear();
    const auto connections = findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly);
    for (QLocalSocket *socket : connections) {
        socket->abort();
        socket->deleteLater();
    }
}

void SingleInstance::accept(QLocalSocket *socket)
{
    socket->setParent(this);
    if (m_stopped || !peerIsThisUser(socket)) {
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
    // The bytes read so far live as long as the connection of the slot that reads them,
    // which ends with the socket or with this object, whichever goes first.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        received->append(socket->readAll());
        if (received->size() < HandoffMessage::kHeaderSize)
            return;
        const auto size = HandoffMessage::MessageSize(*received);
        if (size && received->size() < *size)
            return;
        auto content = size ? HandoffMessage::Decode(*received) : std::nullopt;
        // A sender that gave up waiting opens the files itself; a frame that is gone
        // takes nothing.
        if (socket->state() != QLocalSocket::ConnectedState || m_stopped)
            content.reset();
        if (content) {
            socket->write(&kAcknowledge, 1);
            socket->flush();
        }
        socket->disconnectFromServer();
        socket->deleteLater();
        if (content) {
            m_waiting.enqueue(*content);
            handleWaiting();
        }
    });
}

void SingleInstance::handleWaiting()
{
    // Called again while a hand-off is handled (from the event loop of its message), it
    // leaves the next one to the loop below, which runs when that handling is over.
    if (m_handling)
        return;
    const QPointer<SingleInstance> alive(this);
    while (!m_waiting.isEmpty()) {
        if (m_ready && !m_ready()) {
            m_retry->start();
            return;
        }
        const HandoffMessage::Content content = m_waiting.dequeue();
        m_handling = true;
        emit CommandLineReceived(content.commandLine, content.workingDirectory);
        if (!alive)
            return;
        m_handling = false;
    }
}
