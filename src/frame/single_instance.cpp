#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
// How long a sender may take to send its whole message.
constexpr int kReadTimeoutMs = 3000;
// How often a waiting hand-off asks again whether the program may take it.
constexpr int kRetryMs = 100;
// How often the sender of a waiting hand-off is told that it still waits; well within
// the silence after which the sender gives up.
constexpr int kStillWaitingMs = 2000;
static_assert(kStillWaitingMs * 3 <= SingleInstance::kSilenceMs);
// The answers: the files are taken (the last byte the sender gets), they still wait, or
// the message was refused as one the running copy cannot read. Any other byte counts as
// not taken.
const char kAcknowledge = 'K';
const char kStillWaiting = 'W';
const char kRefused = 'R';

// The final answer among those received so far (the first that is not "still waiting"),
// or nullopt when there is none yet.
std::optional<char> verdict(const QByteArray &answers)
{
    for (const char answer : answers) {
        if (answer != kStillWaiting)
            return answer;
    }
    return std::nullopt;
}

// Why a sender that reached a running copy opens its files itself, on standard error.
bool notTaken(char answer)
{
    std::fputs(answer == kRefused
                       ? "Quillix: the running Quillix could not read the hand-off (it may be "
                         "another version of Quillix); the files open in a frame of their own.\n"
                       : "Quillix: the running Quillix did not take the files; they open in a "
                         "frame of their own.\n",
               stderr);
    return false;
}

// Ends a sender's wait for its answer; true when the files were taken after all. Shutting
// the reading side first makes every later answer fail to reach this end (see tell()),
// so the running copy no longer takes the files; an answer that got here before counts.
bool giveUp(QLocalSocket &socket)
{
    QByteArray answers = socket.readAll();
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0) {
        ::shutdown(int(descriptor), SHUT_RD);
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::recv(int(descriptor), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            answers.append(buffer, count);
    }
    const char answer = verdict(answers).value_or('\0');
    return answer == kAcknowledge || notTaken(answer);
}

// Sends one answer byte straight to the sender, past the socket's buffer; false when the
// sender is gone: it hung up, or gave up waiting and shut its reading side. The system
// decides this in one step, so a sender that gave up and a running copy that takes its
// files never both open them.
bool tell(QLocalSocket *socket, char answer)
{
    return socket && socket->state() == QLocalSocket::ConnectedState
           && ::send(int(socket->socketDescriptor()), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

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
    , m_stillWaiting(new QTimer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &SingleInstance::handleWaiting);
    m_stillWaiting->setInterval(kStillWaitingMs);
    connect(m_stillWaiting, &QTimer::timeout, this, &SingleInstance::tellWaiting);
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

bool SingleInstance::HandOff(const QList<CommandLine::File> &files, const QString &workingDirectory)
{
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    const QByteArray message = HandoffMessage::Encode({workingDirectory, files});
    if (!HandoffMessage::MessageSize(message)) {
        std::fputs("Quillix: the file names are too many to hand to the running Quillix; they "
                   "open in a frame of their own.\n",
                   stderr);
        return false;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kSilenceMs))
            return giveUp(socket);
    }
    bool toldWaiting = false;
    for (;;) {
        if (socket.bytesAvailable() > 0) {
            if (const auto answer = verdict(socket.readAll()))
                return *answer == kAcknowledge || notTaken(*answer);
            if (!toldWaiting) {
                std::fputs("Quillix: the running Quillix is busy (a message is open or a long "
                           "command runs); the files open there when it is done.\n",
                           stderr);
                toldWaiting = true;
            }
        }
        if (!socket.waitForReadyRead(kSilenceMs))
            return giveUp(socket);
    }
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
    m_stillWaiting->stop();
    // The hand-offs that wait are closed unanswered: their senders open the files.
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
    // A sender that goes away is forgotten; a hand-off of it that still waits is skipped.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, deadline] {
        received->append(socket->readAll());
        if (received->size() < HandoffMessage::kHeaderSize)
            return;
        const auto size = HandoffMessage::MessageSize(*received);
        if (size && received->size() < *size)
            return;
        const auto content = size ? HandoffMessage::Decode(*received) : std::nullopt;
        // The message is whole; whatever the sender writes after it means nothing.
        deadline->stop();
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        // A message this copy cannot read is refused, and its sender told so: it opens the
        // files itself.
        if (!content) {
            std::fprintf(stderr,
                         "Quillix: refused a hand-off message: %s.\n",
                         size ? "its content is not well-formed"
                              : "it is not a Quillix hand-off, or announces too many bytes");
            tell(socket, kRefused);
        }
        // A frame that is gone takes nothing.
        if (!content || m_stopped) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        // The sender stays connected until its files are taken.
        m_waiting.enqueue({*content, socket});
        const QPointer<SingleInstance> alive(this);
        handleWaiting();
        if (!alive)
            return;
        const bool waits = std::any_of(m_waiting.cbegin(),
                                       m_waiting.cend(),
                                       [socket](const Waiting &w) { return w.sender == socket; });
        if (waits) {
            tell(socket, kStillWaiting);
            m_stillWaiting->start();
        }
    });
}

void SingleInstance::handleWaiting()
{
    // Called again while a hand-off is handled (from the event loop of its message), it
    // leaves the next one to the end of that handling.
    if (m_handling)
        return;
    const QPointer<SingleInstance> alive(this);
    while (!m_waiting.isEmpty()) {
        if (m_ready && !m_ready()) {
            m_retry->start();
            return;
        }
        const Waiting next = m_waiting.dequeue();
        // The answer goes out as the files are taken. A sender that gave up waiting opens
        // them itself, so they are not taken here.
        const bool taken = tell(next.sender, kAcknowledge);
        if (next.sender) {
            next.sender->disconnectFromServer();
            next.sender->deleteLater();
        }
        if (!taken)
            continue;
        m_handling = true;
        emit FilesReceived(next.content.files, next.content.workingDirectory);
        if (!alive)
            return;
        m_handling = false;
        // The next one is taken from the event loop, once the connections of those taken
        // are deleted, which happens only there. Taken here, hand-offs that each arrive
        // while the message of the one before shows would keep this call going for as
        // long as they come, each holding its connection until the last.
        if (!m_waiting.isEmpty()) {
            QMetaObject::invokeMethod(this, &SingleInstance::handleWaiting, Qt::QueuedConnection);
            return;
        }
    }
    m_stillWaiting->stop();
}

void SingleInstance::tellWaiting()
{
    if (m_waiting.isEmpty())
        m_stillWaiting->stop();
    for (const Waiting &waiting : std::as_const(m_waiting))
        tell(waiting.sender, kStillWaiting);
}
