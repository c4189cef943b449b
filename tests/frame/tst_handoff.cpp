#include "frame/handoff_message.h"
#include "frame/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <memory>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTimeoutMs = 10000;
// How long a start must keep running to count as one that made its own frame.
constexpr int kStaysMs = 1500;

// What sits at the socket's path before a test's own server or program starts.
enum Peer {
    NothingThere,
    PlainFile,
    DeadSocket,    // a socket file nobody listens on, as a copy that died leaves it
    RunningServer, // the program's own server, in this process
    SilentServer,  // takes the message, never answers
    WrongAnswer,   // answers a byte other than the acknowledgement
    HangsUp,       // closes each connection at once
};

// A message framed by hand: magic, big-endian length, body.
QByteArray framed(const QByteArray &body, quint32 announced)
{
    char length[4];
    qToBigEndian(announced, length);
    return QByteArrayLiteral("QLXHAND1") + QByteArray(length, 4) + body;
}

QByteArray framed(const QByteArray &body)
{
    return framed(body, quint32(body.size()));
}

QByteArray body(const QByteArray &workingDirectory, const QByteArray &commandLine)
{
    return workingDirectory + '\0' + commandLine;
}

// In a forked child: connects to the socket with the effective user `uid` and sends the
// message. Exits 0 when the server closed without answering, 1 when it answered, 2 when
// the user could not be taken, 3 when the connection failed.
[[noreturn]] void sendAsUser(uid_t uid, const char *path, const QByteArray &message)
{
    if (::seteuid(uid) != 0)
        ::_exit(2);
    ::setfsuid(0); // still reach root's private folder; the peer is the effective user
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        ::_exit(3);
    if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) < 0)
        ::_exit(0);
    char answer = 0;
    ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0);
}

} // namespace

Q_DECLARE_METATYPE(Peer)

class tst_Handoff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The message alone.
    void encodeDecode_data();
    void encodeDecode();
    void decodeRejects_data();
    void decodeRejects();

    // The server, in this process.
    void serverTakes_data();
    void serverTakes();
    void serverDrops_data();
    void serverDrops();
    void serverRefusesAnotherUser();
    void listen_data();
    void listen();
    void listenWhileAnotherServes();

    // The sender.
    void handOff_data();
    void handOff();

    // The program.
    void endsEarly_data();
    void endsEarly();
    void secondStartHandsOver();
    void secondStartWithoutFiles();
    void startWithoutRunningCopy_data();
    void startWithoutRunningCopy();

private:
    QString socketPath() const { return m_runtime + QStringLiteral("/quillix.socket"); }
    void occupy(Peer peer);
    // Sends bytes to the server in this process, `firstPiece` of them a moment before the
    // rest (all at once when 0). Unless hangUp, then waits until the server closes the
    // connection; false when it does not.
    bool exchange(const QByteArray &bytes, qsizetype firstPiece, bool hangUp, QByteArray *answer);
    // Whether a server accepts connections at the socket's path.
    bool serving() const;
    QString makeDir(const QString &name) const;
    QString makeFile(const QString &path) const;
    QProcess *start(const QStringList &arguments,
                    const QString &workingDirectory,
                    const QString &configHome);
    // Ends a program as a session end would and returns the files it recorded as opened,
    // sorted; a failure entry when it does not end normally.
    QStringList endAndListFiles(QProcess &program, const QString &configHome);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runtime;
    std::unique_ptr<QLocalServer> m_fake;
    std::unique_ptr<SingleInstance> m_server;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

void tst_Handoff::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_runtime = makeDir(QStringLiteral("runtime"));
    QVERIFY(QFile::setPermissions(m_runtime,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(makeDir(QStringLiteral("config"))));
}

void tst_Handoff::cleanup()
{
    for (const auto &program : m_programs) {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(kTimeoutMs);
        }
    }
    m_programs.clear();
    m_server.reset();
    m_fake.reset();
    m_dir.reset();
}

void tst_Handoff::occupy(Peer peer)
{
    const QByteArray path = QFile::encodeName(socketPath());
    switch (peer) {
    case NothingThere:
        break;
    case PlainFile:
        makeFile(socketPath());
        break;
    case DeadSocket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        QVERIFY(bound);
        break;
    }
    case RunningServer:
        m_server = std::make_unique<SingleInstance>();
        QVERIFY(m_server->Listen());
        break;
    case SilentServer:
    case WrongAnswer:
    case HangsUp:
        m_fake = std::make_unique<QLocalServer>();
        QVERIFY(m_fake->listen(socketPath()));
        connect(m_fake.get(), &QLocalServer::newConnection, m_fake.get(), [this, peer] {
            while (QLocalSocket *socket = m_fake->nextPendingConnection()) {
                if (peer == HangsUp)
                    socket->abort();
                else if (peer == WrongAnswer)
                    connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                        socket->readAll();
                        socket->write("N");
                    });
            }
        });
        break;
    }
}

bool tst_Handoff::exchange(const QByteArray &bytes,
                           qsizetype firstPiece,
                           bool hangUp,
                           QByteArray *answer)
{
    QLocalSocket client;
    bool closed = false;
    connect(&client, &QLocalSocket::readyRead, this, [&] { *answer += client.readAll(); });
    connect(&client, &QLocalSocket::disconnected, this, [&] { closed = true; });
    client.connectToServer(socketPath());
    if (!client.waitForConnected(kTimeoutMs))
        return false;
    if (firstPiece > 0) {
        client.write(bytes.left(firstPiece));
        client.flush();
        QTest::qWait(200);
    }
    client.write(bytes.mid(firstPiece));
    if (hangUp) {
        client.disconnectFromServer();
        QTest::qWait(500);
        return true;
    }
    return QTest::qWaitFor([&] { return closed; }, kTimeoutMs);
}

bool tst_Handoff::serving() const
{
    QLocalSocket probe;
    probe.connectToServer(socketPath());
    return probe.waitForConnected(200);
}

QString tst_Handoff::makeDir(const QString &name) const
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(path);
    return path;
}

QString tst_Handoff::makeFile(const QString &path) const
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("text\n");
    return path;
}

QProcess *tst_Handoff::start(const QStringList &arguments,
                             const QString &workingDirectory,
                             const QString &configHome)
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    program->setProcessEnvironment(environment);
    program->setWorkingDirectory(workingDirectory);
    program->start(QStringLiteral(QUILLIX_EXECUTABLE), arguments);
    program->waitForStarted(kTimeoutMs);
    m_programs.push_back(std::move(program));
    return m_programs.back().get();
}

QStringList tst_Handoff::endAndListFiles(QProcess &program, const QString &configHome)
{
    program.terminate();
    if (!program.waitForFinished(kTimeoutMs) || program.exitStatus() != QProcess::NormalExit
        || program.exitCode() != 0)
        return {QStringLiteral("did not end normally")};
    const QSettings settings(configHome + QStringLiteral("/ZR/Quillix.conf"), QSettings::IniFormat);
    QStringList paths;
    for (int n = 1; n <= 9; ++n) {
        const QString caption
                = settings.value(QStringLiteral("Software/ZR/Quillix/RecentFile%1").arg(n))
                          .toString();
        if (caption.isEmpty())
            break;
        paths << caption.mid(3); // "&<n> "
    }
    paths.sort();
    return paths;
}

// The message alone.

void tst_Handoff::encodeDecode_data()
{
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("commandLine");

    QTest::newRow("plain") << QStringLiteral("/home/ann") << QStringLiteral("a.txt b.txt");
    QTest::newRow("quoted name with spaces")
            << QStringLiteral("/home/ann") << QStringLiteral("\"/tmp/my notes.txt\" b.txt");
    QTest::newRow("non-ASCII letters") << QStringLiteral("/home/zoë/Dokumente")
                                       << QStringLiteral("Grüße.txt \"ñandú 文字.txt\"");
    QTest::newRow("empty parts") << QString() << QString();
    QTest::newRow("largest body") << QStringLiteral("/")
                                  << QString(HandoffMessage::kLargestBody - 2, QLatin1Char('a'));
}

void tst_Handoff::encodeDecode()
{
    QFETCH(QString, workingDirectory);
    QFETCH(QString, commandLine);

    const QByteArray message = HandoffMessage::Encode({workingDirectory, commandLine});
    QCOMPARE(message, framed(body(workingDirectory.toUtf8(), commandLine.toUtf8())));
    const auto content = HandoffMessage::Decode(message);
    QVERIFY(content);
    QCOMPARE(content->workingDirectory, workingDirectory);
    QCOMPARE(content->commandLine, commandLine);
}

void tst_Handoff::decodeRejects_data()
{
    QTest::addColumn<QByteArray>("message");

    const QByteArray good = framed(body("/home", "a.txt"));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    QByteArray tooLong(HandoffMessage::kLargestBody + 1, 'a');
    tooLong[1] = '\0';

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << good.left(HandoffMessage::kHeaderSize - 1);
    QTest::newRow("wrong magic") << wrongMagic;
    QTest::newRow("body above the largest") << framed(tooLong);
    QTest::newRow("fewer bytes than announced") << good.chopped(1);
    QTest::newRow("more bytes than announced") << good + 'x';
    QTest::newRow("no NUL") << framed("/home a.txt");
    QTest::newRow("second NUL") << framed(body("/home", QByteArray("a.txt\0b.txt", 11)));
    QTest::newRow("invalid UTF-8 in the directory") << framed(body("/h\xc3", "a.txt"));
    QTest::newRow("invalid UTF-8 in the command line") << framed(body("/home", "a\xff.txt"));
}

void tst_Handoff::decodeRejects()
{
    QFETCH(QByteArray, message);
    QVERIFY(!HandoffMessage::Decode(message));
}

// The server, in this process.

void tst_Handoff::serverTakes_data()
{
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("firstPiece");

    const QString home = QStringLiteral("/home/ann");
    QTest::newRow("plain") << home << QStringLiteral("a.txt") << 0;
    QTest::newRow("quoted name with spaces")
            << home << QStringLiteral("\"/tmp/my notes.txt\" b.txt") << 0;
    QTest::newRow("non-ASCII letters") << QStringLiteral("/home/zoë/Dokumente")
                                       << QStringLiteral("Grüße.txt \"ñandú 文字.txt\"") << 0;
    QTest::newRow("header in two pieces") << home << QStringLiteral("a.txt") << 5;
    QTest::newRow("body in two pieces") << home << QStringLiteral("a.txt b.txt") << 16;
    QTest::newRow("largest body") << QStringLiteral("/")
                                  << QString(HandoffMessage::kLargestBody - 2, QLatin1Char('a'))
                                  << 0;
}

void tst_Handoff::serverTakes()
{
    QFETCH(QString, workingDirectory);
    QFETCH(QString, commandLine);
    QFETCH(int, firstPiece);

    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::CommandLineReceived);
    QByteArray answer;
    QVERIFY(exchange(framed(body(workingDirectory.toUtf8(), commandLine.toUtf8())),
                     firstPiece,
                     false,
                     &answer));
    QCOMPARE(answer, QByteArray("K"));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), commandLine);
    QCOMPARE(received.at(0).at(1).toString(), workingDirectory);
}

void tst_Handoff::serverDrops_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hangUp");

    const QByteArray good = framed(body("/home", "a.txt"));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';

    QTest::newRow("wrong magic") << wrongMagic << false;
    QTest::newRow("length above the largest body")
            << framed(body("/home", "a.txt"), quint32(HandoffMessage::kLargestBody + 1)) << false;
    QTest::newRow("cut short, sender waits") << good.chopped(3) << false;
    QTest::newRow("cut short, sender hangs up") << good.chopped(3) << true;
    QTest::newRow("bytes beyond the length") << good + "extra" << false;
    QTest::newRow("body without NUL") << framed("/home a.txt") << false;
    QTest::newRow("invalid UTF-8") << framed(body("/home", "a\xff.txt")) << false;
}

void tst_Handoff::serverDrops()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hangUp);

    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::CommandLineReceived);
    QByteArray answer;
    QVERIFY2(exchange(bytes, 0, hangUp, &answer), "the server kept the connection open");
    QCOMPARE(answer, QByteArray());
    QCOMPARE(received.count(), 0);

    // It still serves the next sender.
    QVERIFY(exchange(framed(body("/home", "b.txt")), 0, false, &answer));
    QCOMPARE(answer, QByteArray("K"));
    QCOMPARE(received.count(), 1);
}

void tst_Handoff::serverRefusesAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("Connecting as another user needs root.");
    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::CommandLineReceived);
    const QByteArray path = QFile::encodeName(socketPath());
    const QByteArray message = framed(body("/home", "a.txt"));

    const pid_t child = ::fork();
    if (child == 0)
        sendAsUser(65534, path.constData(), message);
    QVERIFY(child > 0);
    int status = -1;
    const auto ended = [&] { return status >= 0 || ::waitpid(child, &status, WNOHANG) == child; };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), kTimeoutMs);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("Cannot take another user here.");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(received.count(), 0);
}

void tst_Handoff::listen_data()
{
    QTest::addColumn<Peer>("leftover");

    QTest::newRow("nothing there") << NothingThere;
    QTest::newRow("plain file") << PlainFile;
    QTest::newRow("socket nobody listens on") << DeadSocket;
}

void tst_Handoff::listen()
{
    QFETCH(Peer, leftover);

    occupy(leftover);
    if (QTest::currentTestFailed())
        return;
    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::CommandLineReceived);
    QByteArray answer;
    QVERIFY(exchange(framed(body("/home", "a.txt")), 0, false, &answer));
    QCOMPARE(answer, QByteArray("K"));
    QCOMPARE(received.count(), 1);
}

void tst_Handoff::listenWhileAnotherServes()
{
    SingleInstance first;
    QVERIFY(first.Listen());
    QSignalSpy firstReceived(&first, &SingleInstance::CommandLineReceived);
    SingleInstance second;
    QSignalSpy secondReceived(&second, &SingleInstance::CommandLineReceived);
    QVERIFY(!second.Listen());

    QByteArray answer;
    QVERIFY(exchange(framed(body("/home", "a.txt")), 0, false, &answer));
    QCOMPARE(answer, QByteArray("K"));
    QCOMPARE(firstReceived.count(), 1);
    QCOMPARE(secondReceived.count(), 0);
}

// The sender.

void tst_Handoff::handOff_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<bool>("taken");

    QTest::newRow("running copy") << RunningServer << true;
    QTest::newRow("nothing there") << NothingThere << false;
    QTest::newRow("plain file") << PlainFile << false;
    QTest::newRow("socket nobody listens on") << DeadSocket << false;
    QTest::newRow("server that never answers") << SilentServer << false;
    QTest::newRow("server with a wrong answer") << WrongAnswer << false;
    QTest::newRow("server that hangs up") << HangsUp << false;
}

void tst_Handoff::handOff()
{
    QFETCH(Peer, peer);
    QFETCH(bool, taken);

    occupy(peer);
    if (QTest::currentTestFailed())
        return;
    std::unique_ptr<QSignalSpy> received;
    if (m_server)
        received = std::make_unique<QSignalSpy>(m_server.get(),
                                                &SingleInstance::CommandLineReceived);
    const QString commandLine = QStringLiteral("\"/tmp/my notes.txt\" Grüße.txt");
    const QString workingDirectory = QStringLiteral("/home/zoë");

    // The server answers from this thread's event loop; the sender blocks.
    std::atomic<bool> done = false;
    bool result = false;
    std::jthread sender([&] {
        result = SingleInstance::HandOff(commandLine, workingDirectory);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
    QCOMPARE(result, taken);
    if (received) {
        QCOMPARE(received->count(), 1);
        QCOMPARE(received->at(0).at(0).toString(), commandLine);
        QCOMPARE(received->at(0).at(1).toString(), workingDirectory);
    }
}

// The program.

void tst_Handoff::endsEarly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    QTest::newRow("version") << QStringList{"--version"} << 0 << "Quillix version 2.10"
                             << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: quillix"
                          << "";
    QTest::newRow("unknown option") << QStringList{"--nonsense"} << 2 << ""
                                    << "--nonsense";
}

void tst_Handoff::endsEarly()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);

    // No window system at all: these must not need one.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), makeDir(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUILLIX_EXECUTABLE), arguments);
    QVERIFY(program.waitForFinished(kTimeoutMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.contains(error), qPrintable(err));
}

void tst_Handoff::secondStartHandsOver()
{
    // Each start has its own place; a name relative to the second start's folder must not
    // be taken from the first's, where a decoy of the same name waits.
    const QString firstDir = makeDir(QStringLiteral("first"));
    const QString secondDir = makeDir(QStringLiteral("second"));
    const QString otherDir = makeDir(QStringLiteral("other"));
    const QString relative = QStringLiteral("rel.txt");
    const QString spaced = QStringLiteral("größe notes.txt");
    const QString absolute = makeFile(otherDir + QStringLiteral("/c.txt"));
    for (const QString &name : {relative, spaced}) {
        makeFile(firstDir + QLatin1Char('/') + name);
        makeFile(secondDir + QLatin1Char('/') + name);
    }
    const QString firstConfig = makeDir(QStringLiteral("first-config"));
    const QString secondConfig = makeDir(QStringLiteral("second-config"));

    QProcess *first = start({}, firstDir, firstConfig);
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
    QProcess *second = start({absolute, relative, spaced}, secondDir, secondConfig);
    QVERIFY(second->waitForFinished(kTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput(), QByteArray());
    QVERIFY2(!QFile::exists(secondConfig + QStringLiteral("/ZR/Quillix.conf")),
             "the start that handed over wrote settings");
    QCOMPARE(first->state(), QProcess::Running);

    QStringList expected{absolute,
                         secondDir + QLatin1Char('/') + relative,
                         secondDir + QLatin1Char('/') + spaced};
    expected.sort();
    QCOMPARE(endAndListFiles(*first, firstConfig), expected);
}

void tst_Handoff::secondStartWithoutFiles()
{
    const QString dir = makeDir(QStringLiteral("work"));
    const QString firstConfig = makeDir(QStringLiteral("first-config"));
    const QString secondConfig = makeDir(QStringLiteral("second-config"));
    QProcess *first = start({}, dir, firstConfig);
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);

    QProcess *second = start({}, dir, secondConfig);
    QTest::qWait(kStaysMs);
    QCOMPARE(second->state(), QProcess::Running);

    // The first copy still owns the socket: a file handed over now opens there.
    const QString file = makeFile(dir + QStringLiteral("/late.txt"));
    QVERIFY(SingleInstance::HandOff(QStringLiteral("late.txt"), dir));
    QCOMPARE(endAndListFiles(*first, firstConfig), QStringList{file});
    QCOMPARE(endAndListFiles(*second, secondConfig), QStringList());
}

void tst_Handoff::startWithoutRunningCopy_data()
{
    QTest::addColumn<Peer>("leftover");

    QTest::newRow("nothing there") << NothingThere;
    QTest::newRow("plain file") << PlainFile;
    QTest::newRow("socket nobody listens on") << DeadSocket;
}

void tst_Handoff::startWithoutRunningCopy()
{
    QFETCH(Peer, leftover);

    occupy(leftover);
    if (QTest::currentTestFailed())
        return;
    const QString dir = makeDir(QStringLiteral("work"));
    const QString config = makeDir(QStringLiteral("program-config"));
    const QString file = makeFile(dir + QStringLiteral("/c.txt"));
    QProcess *program = start({file}, dir, config);
    QTest::qWait(kStaysMs);
    QVERIFY2(
            program->state() == QProcess::Running,
            qPrintable(QStringLiteral("ended with %1 (%2): %3")
                               .arg(program->exitCode())
                               .arg(program->exitStatus() == QProcess::CrashExit ? "crash" : "exit")
                               .arg(QString::fromLocal8Bit(program->readAllStandardError()))));
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);

    // It serves in place of the dead copy.
    const QString late = makeFile(dir + QStringLiteral("/late.txt"));
    QVERIFY(SingleInstance::HandOff(late, dir));
    QStringList expected{file, late};
    expected.sort();
    QCOMPARE(endAndListFiles(*program, config), expected);
}

QTEST_GUILESS_MAIN(tst_Handoff)

#include "tst_handoff.moc"
