/*
 * Tests how a second start of the program hands its files to a copy that already runs, over a
 * local socket, instead of opening a frame of its own. The tests build in layers: the message
 * alone in both the joined form and the list form, the server and the sender inside this process
 * against real and fake peers, the command-line split, hand-offs into a frame that is blocked, and
 * whole programs run through QProcess. Each test gets a fresh temporary folder from init, which
 * also points XDG_RUNTIME_DIR and XDG_CONFIG_HOME into it, so the socket and the settings stay
 * apart from other tests. Programs run offscreen, and what they opened is read back from the
 * recent-file entries they write when they end.
 */
#include "documents/busy.h"
#include "documents/frmchild.h"
#include "frame/command_line.h"
#include "frame/frmparent.h"
#include "frame/handoff_message.h"
#include "frame/single_instance.h"
#include "frame/startup.h"
#include "platform/text_editor.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The limit on every wait for a connection, a program's end or a condition. A test that reaches it
// fails instead of hanging.
constexpr int kTimeoutMs = 10000;
// How long a start must keep running to count as one that made its own frame.
constexpr int kStaysMs = 1500;

// What sits at the socket's path before a test's own server or program starts.
enum Peer {
    // occupy does nothing for this one, so the socket's path does not exist when the server or
    // program starts.
    NothingThere,
    // An ordinary file at the socket's path, written by makeFile. listen and
    // startWithoutRunningCopy expect a start to take the path even so.
    PlainFile,
    DeadSocket,    // a socket file nobody listens on, as a copy that died leaves it
    // Kept in m_server, so handOff can watch FilesReceived and check what the sender sent.
    RunningServer, // the program's own server, in this process
    // occupy gives this peer no handler, so each connection is accepted and then left alone until
    // the sender gives up.
    SilentServer,  // takes the message, never answers
    WrongAnswer,   // answers a byte other than the acknowledgement
    HangsUp,       // closes each connection at once
    Refuses,       // answers that it cannot read the message
    OlderCopy,     // knows only the joined form: closes a message of the list form
                   // without an answer
};

// What a hand-off waits for in the running frame.
enum Obstacle { InBusyMode, Dialog, PopupMenu };

// How its wait ends.
enum WaitEnd {
    // handOffWaits removes the obstacle in a switch after its wait, unless the frame has already
    // closed.
    Released,    // the obstacle goes: the files open, and the sender learns so
    FrameCloses, // the frame closes first: the sender learns that nothing was taken
    SenderGoes,  // the sender hangs up first: nothing opens
};

// A message framed by hand: magic, big-endian length, body. framed() gives the joined
// form that older copies send, listed() the list form.
QByteArray framed(const QByteArray &body,
                  quint32 announced,
                  const QByteArray &magic = QByteArrayLiteral("QLXHAND1"))
{
    // The length takes exactly four bytes, highest byte first. For example, 11 becomes 00 00 00
    // 0B. The announced length is a separate argument from the body, so rows can announce a length
    // the body does not have.
    char length[4];
    qToBigEndian(announced, length);
    // The two-argument QByteArray constructor copies all four bytes, including the zero bytes that
    // any small length has at the front. A constructor that stopped at the first NUL would lose
    // them.
    return magic + QByteArray(length, 4) + body;
}

// The honest joined form: the announced length is the real size of the body.
QByteArray framed(const QByteArray &body)
{
    return framed(body, quint32(body.size()));
}

// The same framing with the list form's magic. The announced length is always the real size.
QByteArray listed(const QByteArray &body)
{
    return framed(body, quint32(body.size()), QByteArrayLiteral("QLXHAND2"));
}

// The body of the joined form: the working directory, a NUL, the command line.
QByteArray body(const QByteArray &workingDirectory, const QByteArray &commandLine)
{
    // Appending a char keeps the NUL inside the byte array. For example, body("/home", "a.txt") is
    // "/home", a NUL and "a.txt": 11 bytes, the length that the unknown-form row announces.
    return workingDirectory + '\0' + commandLine;
}

// The body of the list form: the working directory, then a line and a name for each file,
// a NUL between any two fields.
QByteArray listBody(const QByteArray &workingDirectory, const QList<QByteArray> &linesAndNames)
{
    // There is no NUL after the last field. With no fields the body is the working directory
    // alone, as the row without files sends it. For example, {"0", "a.txt"} after "/home" gives
    // "/home", NUL, "0", NUL, "a.txt".
    QByteArray out = workingDirectory;
    for (const QByteArray &field : linesAndNames)
        out += '\0' + field;
    return out;
}

// Files as rows write them: "name@line", or only the name when it has no line.
QList<CommandLine::File> filesOf(const QStringList &written)
{
    QList<CommandLine::File> files;
    for (const QString &text : written) {
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
        files.append(at < 0 ? CommandLine::File{text, 0}
                            : CommandLine::File{text.left(at), text.mid(at + 1).toInt()});
    }
    return files;
}

QStringList written(const QList<CommandLine::File> &files)
{
    QStringList out;
    for (const CommandLine::File &file : files)
        out << file.name + (file.line ? QStringLiteral("@%1").arg(file.line) : QString());
    return out;
}

// In a forked child: connects to the socket with the effective user `uid` and sends the
// message. Exits 0 when the server closed without answering, 1 when it answered, 2 when
// the user could not be taken, 3 when the connection failed.
[[noreturn]] void sendAsUser(uid_t uid, const char *path, const QByteArray &message)
{
    // With the effective user changed, connect presents that user to the server. If the change
    // fails, the exit code 2 lets the parent skip the test.
    if (::seteuid(uid) != 0)
        ::_exit(2);
    ::setfsuid(0); // still reach root's private folder; the peer is the effective user
    // A failed socket call and a failed connect both end with exit code 3, which the parent does
    // not accept.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path was zeroed by the value-initialisation above, and the copy stops one byte short, so
    // the path stays terminated even if it is too long.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        ::_exit(3);
    // MSG_NOSIGNAL keeps a server that has already closed from killing the child with SIGPIPE. A
    // failed send counts the same as a server that closed without answering.
    if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) < 0)
        ::_exit(0);
    // Reading one byte tells an answer (exit 1) from a connection closed without one (exit 0).
    // serverRefusesAnotherUser requires 0.
    char answer = 0;
    ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0);
}

// The file names of a command line as the rule states them step by step, cutting each
// name off the rest: the form the fast split is held against.
QStringList splitStepByStep(const QString &commandLine)
{
    // The rules: a name that starts with a double quote runs to the next double quote, and the
    // character right after that quote is skipped, whatever it is. Any other name runs to the next
    // space, and empty names are dropped. For example, the text "a b" c in quotes gives "a b" and
    // then c, and "a"b c gives a and c. A quote with no closing quote takes the rest of the text.
    // Only the space separates names, so a tab stays inside a name.
    QStringList names;
    QString rest = commandLine;
    while (!rest.isEmpty()) {
        QString name;
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            name = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
            rest = close < 0 ? QString() : rest.mid(close + 2);
        } else {
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            name = space < 0 ? rest : rest.left(space);
            rest = space < 0 ? QString() : rest.mid(space + 1);
        }
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Message boxes that, like real ones, run an event loop while they show, and note how
// deeply they nest.
class LoopingPrompts : public Prompts
{
public:
    // Records each prompt, then runs a nested event loop for 300 ms, as a modal box does.
    // Hand-offs that arrive meanwhile are handled inside that loop, and depth counts how many such
    // loops are open at once.
    int MsgBox(const QString &prompt, int, const QString &) override
    {
        messages << prompt;
        deepest = std::max(deepest, ++depth);
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return OK;
    }
    // No test here asks for input. An empty answer and a silent beep are enough.
    QString InputBox(const QString &, const QString &, const QString &) override { return {}; }
    void Beep() override {}

    // Each prompt text in the order shown; handOffsOneAfterAnother compares their first lines.
    QStringList messages;
    int depth = 0;
    // The largest depth ever reached. It is 1 when no message was shown inside another one.
    int deepest = 0;
};

// Octal escapes of bytes, for a shell's printf to make a name that is no text.
QString printfEscapes(const QByteArray &bytes)
{
    // Each byte becomes a backslash and three octal digits. The uchar cast keeps bytes above 0x7f
    // from turning negative, so 0xff gives \377.
    QString out;
    for (const char byte : bytes)
        out += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    return out;
}

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry these enums through the data tables.
Q_DECLARE_METATYPE(Peer)
Q_DECLARE_METATYPE(Obstacle)
Q_DECLARE_METATYPE(WaitEnd)

class tst_Handoff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The message alone.
    void encodeDecode_data();
    void encodeDecode();
    void decodeJoinedForm_data();
    void decodeJoinedForm();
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

    // The command line.
    void splitMatchesTheStepByStepForm();
    void splitLargeCommandLine_data();
    void splitLargeCommandLine();

    // Hand-offs in the running frame, in this process.
    void handOffsOneAfterAnother();
    void handOffWaits_data();
    void handOffWaits();
    void handOffBringsTheFrameBack_data();
    void handOffBringsTheFrameBack();
    void handOffsBehindMessagesHoldNothing_data();
    void handOffsBehindMessagesHoldNothing();

    // The program.
    void endsEarly_data();
    void endsEarly();
    void secondStartHandsOver();
    void namesHandedOverAsGiven_data();
    void namesHandedOverAsGiven();
    void linesThroughTheHandOff_data();
    void linesThroughTheHandOff();
    void secondStartWithoutFiles();
    void runningCopyThatCannotRead_data();
    void runningCopyThatCannotRead();
    void startWithoutRunningCopy_data();
    void startWithoutRunningCopy();
    void hugeHandOffKeepsAnswering();
    void terminationDuringMessage_data();
    void terminationDuringMessage();
    void waitingHandOffWhenTheFrameCloses();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void captionsAreCleanAbsolutePaths_data();
    void captionsAreCleanAbsolutePaths();
    void relativeNamesWithoutWorkingDirectory_data();
    void relativeNamesWithoutWorkingDirectory();
    void noPrivateRuntimeDirectory_data();
    void noPrivateRuntimeDirectory();

private:
    // The path every test uses as the socket's, inside the runtime folder that init sets as
    // XDG_RUNTIME_DIR.
    QString socketPath() const { return m_runtime + QStringLiteral("/quillix.socket"); }
    // Any QVERIFY inside returns only from occupy, so each caller checks QTest::currentTestFailed
    // before going on.
    void occupy(Peer peer);
    // Sends bytes to the server in this process, `firstPiece` of them a moment before the
    // rest (all at once when 0). Unless hangUp, then waits until the server closes the
    // connection; false when it does not.
    bool exchange(const QByteArray &bytes, qsizetype firstPiece, bool hangUp, QByteArray *answer);
    // Whether a server accepts connections at the socket's path.
    bool serving() const;
    // The result of mkpath is not checked. The path is returned either way.
    QString makeDir(const QString &name) const;
    // Writes a short text so the file exists and has content. The path is returned even when open
    // failed.
    QString makeFile(const QString &path) const;
    // Starts the program; with a shell script, the shell runs it with the program as $0
    // and the arguments as $1 ...
    QProcess *start(const QStringList &arguments,
                    const QString &workingDirectory,
                    const QString &configHome,
                    const std::function<void(QProcessEnvironment &)> &adjust = {},
                    const QString &shellScript = {});
    // A frame started as the program starts it, with the given prompts (null: its own
    // message boxes); false when its start-up failed.
    bool startFrame(std::unique_ptr<Prompts> prompts);
    // The caption of each document in table order. The table counts from 1 to Count.
    QStringList captions() const;
    // Ends a program as a session end would and returns the files it recorded as opened,
    // sorted; a failure entry when it does not end normally.
    QStringList endAndListFiles(QProcess &program, const QString &configHome);
    // The files that a program which has ended recorded as opened, sorted.
    static QStringList recordedFiles(const QString &configHome);

    // Holds every folder and file of a test. It is reset last in cleanup, after everything that
    // may still use its paths.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The private runtime folder that init creates. start also hands it to each program as
    // XDG_RUNTIME_DIR.
    QString m_runtime;
    // The fake peer that occupy sets up for the server kinds that only act.
    std::unique_ptr<QLocalServer> m_fake;
    // The real server that occupy starts for RunningServer. handOff spies on it when it exists.
    std::unique_ptr<SingleInstance> m_server;
    // Owns every started program, so cleanup can kill the ones that still run, even after a test
    // failed halfway.
    std::vector<std::unique_ptr<QProcess>> m_programs;
    // The frame from startFrame that runs in this process and serves hand-offs from its event
    // loop.
    std::unique_ptr<frmParent> m_frame;
    QList<QByteArray> m_nameless; // files whose names QTemporaryDir cannot remove
};

// The settings and socket of one test never meet another's, because each test gets its own folder
// here.
void tst_Handoff::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_runtime = makeDir(QStringLiteral("runtime"));
    // Only the owner may enter the runtime folder. noPrivateRuntimeDirectory shows that the
    // program reports "no private directory" when the folder is open to others.
    QVERIFY(QFile::setPermissions(m_runtime,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // qputenv changes this process, so its own SingleInstance servers and senders and its frames
    // see these folders. start passes the same folders to programs explicitly.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(makeDir(QStringLiteral("config"))));
}

// The order matters: programs are killed first, and the frame goes before the server and the
// folder. The nameless files are unlinked while their folder still exists.
void tst_Handoff::cleanup()
{
    for (const auto &program : m_programs) {
        if (program->state() != QProcess::NotRunning) {
            // kill rather than terminate: a test that ends here has already failed or left a
            // program running, and it must not wait for a clean shutdown.
            program->kill();
            program->waitForFinished(kTimeoutMs);
        }
    }
    m_programs.clear();
    m_frame.reset();
    // These names are raw bytes, so ::unlink removes them by those bytes before m_dir tries to
    // remove the folder.
    for (const QByteArray &path : std::as_const(m_nameless))
        ::unlink(path.constData());
    m_nameless.clear();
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
    // bind creates the socket file. Closing the socket without listen leaves the file behind with
    // nobody accepting on it.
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
    // The program's own server takes the path here, so a later Listen or HandOff meets a real
    // running copy.
    case RunningServer:
        m_server = std::make_unique<SingleInstance>();
        QVERIFY(m_server->Listen());
        break;
    case SilentServer:
    case WrongAnswer:
    case HangsUp:
    case Refuses:
    case OlderCopy:
        m_fake = std::make_unique<QLocalServer>();
        QVERIFY(m_fake->listen(socketPath()));
        // peer is captured by value because the lambda outlives occupy. SilentServer takes none of
        // the branches, so its connections stay open without an answer.
        connect(m_fake.get(), &QLocalServer::newConnection, m_fake.get(), [this, peer] {
            while (QLocalSocket *socket = m_fake->nextPendingConnection()) {
                if (peer == HangsUp)
                    socket->abort();
                else if (peer == WrongAnswer || peer == Refuses)
                    connect(socket, &QLocalSocket::readyRead, socket, [socket, peer] {
                        // The whole message is read first, so the answer comes only after the
                        // sender has written everything.
                        socket->readAll();
                        socket->write(peer == Refuses ? "R" : "N");
                    });
                else if (peer == OlderCopy)
                    connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                        // Waits until a whole header has arrived, then drops only a message that
                        // does not start with the joined form's magic. A joined message is kept,
                        // but it gets no answer.
                        if (socket->bytesAvailable() >= HandoffMessage::kHeaderSize
                            && !socket->peek(8).startsWith("QLXHAND1"))
                            socket->abort();
                    });
            }
        });
        break;
    }
}

// answer collects every byte the server sends. closed tells whether the server ended the
// connection.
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
    // The first piece is flushed and followed by a 200 ms pause, so the server reads a partial
    // message before the rest arrives. The rows use 5 to cut inside the magic and 16 to cut after
    // it.
    if (firstPiece > 0) {
        client.write(bytes.left(firstPiece));
        client.flush();
        QTest::qWait(200);
    }
    client.write(bytes.mid(firstPiece));
    // The sender closes at once and gives the server 500 ms to react. The result is true whatever
    // the server did.
    if (hangUp) {
        client.disconnectFromServer();
        QTest::qWait(500);
        return true;
    }
    // qWaitFor keeps processing events, so the readyRead and disconnected lambdas run. The result
    // is false when the server keeps the connection open past the limit.
    return QTest::qWaitFor([&] { return closed; }, kTimeoutMs);
}

bool tst_Handoff::serving() const
{
    // A short connect attempt. It succeeds only if something listens at the path and accepts.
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
                             const QString &configHome,
                             const std::function<void(QProcessEnvironment &)> &adjust,
                             const QString &shellScript)
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets a program open its frame without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // The program runs in the C.UTF-8 locale, whatever the machine's own locale is.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // adjust runs last, so it can remove or replace anything set above, as withoutRuntime does
    // with XDG_RUNTIME_DIR.
    if (adjust)
        adjust(environment);
    program->setProcessEnvironment(environment);
    program->setWorkingDirectory(workingDirectory);
    // With sh -c, the word after the script becomes $0 and the arguments become $1 and onward, so
    // a script can exec "$0" with arguments it changed.
    if (shellScript.isEmpty())
        program->start(QStringLiteral(QUILLIX_EXECUTABLE), arguments);
    else
        program->start(
                QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), shellScript, QStringLiteral(QUILLIX_EXECUTABLE)}
                        + arguments);
    // The result of waitForStarted is not checked. The process is kept either way, so cleanup
    // still sees it.
    program->waitForStarted(kTimeoutMs);
    m_programs.push_back(std::move(program));
    return m_programs.back().get();
}

bool tst_Handoff::startFrame(std::unique_ptr<Prompts> prompts)
{
    // Settings are read from this test's own place; QSettings reads the environment once
    // per process.
    QSettings::setPath(
            QSettings::NativeFormat, QSettings::UserScope, makeDir(QStringLiteral("config")));
    m_frame = std::make_unique<frmParent>();
    if (prompts)
        m_frame->setPrompts(std::move(prompts));
    // Loads with no files and an empty string, so the frame starts with its default document and a
    // server of its own, as the hand-off tests need.
    return Startup::Load(*m_frame, {}, QString());
}

QStringList tst_Handoff::captions() const
{
    QStringList out;
    const DocTable &Docs = m_frame->module().Docs;
    // Docs counts from 1 to Count.
    for (int i = 1; i <= Docs.Count(); ++i)
        out << Docs[i].Frm->Caption();
    return out;
}

QStringList tst_Handoff::endAndListFiles(QProcess &program, const QString &configHome)
{
    // terminate asks the program to end as a session end would. Anything other than a normal exit
    // with code 0 becomes one failure entry, which no expected list matches.
    program.terminate();
    if (!program.waitForFinished(kTimeoutMs) || program.exitStatus() != QProcess::NormalExit
        || program.exitCode() != 0)
        return {QStringLiteral("did not end normally")};
    return recordedFiles(configHome);
}

QStringList tst_Handoff::recordedFiles(const QString &configHome)
{
    // The settings file the program writes under its config home. It is read in INI format, so it
    // needs no running application settings.
    const QSettings settings(configHome + QStringLiteral("/ZR/Quillix.conf"), QSettings::IniFormat);
    QStringList paths;
    // Up to nine recent-file entries are read, and reading stops at the first empty one.
    for (int n = 1; n <= 9; ++n) {
        const QString caption
                = settings.value(QStringLiteral("Software/ZR/Quillix/RecentFile%1").arg(n))
                          .toString();
        if (caption.isEmpty())
            break;
        // For example, "&1 /tmp/a.txt" gives "/tmp/a.txt".
        paths << caption.mid(3); // "&<n> "
    }
    // Sorted, so the order in which the files opened does not affect the comparison.
    paths.sort();
    return paths;
}

// The message alone.

void tst_Handoff::encodeDecode_data()
{
    // The three columns describe one hand-off: the working directory, the files it names, and the
    // exact fields the list form must carry for them.
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QStringList>("files");        // "name@line"
    QTest::addColumn<QList<QByteArray>>("fields"); // those after the working directory

    QTest::newRow("plain") << QStringLiteral("/home/ann") << QStringList{"a.txt", "b.txt"}
                           << QList<QByteArray>{"0", "a.txt", "0", "b.txt"};
    // The list form carries each name as its own field, so quotes, leading spaces and leading '-'
    // or '+' pass unchanged. A command line would split or reread them.
    QTest::newRow("names as the shell gave them")
            << QStringLiteral("/home/ann")
            << QStringList{"my notes.txt", "say \"hi\".txt", "\"q\" r", "  lead.txt", "-x", "+3"}
            << QList<QByteArray>{"0",
                                 "my notes.txt",
                                 "0",
                                 "say \"hi\".txt",
                                 "0",
                                 "\"q\" r",
                                 "0",
                                 "  lead.txt",
                                 "0",
                                 "-x",
                                 "0",
                                 "+3"};
    // The largest int line survives encoding and decoding.
    QTest::newRow("lines") << QStringLiteral("/") << QStringList{"a.txt@12", "b.txt@2147483647"}
                           << QList<QByteArray>{"12", "a.txt", "2147483647", "b.txt"};
    QTest::newRow("non-ASCII letters")
            << QStringLiteral("/home/zoë/Dokumente") << QStringList{"Grüße.txt", "ñandú 文字.txt"}
            << QList<QByteArray>{"0", "Grüße.txt", "0", "ñandú 文字.txt"};
    // With no files, the body is only the working directory, without any NUL.
    QTest::newRow("no files") << QStringLiteral("/home/ann") << QStringList()
                              << QList<QByteArray>();
    // "/" with a NUL, "0" with a NUL, and a name 4 bytes shorter than the limit add up to exactly
    // kLargestBody bytes.
    QTest::newRow("largest body")
            << QStringLiteral("/")
            << QStringList{QString(HandoffMessage::kLargestBody - 4, QLatin1Char('a'))}
            << QList<QByteArray>{"0", QByteArray(HandoffMessage::kLargestBody - 4, 'a')};
}

// The encoder must produce exactly the list form, byte for byte. Decoding then must give back the
// directory and each name with its line.
void tst_Handoff::encodeDecode()
{
    QFETCH(QString, workingDirectory);
    QFETCH(QStringList, files);
    QFETCH(QList<QByteArray>, fields);

    // Encode takes the working directory and the files together.
    const QByteArray message = HandoffMessage::Encode({workingDirectory, filesOf(files)});
    QCOMPARE(message, listed(listBody(workingDirectory.toUtf8(), fields)));
    const auto content = HandoffMessage::Decode(message);
    QVERIFY(content);
    QCOMPARE(content->workingDirectory, workingDirectory);
    QCOMPARE(written(content->files), files);
}

void tst_Handoff::decodeJoinedForm_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<QStringList>("names");

    // The joined form carries one command line, which Decode splits into names by the command-line
    // rules.
    QTest::newRow("plain") << QByteArray("a.txt b.txt") << QStringList{"a.txt", "b.txt"};
    QTest::newRow("quoted name with spaces") << QByteArray("\"/tmp/my notes.txt\" b.txt")
                                             << QStringList{"/tmp/my notes.txt", "b.txt"};
    QTest::newRow("non-ASCII letters") << QByteArray("Grüße.txt \"ñandú 文字.txt\"")
                                       << QStringList{"Grüße.txt", "ñandú 文字.txt"};
    // An empty command line gives no files, and the message is still valid.
    QTest::newRow("empty") << QByteArray() << QStringList();
}

// The working directory is taken as given; only the command line is split.
void tst_Handoff::decodeJoinedForm()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(QStringList, names);

    // As an older copy sends it: the names are split as a command line is.
    const auto content = HandoffMessage::Decode(framed(body("/home/zoë", commandLine)));
    QVERIFY(content);
    QCOMPARE(content->workingDirectory, QStringLiteral("/home/zoë"));
    QCOMPARE(written(content->files), names);
}

void tst_Handoff::decodeRejects_data()
{
    QTest::addColumn<QByteArray>("message");

    // A valid joined message that the rows below change one way at a time.
    const QByteArray good = framed(body("/home", "a.txt"));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    // A NUL at index 1 gives this body a working directory and a command line, so in the joined
    // form only its size is wrong.
    QByteArray tooLong(HandoffMessage::kLargestBody + 1, 'a');
    tooLong[1] = '\0';

    QTest::newRow("empty") << QByteArray();
    // One byte short of a whole header.
    QTest::newRow("header cut short") << good.left(HandoffMessage::kHeaderSize - 1);
    QTest::newRow("wrong magic") << wrongMagic;
    // Announces 11, the real length of this body, so only the magic differs from a valid message.
    QTest::newRow("unknown form") << framed(body("/home", "a.txt"), 11, "QLXHAND3");
    QTest::newRow("body above the largest") << framed(tooLong);
    QTest::newRow("list body above the largest") << listed(tooLong);
    // The last byte is missing, so the body is shorter than announced.
    QTest::newRow("fewer bytes than announced") << good.chopped(1);
    QTest::newRow("more bytes than announced") << good + 'x';
    QTest::newRow("no NUL") << framed("/home a.txt");
    // The explicit size of 11 keeps the NUL inside the literal. The joined form allows exactly one
    // NUL, the one after the working directory.
    QTest::newRow("second NUL") << framed(body("/home", QByteArray("a.txt\0b.txt", 11)));
    // 0xC3 starts a two-byte sequence that never gets its second byte.
    QTest::newRow("invalid UTF-8 in the directory") << framed(body("/h\xc3", "a.txt"));
    QTest::newRow("invalid UTF-8 in the command line") << framed(body("/home", "a\xff.txt"));
    // The list form needs its fields in pairs: a line and then a name. An odd count, an empty name
    // or an empty line are all rejected.
    QTest::newRow("list: a line without its name") << listed(listBody("/home", {"0"}));
    QTest::newRow("list: a name without its line")
            << listed(listBody("/home", {"0", "a.txt", "b.txt"}));
    QTest::newRow("list: empty name") << listed(listBody("/home", {"0", ""}));
    QTest::newRow("list: empty line") << listed(listBody("/home", {"", "a.txt"}));
    // A line must be decimal digits only. A sign is rejected even though it would parse.
    QTest::newRow("list: line with a sign") << listed(listBody("/home", {"+3", "a.txt"}));
    QTest::newRow("list: line that is no number") << listed(listBody("/home", {"x", "a.txt"}));
    // One more than the largest int.
    QTest::newRow("list: line beyond any int")
            << listed(listBody("/home", {"2147483648", "a.txt"}));
    QTest::newRow("list: invalid UTF-8 in a name") << listed(listBody("/home", {"0", "a\xff.txt"}));
}

// Each of these must give an empty result.
void tst_Handoff::decodeRejects()
{
    QFETCH(QByteArray, message);
    QVERIFY(!HandoffMessage::Decode(message));
}

// The server, in this process.

void tst_Handoff::serverTakes_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("firstPiece");
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QStringList>("files"); // "name@line"

    // The working directory every row but two expects.
    const QString home = QStringLiteral("/home/ann");
    QTest::newRow("list") << listed(listBody("/home/ann", {"0", "a.txt", "7", "my \"b\".txt"})) << 0
                          << home << QStringList{"a.txt", "my \"b\".txt@7"};
    // The message arrives in two pieces: 16 bytes, then the rest.
    QTest::newRow("list in two pieces")
            << listed(listBody("/home/ann", {"0", "a.txt"})) << 16 << home << QStringList{"a.txt"};
    // A list body of only the directory gives an empty file list.
    QTest::newRow("list without files") << listed("/home/ann") << 0 << home << QStringList();
    QTest::newRow("joined form") << framed(body("/home/ann", "a.txt")) << 0 << home
                                 << QStringList{"a.txt"};
    QTest::newRow("joined form, quoted name with spaces")
            << framed(body("/home/ann", "\"/tmp/my notes.txt\" b.txt")) << 0 << home
            << QStringList{"/tmp/my notes.txt", "b.txt"};
    QTest::newRow("joined form, non-ASCII letters")
            << framed(body("/home/zoë/Dokumente", "Grüße.txt \"ñandú 文字.txt\"")) << 0
            << QStringLiteral("/home/zoë/Dokumente") << QStringList{"Grüße.txt", "ñandú 文字.txt"};
    // The first 5 bytes cut the magic itself, so the server must keep partial bytes across reads.
    QTest::newRow("header in two pieces")
            << framed(body("/home/ann", "a.txt")) << 5 << home << QStringList{"a.txt"};
    QTest::newRow("body in two pieces") << framed(body("/home/ann", "a.txt b.txt")) << 16 << home
                                        << QStringList{"a.txt", "b.txt"};
    // A list body of exactly kLargestBody bytes, as in encodeDecode_data, must be taken whole.
    QTest::newRow("largest body")
            << listed(listBody("/", {"0", QByteArray(HandoffMessage::kLargestBody - 4, 'a')})) << 0
            << QStringLiteral("/")
            << QStringList{QString(HandoffMessage::kLargestBody - 4, QLatin1Char('a'))};
}

// exchange returns only after the server has closed the connection. So the server answers "K" and
// then hangs up, and FilesReceived fires once with the files and the working directory, in that
// order.
void tst_Handoff::serverTakes()
{
    QFETCH(QByteArray, message);
    QFETCH(int, firstPiece);
    QFETCH(QString, workingDirectory);
    QFETCH(QStringList, files);

    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::FilesReceived);
    QByteArray answer;
    QVERIFY(exchange(message, firstPiece, false, &answer));
    QCOMPARE(answer, QByteArray("K"));
    QCOMPARE(received.count(), 1);
    QCOMPARE(written(received.at(0).at(0).value<QList<CommandLine::File>>()), files);
    QCOMPARE(received.at(0).at(1).toString(), workingDirectory);
}

void tst_Handoff::serverDrops_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QByteArray>("answer");

    // A valid joined message; the rows below break it.
    const QByteArray good = framed(body("/home", "a.txt"));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    // The answer for a message that arrived whole but cannot be read.
    const QByteArray refused("R");

    // A message read whole that this copy cannot read is refused as such; one that never
    // comes whole gets no answer.
    QTest::newRow("wrong magic") << wrongMagic << false << refused;
    // Only a short body follows this announced length. The server refuses it from the header
    // alone, without waiting for that many bytes.
    QTest::newRow("length above the largest body")
            << framed(body("/home", "a.txt"), quint32(HandoffMessage::kLargestBody + 1)) << false
            << refused;
    // No answer is given, and the server must still close an unfinished message within the limit,
    // or exchange fails.
    QTest::newRow("cut short, sender waits") << good.chopped(3) << false << QByteArray();
    QTest::newRow("cut short, sender hangs up") << good.chopped(3) << true << QByteArray();
    // Bytes past the announced length make the whole message unreadable; they are not ignored.
    QTest::newRow("bytes beyond the length") << good + "extra" << false << refused;
    QTest::newRow("body without NUL") << framed("/home a.txt") << false << refused;
    QTest::newRow("invalid UTF-8") << framed(body("/home", "a\xff.txt")) << false << refused;
    QTest::newRow("list with a line that is no number")
            << listed(listBody("/home", {"x", "a.txt"})) << false << refused;
}

// After each bad message, FilesReceived stays silent, and the same server still answers a valid
// message with "K".
void tst_Handoff::serverDrops()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hangUp);
    QFETCH(QByteArray, answer);

    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::FilesReceived);
    QByteArray answered;
    // A false result means the server never closed the connection, which the message says.
    QVERIFY2(exchange(bytes, 0, hangUp, &answered), "the server kept the connection open");
    QCOMPARE(answered, answer);
    QCOMPARE(received.count(), 0);

    // It still serves the next sender.
    answered.clear();
    QVERIFY(exchange(framed(body("/home", "b.txt")), 0, false, &answered));
    QCOMPARE(answered, QByteArray("K"));
    QCOMPARE(received.count(), 1);
}

// Needs root: only root can take another user's identity in the forked child.
void tst_Handoff::serverRefusesAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("Connecting as another user needs root.");
    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::FilesReceived);
    const QByteArray path = QFile::encodeName(socketPath());
    const QByteArray message = framed(body("/home", "a.txt"));

    // The child sends and exits. The parent keeps running its event loop, so the server in this
    // process can see the connection.
    const pid_t child = ::fork();
    if (child == 0)
        sendAsUser(65534, path.constData(), message);
    QVERIFY(child > 0);
    int status = -1;
    // waitpid with WNOHANG does not block, so QTRY can keep the event loop running. Once status
    // holds the child's exit, the lambda stops calling waitpid.
    const auto ended = [&] { return status >= 0 || ::waitpid(child, &status, WNOHANG) == child; };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), kTimeoutMs);
    QVERIFY(WIFEXITED(status));
    // Exit 2 means seteuid failed, as in containers without that right.
    if (WEXITSTATUS(status) == 2)
        QSKIP("Cannot take another user here.");
    // 0 means the server closed without answering, and the count below shows that nothing was
    // delivered.
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(received.count(), 0);
}

// Leftovers at the socket's path that Listen must replace.
void tst_Handoff::listen_data()
{
    QTest::addColumn<Peer>("leftover");

    QTest::newRow("nothing there") << NothingThere;
    QTest::newRow("plain file") << PlainFile;
    QTest::newRow("socket nobody listens on") << DeadSocket;
}

// A new server must take over the path from each leftover and then serve a message.
void tst_Handoff::listen()
{
    QFETCH(Peer, leftover);

    occupy(leftover);
    if (QTest::currentTestFailed())
        return;
    SingleInstance server;
    QVERIFY(server.Listen());
    QSignalSpy received(&server, &SingleInstance::FilesReceived);
    QByteArray answer;
    QVERIFY(exchange(framed(body("/home", "a.txt")), 0, false, &answer));
    QCOMPARE(answer, QByteArray("K"));
    QCOMPARE(received.count(), 1);
}

// The second Listen fails while the first serves. The message still reaches only the first, so the
// failed Listen did not take the path away from it.
void tst_Handoff::listenWhileAnotherServes()
{
    SingleInstance first;
    QVERIFY(first.Listen());
    QSignalSpy firstReceived(&first, &SingleInstance::FilesReceived);
    SingleInstance second;
    QSignalSpy secondReceived(&second, &SingleInstance::FilesReceived);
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
    // Only a real running copy takes the files. Every other peer must leave the sender with false.
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<bool>("taken");

    QTest::newRow("running copy") << RunningServer << true;
    QTest::newRow("nothing there") << NothingThere << false;
    QTest::newRow("plain file") << PlainFile << false;
    QTest::newRow("socket nobody listens on") << DeadSocket << false;
    QTest::newRow("server that never answers") << SilentServer << false;
    QTest::newRow("server with a wrong answer") << WrongAnswer << false;
    QTest::newRow("server that hangs up") << HangsUp << false;
    QTest::newRow("server that refuses the message") << Refuses << false;
    QTest::newRow("older copy") << OlderCopy << false;
}

// The sender sends names with quotes, spaces, a leading space, a line and non-ASCII letters. The
// server must deliver them unchanged.
void tst_Handoff::handOff()
{
    QFETCH(Peer, peer);
    QFETCH(bool, taken);

    occupy(peer);
    if (QTest::currentTestFailed())
        return;
    // There is something to spy on only when occupy started a real server.
    std::unique_ptr<QSignalSpy> received;
    if (m_server)
        received = std::make_unique<QSignalSpy>(m_server.get(), &SingleInstance::FilesReceived);
    const QStringList files{"/tmp/my notes.txt", "say \"hi\".txt@3", "  lead.txt", "Grüße.txt"};
    const QString workingDirectory = QStringLiteral("/home/zoë");

    // The server answers from this thread's event loop; the sender blocks.
    std::atomic<bool> done = false;
    bool result = false;
    // std::jthread joins at the end of the scope, so the thread never outlives result and done.
    std::jthread sender([&] {
        result = SingleInstance::HandOff(filesOf(files), workingDirectory);
        done = true;
    });
    // QTRY keeps this thread's event loop running while the sender blocks, so a server here can
    // answer. A plain join would wait on a sender that waits on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
    QCOMPARE(result, taken);
    if (received) {
        QCOMPARE(received->count(), 1);
        QCOMPARE(written(received->at(0).at(0).value<QList<CommandLine::File>>()), files);
        QCOMPARE(received->at(0).at(1).toString(), workingDirectory);
    }
}

// The command line.

void tst_Handoff::splitMatchesTheStepByStepForm()
{
    // Short texts of the characters that matter, and a few others.
    const QString alphabet = QStringLiteral("a \"\t\u00e9");
    // A fixed seed, so every run draws the same 5000 texts and a failure repeats.
    QRandomGenerator random(20240611);
    for (int run = 0; run < 5000; ++run) {
        QString commandLine;
        // Lengths from 0 to 15, so the empty text is drawn too.
        const int length = random.bounded(16);
        for (int i = 0; i < length; ++i)
            commandLine += alphabet.at(random.bounded(int(alphabet.size())));
        QCOMPARE(CommandLine::Split(commandLine), splitStepByStep(commandLine));
    }
}

// Each row gives a unit of text and the names one unit yields.
void tst_Handoff::splitLargeCommandLine_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("names"); // those of one unit

    // Spaces alone yield no names.
    QTest::newRow("spaces") << " " << QStringList();
    QTest::newRow("one-letter names") << "a " << QStringList{"a"};
    // The space after the closing quote is the character the split skips, so each unit yields
    // exactly one name.
    QTest::newRow("quoted names") << "\"a b\" " << QStringList{"a b"};
    // Empty quotes make an empty name, which is dropped.
    QTest::newRow("empty quotes") << "\"\" " << QStringList();
}

// The split must stay correct at this size. It also must not slow down so much that the test times
// out.
void tst_Handoff::splitLargeCommandLine()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, names);

    // A megabyte of the unit, as large as a hand-off may be.
    const qsizetype count = (qsizetype(1) << 20) / unit.size();
    const QString commandLine = unit.repeated(count);
    const QStringList split = CommandLine::Split(commandLine);
    QCOMPARE(split.size(), names.size() * count);
    // When a unit yields no names, split is empty and the loop never divides by zero.
    for (qsizetype i = 0; i < split.size(); ++i)
        QCOMPARE(split.at(i), names.at(i % names.size()));
}

// Hand-offs in the running frame, in this process.

void tst_Handoff::handOffsOneAfterAnother()
{
    // The raw pointer stays valid after the move because the frame owns the prompts until m_frame
    // is reset.
    auto looping = std::make_unique<LoopingPrompts>();
    LoopingPrompts *prompts = looping.get();
    QVERIFY(startFrame(std::move(looping)));
    const QString dir = m_dir->path();
    // None of these files exists, so each hand-off ends in a "Can't open file" message.
    QStringList missing;
    for (const char *name : {"missing1.txt", "missing2.txt", "missing3.txt"})
        missing << dir + QLatin1Char('/') + QLatin1String(name);

    // Each start hands over while the message of the one before still shows.
    std::atomic<int> taken = 0;
    // Each HandOff blocks until it is answered, so the three senders run one after another on the
    // same thread.
    std::jthread senders([&] {
        for (const QString &name : missing)
            taken += SingleInstance::HandOff({{name, 0}}, dir) ? 1 : 0;
    });
    // Three messages mean all three hand-offs reached the frame.
    QTRY_COMPARE_WITH_TIMEOUT(prompts->messages.size(), 3, kTimeoutMs);
    senders.join();
    QCOMPARE(taken.load(), 3);
    QStringList expected;
    for (const QString &name : missing)
        expected << QStringLiteral("Can't open file: ") + name;
    QStringList shown; // the first line of each, which names the file
    for (const QString &message : std::as_const(prompts->messages))
        shown << message.section(QLatin1Char('\r'), 0, 0);
    QCOMPARE(shown, expected);
    // Each hand-off waited until the message before it closed; none opened its own message inside
    // another.
    QCOMPARE(prompts->deepest, 1);
}

// Each row pairs an obstacle with how its wait ends, plus how long the test first waits with the
// obstacle in place.
void tst_Handoff::handOffWaits_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<WaitEnd>("end");
    QTest::addColumn<int>("waitMs");

    QTest::newRow("busy mode") << InBusyMode << Released << 300;
    // Longer than the sender waits for a running copy that says nothing.
    QTest::newRow("dialog, for long") << Dialog << Released << SingleInstance::kSilenceMs + 1000;
    // A 300 ms wait is enough to show the sender stays blocked while the popup is open.
    QTest::newRow("popup menu") << PopupMenu << Released << 300;
    QTest::newRow("dialog, then the frame closes") << Dialog << FrameCloses << 300;
    QTest::newRow("dialog, the sender hangs up") << Dialog << SenderGoes << 300;
}

// While the obstacle stands, the sender must stay unanswered and nothing may open. What happens
// next depends on how the wait ends.
void tst_Handoff::handOffWaits()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(WaitEnd, end);
    QFETCH(int, waitMs);

    QVERIFY(startFrame(std::make_unique<ScriptedPrompts>()));
    const QString file = makeFile(m_dir->filePath(QStringLiteral("late.txt")));
    // Both the dialog and the menu are children of the frame. Only the one the row picks is shown.
    QDialog dialog(m_frame.get());
    QMenu menu(m_frame.get());
    menu.addAction(QStringLiteral("Item"));
    switch (obstacle) {
    case InBusyMode:
        // The switch below undoes this with SetBusy(*m_frame, 0).
        Module1::SetBusy(*m_frame, -1);
        break;
    case Dialog:
        dialog.setModal(true);
        dialog.show();
        break;
    case PopupMenu:
        menu.popup(m_frame->geometry().center());
        // The menu must be the active popup before the hand-off starts, or the row would not test
        // a popup.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == &menu, kTimeoutMs);
        break;
    }

    // The sender waits for its answer until the files are taken.
    std::atomic<bool> done = false;
    std::atomic<bool> taken = false;
    std::jthread sender;
    if (end == SenderGoes) {
        // A raw joined message, and the connection closes right after it is written. The server
        // learns of it, but nobody waits for the answer.
        QByteArray answer;
        QVERIFY(exchange(framed(body(m_dir->path().toUtf8(), file.toUtf8())), 0, true, &answer));
    } else {
        sender = std::jthread([&] {
            taken = SingleInstance::HandOff({{file, 0}}, m_dir->path());
            done = true;
        });
        QTest::qWait(waitMs);
        // After waitMs, the sender must still be blocked: being answered now would mean the files
        // were taken or dropped.
        QVERIFY2(!done, "the sender was answered before its files were taken");
    }
    // Only the default document exists, so the handed file has not opened yet.
    QCOMPARE(captions(), QStringList{"Document1"});

    if (end == FrameCloses) {
        // close must succeed even with a hand-off waiting. The sender is then answered, and its
        // result must be false.
        QVERIFY(m_frame->close());
        QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
        QVERIFY2(!taken, "the sender was told its files were taken by a frame that is gone");
        return;
    }
    switch (obstacle) {
    case InBusyMode:
        Module1::SetBusy(*m_frame, 0);
        break;
    case Dialog:
        dialog.close();
        break;
    case PopupMenu:
        menu.close();
        break;
    }
    if (end == SenderGoes) {
        QTest::qWait(500);
        // The obstacle is gone, yet after 500 ms the file of the sender that hung up still has not
        // opened.
        QCOMPARE(captions(), QStringList{"Document1"});
        return;
    }
    // Once the obstacle is gone, the handed file is the only document, and then the sender learns
    // that its files were taken.
    QTRY_COMPARE_WITH_TIMEOUT(captions(), QStringList{file}, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
    QVERIFY(taken);
}

void tst_Handoff::handOffBringsTheFrameBack_data()
{
    // The window state the frame must return to after the hand-off.
    QTest::addColumn<Qt::WindowState>("before");
    QTest::newRow("normal") << Qt::WindowNoState;
    QTest::newRow("maximised") << Qt::WindowMaximized;
}

// Files handed to a minimised frame open where the user sees them: the frame comes back in
// the state it had before it was minimised.
void tst_Handoff::handOffBringsTheFrameBack()
{
    QFETCH(Qt::WindowState, before);

    QVERIFY(startFrame(std::make_unique<ScriptedPrompts>()));
    // The base state is set first and then minimised with that state kept, so the frame has a
    // state to come back to.
    m_frame->setWindowState(before);
    m_frame->setWindowState(before | Qt::WindowMinimized);
    m_frame->setWindowState(before | Qt::WindowMinimized);
    const QString file = makeFile(m_dir->filePath(QStringLiteral("handed.txt")));
    std::atomic<bool> taken = false;
    // The jthread is joined below, once the file shows as a document.
    std::jthread sender([&] { taken = SingleInstance::HandOff({{file, 0}}, m_dir->path()); });
    QTRY_COMPARE_WITH_TIMEOUT(captions(), QStringList{file}, kTimeoutMs);
    sender.join();
    QVERIFY(taken);
    // The minimised flag is gone, and the rest of the state is exactly what it was before.
    QCOMPARE(m_frame->windowState(), Qt::WindowStates(before));
    QVERIFY(m_frame->isVisible());
}

void tst_Handoff::handOffsBehindMessagesHoldNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("directory");
    QTest::newRow("missing file") << "missing.txt" << false;
    QTest::newRow("directory") << "folder" << true;
}

// Hand-offs that each arrive while the message of the one before shows, as when second
// starts come faster than the user answers: the frame holds no more objects at the two
// hundredth message than at the tenth. The messages are the frame's own message boxes,
// answered with Return.
void tst_Handoff::handOffsBehindMessagesHoldNothing()
{
    QFETCH(QString, name);
    QFETCH(bool, directory);
    // 200 hand-offs. Every message after the tenth must leave the counts where they were.
    constexpr int kHandOffs = 200;
    constexpr int kSettled = 10; // the first messages fill caches that last

    QVERIFY(startFrame(nullptr));
    // A missing file and a directory both fail to open, so each hand-off shows a message.
    const QString path = directory ? makeDir(name) : m_dir->filePath(name);
    // Every sender's socket stays in this vector until the test ends, so each connection stays
    // open.
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    auto handOff = [&] {
        senders.push_back(std::make_unique<QLocalSocket>());
        senders.back()->connectToServer(socketPath());
        // A list-form message for the one path, sent with the test's folder as the working
        // directory.
        senders.back()->write(HandoffMessage::Encode({m_dir->path(), {{path, 0}}}));
    };
    // Counts at one moment: the frame's child objects and all the application's widgets.
    struct Held
    {
        qsizetype objects;
        qsizetype widgets;
    };
    QList<Held> held;
    QStringList unexpected;
    int messages = 0;
    QPointer<QWidget> shown;
    // This timer acts as the user: it looks at the active modal box every millisecond.
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        // A new box counts as one message. At the tenth and the last message the counts are taken,
        // and before the last the next hand-off is sent.
        if (box != shown) {
            shown = box;
            ++messages;
            const auto *message = qobject_cast<QMessageBox *>(box);
            // Any other box, or a message about another file, is collected and reported at the
            // end.
            if (!message || !message->text().startsWith(QStringLiteral("Can't open file: ") + path))
                unexpected << (message ? message->text() : box->metaObject()->className());
            if (messages == kSettled || messages == kHandOffs)
                held << Held{m_frame->findChildren<QObject *>().size(),
                             QApplication::allWidgets().size()};
            if (messages < kHandOffs)
                handOff();
        }
        // The message is answered once the next hand-off waits behind it.
        if (messages < kHandOffs && senders.back()->bytesAvailable() == 0)
            return;
        // Return answers the frame's own message box.
        QTest::keyClick(box, Qt::Key_Return);
    });
    user.start(1);
    // The first hand-off. Every later one is started from the timer.
    handOff();
    // 200 messages, each waiting on the next hand-off, get sixty times the usual limit.
    QTRY_COMPARE_WITH_TIMEOUT(messages, kHandOffs, 60 * kTimeoutMs);
    // The last box must be closed before the timer stops. The counts and captions are then read
    // with no message showing.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kTimeoutMs);
    user.stop();
    QCOMPARE(unexpected, QStringList());
    QCOMPARE(held.size(), 2);
    // The 200th message must leave as many objects and widgets as the 10th: hand-offs held behind
    // messages keep nothing alive.
    QCOMPARE(held.last().objects, held.first().objects);
    QCOMPARE(held.last().widgets, held.first().widgets);
    // No hand-off opened a document, so only the default remains.
    QCOMPARE(captions(), QStringList{"Document1"});
}

// The program.

void tst_Handoff::endsEarly_data()
{
    // Each row gives the arguments, the exit code, text expected on standard output, and text
    // expected on standard error.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    // Version and help end the program with code 0 before any window or socket is used.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Quillix version 2.10"
                             << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "Quillix version 2.10"
                        << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: quillix"
                          << "";
    QTest::newRow("-h names the line option") << QStringList{"-h"} << 0 << "+N, --line N"
                                              << "";
    // Qt's own options are taken out before the program reads its options, so they cause no error
    // here.
    QTest::newRow("Qt's own options are no error")
            << QStringList{"-platform", "offscreen", "-style", "fusion", "--version"} << 0
            << "Quillix version 2.10"
            << "";
    // Exit code 2 marks a mistake in the arguments, and the error names the argument.
    QTest::newRow("unknown option") << QStringList{"--nonsense"} << 2 << ""
                                    << "--nonsense";
    QTest::newRow("unknown single-dash option") << QStringList{"-x", "a.txt"} << 2 << ""
                                                << "Unknown option '-x'";
    QTest::newRow("line that is no number") << QStringList{"--line", "x", "a.txt"} << 2 << ""
                                            << "not 'x'";
    // A line option must come before a file. After the last file, "+3" has no file and is an
    // error.
    QTest::newRow("line with no file after it") << QStringList{"a.txt", "+3"} << 2 << ""
                                                << "'+3'";
}

// With no platform, display or Wayland variable set, any start that needed the window system would
// fail instead of exiting cleanly.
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
    // An empty output column means standard output must stay empty; otherwise it must contain the
    // text.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.contains(output), qPrintable(out));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.contains(error), qPrintable(err));
}

// A second start must resolve each relative name against its own folder before handing it over. It
// must end at once with no output and write no settings, while the first copy keeps running.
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

    // The first copy starts with no files. The test waits until its server accepts connections.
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

    // Relative names resolve in the second start's folder, not the first's decoys. The absolute
    // name stays as it is.
    QStringList expected{absolute,
                         secondDir + QLatin1Char('/') + relative,
                         secondDir + QLatin1Char('/') + spaced};
    expected.sort();
    // The first copy records exactly the three handed files.
    QCOMPARE(endAndListFiles(*first, firstConfig), expected);
}

void tst_Handoff::namesHandedOverAsGiven_data()
{
    // The arguments the second start gets, and the names of the files they must open.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names"); // of the files, in the second start's folder

    QTest::newRow("double quote inside")
            << QStringList{"say \"hi\".txt"} << QStringList{"say \"hi\".txt"};
    QTest::newRow("double quote first, then a space")
            << QStringList{"\"quoted\" name.txt", "b.txt"}
            << QStringList{"\"quoted\" name.txt", "b.txt"};
    QTest::newRow("double quote last")
            << QStringList{"end \"", "b.txt"} << QStringList{"end \"", "b.txt"};
    QTest::newRow("leading spaces") << QStringList{"  lead.txt"} << QStringList{"  lead.txt"};
    // After "--", arguments that start with '-' are names, even "-h".
    QTest::newRow("begins with - after --")
            << QStringList{"--", "-dash.txt", "-h"} << QStringList{"-dash.txt", "-h"};
    // After "--", even the name of a Qt option reaches the first copy as a file name.
    QTest::newRow("a Qt option after --")
            << QStringList{"--", "-reverse"} << QStringList{"-reverse"};
    QTest::newRow("+N after --") << QStringList{"--", "+5"} << QStringList{"+5"};
}

// Files are made under these names in the second start's folder. The first copy must record
// exactly them, found by the names as given.
void tst_Handoff::namesHandedOverAsGiven()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);

    const QString firstDir = makeDir(QStringLiteral("first"));
    const QString secondDir = makeDir(QStringLiteral("second"));
    QStringList expected;
    for (const QString &name : names)
        expected << makeFile(secondDir + QLatin1Char('/') + name);
    expected.sort();
    const QString firstConfig = makeDir(QStringLiteral("first-config"));
    QProcess *first = start({}, firstDir, firstConfig);
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);

    QProcess *second = start(arguments, secondDir, makeDir(QStringLiteral("second-config")));
    QVERIFY(second->waitForFinished(kTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(endAndListFiles(*first, firstConfig), expected);
}

void tst_Handoff::linesThroughTheHandOff_data()
{
    // A name in braces stands for one of the files below. It is written into the folder and
    // replaced by its real name before the start.
    QTest::addColumn<QStringList>("arguments"); // a name in braces is a file of this test
    QTest::addColumn<QList<int>>("lines");      // of the documents, in table order

    QTest::newRow("+N") << QStringList{"+3", "{five}"} << QList<int>{3};
    QTest::newRow("--line N") << QStringList{"--line", "2", "{five}"} << QList<int>{2};
    // A line past the end puts the caret on the last line, 5 here.
    QTest::newRow("--line=N beyond the end") << QStringList{"--line=40", "{five}"} << QList<int>{5};
    QTest::newRow("each file its own line")
            << QStringList{"{two}", "+4", "{five}", "--line", "2", "{quoted}"}
            << QList<int>{1, 4, 2};
}

void tst_Handoff::linesThroughTheHandOff()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, lines);

    // This process's frame is the running copy that receives the hand-off.
    QVERIFY(startFrame(std::make_unique<ScriptedPrompts>()));
    const QString dir = makeDir(QStringLiteral("work"));
    const QMap<QString, std::pair<QString, QByteArray>> files{
            {"five", {"five.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n"}},
            {"two", {"two.txt", "a\r\nb"}},
            {"quoted", {"say \"hi\".txt", "x\r\ny\r\nz\r\n"}},
    };
    QStringList expected;
    // The arguments change in place: each placeholder becomes its file name. expected collects the
    // full paths in the same order.
    for (QString &argument : arguments) {
        if (!argument.startsWith(QLatin1Char('{')))
            continue;
        // The braces are cut off to find the file's name and content.
        const auto &[name, bytes] = files[argument.mid(1, argument.size() - 2)];
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        argument = name;
        expected << file.fileName();
    }

    // This process is the running copy; the second start is the program.
    QProcess *second = start(arguments, dir, makeDir(QStringLiteral("second-config")));
    // QTRY keeps this process's event loop running, so its frame can answer the second start. A
    // blocking waitForFinished would keep the frame from ever answering.
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, kTimeoutMs);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(captions(), expected);
    const DocTable &Docs = m_frame->module().Docs;
    QList<int> caretLines;
    for (int i = 1; i <= Docs.Count(); ++i)
        caretLines << Docs[i].Frm->Text1->GetLineFromChar(Docs[i].Frm->Text1->SelStart()) + 1;
    QCOMPARE(caretLines, lines);
}

// A second start with no files keeps running with its own frame. The first copy still owns the
// socket, so a later hand-off reaches the first, and the second records nothing.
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
    QVERIFY(SingleInstance::HandOff({{QStringLiteral("late.txt"), 0}}, dir));
    QCOMPARE(endAndListFiles(*first, firstConfig), QStringList{file});
    QCOMPARE(endAndListFiles(*second, secondConfig), QStringList());
}

void tst_Handoff::runningCopyThatCannotRead_data()
{
    // Each fake peer comes with the text the start must write to standard error about it.
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QString>("message");

    QTest::newRow("refuses the message") << Refuses << "could not read the hand-off";
    QTest::newRow("older copy: closes without an answer") << OlderCopy << "did not take the files";
}

// When the running copy refuses the message, or closes without answering, the start keeps running
// and opens its file itself.
void tst_Handoff::runningCopyThatCannotRead()
{
    QFETCH(Peer, peer);
    QFETCH(QString, message);

    // The files are not lost: the start says why and opens them in a frame of its own.
    occupy(peer);
    if (QTest::currentTestFailed())
        return;
    const QString dir = makeDir(QStringLiteral("work"));
    const QString config = makeDir(QStringLiteral("program-config"));
    const QString file = makeFile(dir + QStringLiteral("/c.txt"));
    QProcess *program = start({file}, dir, config);
    QString error;
    // The error text is gathered across tries, since it may arrive in pieces.
    QTRY_VERIFY2_WITH_TIMEOUT(
            (error += QString::fromUtf8(program->readAllStandardError())).contains(message),
            qPrintable(error),
            kTimeoutMs);
    QTest::qWait(kStaysMs);
    QCOMPARE(program->state(), QProcess::Running);
    QCOMPARE(endAndListFiles(*program, config), QStringList{file});
}

void tst_Handoff::startWithoutRunningCopy_data()
{
    QTest::addColumn<Peer>("leftover");

    QTest::newRow("nothing there") << NothingThere;
    QTest::newRow("plain file") << PlainFile;
    QTest::newRow("socket nobody listens on") << DeadSocket;
}

// A start with only a leftover at the socket's path runs on, takes the path over and serves later
// hand-offs.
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
    // If the program has already ended, the message shows its exit code, how it ended and its
    // error output.
    QVERIFY2(
            program->state() == QProcess::Running,
            qPrintable(QStringLiteral("ended with %1 (%2): %3")
                               .arg(program->exitCode())
                               .arg(program->exitStatus() == QProcess::CrashExit ? "crash" : "exit")
                               .arg(QString::fromLocal8Bit(program->readAllStandardError()))));
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);

    // It serves in place of the dead copy.
    const QString late = makeFile(dir + QStringLiteral("/late.txt"));
    QVERIFY(SingleInstance::HandOff({{late, 0}}, dir));
    // Both the program's own file and the one handed over later are recorded.
    QStringList expected{file, late};
    expected.sort();
    QCOMPARE(endAndListFiles(*program, config), expected);
}

// A joined message that fills the largest body with spaces gives no names. The copy must answer it
// and then still take the next start's files.
void tst_Handoff::hugeHandOffKeepsAnswering()
{
    const QString dir = makeDir(QStringLiteral("work"));
    const QString config = makeDir(QStringLiteral("program-config"));
    const QString file = makeFile(dir + QStringLiteral("/late.txt"));
    QProcess *program = start({}, dir, config);
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);

    // A megabyte of spaces, as an older copy sends it, then a file from the next start.
    const qsizetype spaces = HandoffMessage::kLargestBody - dir.toUtf8().size() - 1;
    QByteArray answer;
    QVERIFY(exchange(framed(body(dir.toUtf8(), QByteArray(spaces, ' '))), 0, false, &answer));
    QCOMPARE(answer, QByteArray("K"));
    QVERIFY2(SingleInstance::HandOff({{file, 0}}, dir),
             "the running copy did not answer the next start");
    // Only the later file is recorded: a command line of spaces names nothing.
    QCOMPARE(endAndListFiles(*program, config), QStringList{file});
}

void tst_Handoff::terminationDuringMessage_data()
{
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("message of the own start") << false;
    QTest::newRow("message of a hand-off") << true;
}

// A "Can't open file" message is showing, from the program's own start or from a hand-off, when
// the program is told to end. It must still end normally with code 0 and stop serving.
void tst_Handoff::terminationDuringMessage()
{
    QFETCH(bool, handedOver);

    const QString dir = makeDir(QStringLiteral("work"));
    const QString config = makeDir(QStringLiteral("program-config"));
    const QString missing = dir + QStringLiteral("/missing.txt");
    // The missing file goes either on the command line or, once the server runs, through a
    // hand-off.
    QProcess *program = start(handedOver ? QStringList() : QStringList{missing}, dir, config);
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
    if (handedOver)
        QVERIFY(SingleInstance::HandOff({{missing, 0}}, dir));

    // "Can't open file" shows; the frame closes, and the program must end with it.
    program->terminate();
    QVERIFY2(program->waitForFinished(kTimeoutMs), "the program stayed without its frame");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    // After the end, nothing accepts connections at the socket's path.
    QVERIFY(!serving());
}

void tst_Handoff::waitingHandOffWhenTheFrameCloses()
{
    // The running copy shows "Can't open file" when a second start hands a file over, so
    // the hand-off waits; then the running copy is told to end. The second start must
    // open its file in a frame of its own, and the ending copy must not take it.
    const QString dir = makeDir(QStringLiteral("work"));
    const QString firstConfig = makeDir(QStringLiteral("first-config"));
    const QString secondConfig = makeDir(QStringLiteral("second-config"));
    const QString notes = makeFile(dir + QStringLiteral("/notes.txt"));
    // The first copy starts with a missing file, so its message shows while the second start hands
    // over.
    QProcess *first = start({dir + QStringLiteral("/missing.txt")}, dir, firstConfig);
    QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
    QProcess *second = start({notes}, dir, secondConfig);
    QString error;
    // Waits until the second start has ended or has reported on standard error that the running
    // copy is busy.
    QTRY_VERIFY_WITH_TIMEOUT(second->state() != QProcess::Running
                                     || (error += QString::fromUtf8(second->readAllStandardError()))
                                                .contains(QStringLiteral("busy")),
                             kTimeoutMs);
    QVERIFY2(second->state() == QProcess::Running,
             "the second start ended while its file waited in the running copy");

    first->terminate();
    QVERIFY(first->waitForFinished(kTimeoutMs));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    // The first copy recorded nothing, so it did not take the waiting file while ending.
    QCOMPARE(recordedFiles(firstConfig), QStringList());
    QTest::qWait(kStaysMs);
    QCOMPARE(second->state(), QProcess::Running);
    // The second start opened the file in its own frame and recorded it.
    QCOMPARE(endAndListFiles(*second, secondConfig), QStringList{notes});
}

void tst_Handoff::namesThatAreNotUtf8_data()
{
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("own start") << false;
    QTest::newRow("hand-off") << true;
}

// A name made of bytes that are no UTF-8 must be reported, not replaced by a file whose name only
// looks the same. This holds both for the program's own start and for a hand-off.
void tst_Handoff::namesThatAreNotUtf8()
{
    QFETCH(bool, handedOver);

    // The name's bytes are no UTF-8; the file whose name shows those bytes as replacement
    // characters must not be taken for it.
    const QString dir = makeDir(QStringLiteral("work"));
    // The full path in bytes, with 0xFF and 0xFE in the name.
    const QByteArray badName = QFile::encodeName(dir) + "/bad\xff\xfename.txt";
    // The file is made by ::open on the raw bytes, outside QFile.
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // QTemporaryDir cannot remove this name, so cleanup unlinks it.
    m_nameless << badName;
    // The decoy whose name shows the two bytes as replacement characters.
    makeFile(dir + QStringLiteral("/bad\uFFFD\uFFFDname.txt"));
    const QString good = makeFile(dir + QStringLiteral("/good.txt"));
    // The shell passes $1 (the good file) on unchanged, and printf turns the escapes back into the
    // raw bytes as a second argument.
    const QString script
            = QStringLiteral("exec \"$0\" \"$1\" \"$(printf '%1')\"").arg(printfEscapes(badName));
    // How the error text must show the two bytes.
    const QString shown = QStringLiteral("bad\\xFF\\xFEname.txt");

    const QString config = makeDir(QStringLiteral("program-config"));
    QProcess *running = nullptr;
    if (handedOver) {
        running = start({}, dir, config);
        QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
        QProcess *second = start({good}, dir, makeDir(QStringLiteral("second-config")), {}, script);
        QVERIFY(second->waitForFinished(kTimeoutMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        // Exit code 1 when a name cannot be handed over. The error must show the bytes in escaped
        // form.
        QCOMPARE(second->exitCode(), 1);
        const QString error = QString::fromUtf8(second->readAllStandardError());
        QVERIFY2(error.contains(shown), qPrintable(error));
    } else {
        running = start({good}, dir, config, {}, script);
        QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
        QString error;
        QTRY_VERIFY2_WITH_TIMEOUT(
                (error += QString::fromUtf8(running->readAllStandardError())).contains(shown),
                qPrintable(error),
                kTimeoutMs);
    }
    // Only the good file is recorded: neither the raw name nor the decoy opened.
    QCOMPARE(endAndListFiles(*running, config), QStringList{good});
}

void tst_Handoff::captionsAreCleanAbsolutePaths_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("relative, own start") << true << false;
    QTest::newRow("relative, handed over") << true << true;
    QTest::newRow("absolute with . and .. steps, handed over") << false << true;
}

// The recorded name must be the clean absolute path of the file, whether the start got it relative
// or absolute with "." and ".." steps, and whether it opened the file itself or handed it over.
void tst_Handoff::captionsAreCleanAbsolutePaths()
{
    QFETCH(bool, relative);
    QFETCH(bool, handedOver);

    // The file sits at the top of the test folder; the working directory is two folders below it.
    const QString file = makeFile(m_dir->filePath(QStringLiteral("c.txt")));
    const QString work = makeDir(QStringLiteral("a/b"));
    // More ".." steps than there are folders above the working directory: the ones that
    // pass the root stay at the root.
    const QString name = relative ? QStringLiteral("../").repeated(work.count(QLatin1Char('/')) + 2)
                                            + file.mid(1)
                                  : QStringLiteral("/../") + m_dir->path().mid(1)
                                            + QStringLiteral("/./a//../c.txt");
    const QString config = makeDir(QStringLiteral("program-config"));
    QProcess *running = nullptr;
    if (handedOver) {
        running = start({}, work, config);
        QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
        // The second start gets the unclean name and must hand over the clean path.
        QProcess *second = start({name}, work, makeDir(QStringLiteral("second-config")));
        QVERIFY(second->waitForFinished(kTimeoutMs));
        QCOMPARE(second->exitCode(), 0);
    } else {
        running = start({name}, work, config);
        QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
    }
    QCOMPARE(endAndListFiles(*running, config), QStringList{file});
}

void tst_Handoff::relativeNamesWithoutWorkingDirectory_data()
{
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("own start") << false;
    QTest::newRow("hand-off") << true;
}

// A start whose folder has been removed cannot resolve a relative name. It must report this and
// must not let the running copy resolve the name in its own folder.
void tst_Handoff::relativeNamesWithoutWorkingDirectory()
{
    QFETCH(bool, handedOver);

    // The folder the start runs in is removed under it: a relative name names no file
    // there. The running copy's own folder holds a file of that name, which must not be
    // taken for it; an absolute name still opens.
    const QString runningDir = makeDir(QStringLiteral("running"));
    makeFile(runningDir + QStringLiteral("/notes.txt"));
    const QString absolute = makeFile(m_dir->filePath(QStringLiteral("abs.txt")));
    // The script makes a folder, enters it, removes it, and then execs the program inside the
    // folder that is gone.
    const QString script
            = QStringLiteral("mkdir gone && cd gone && rmdir ../gone && exec \"$0\" \"$@\"");
    // notes.txt exists in the running copy's folder; that file must not open. The absolute name
    // must.
    const QStringList arguments{QStringLiteral("notes.txt"), absolute};
    const QString reason = QStringLiteral("working directory");

    const QString config = makeDir(QStringLiteral("program-config"));
    QProcess *running = nullptr;
    if (handedOver) {
        running = start({}, runningDir, config);
        QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
        QProcess *second = start(
                arguments, runningDir, makeDir(QStringLiteral("second-config")), {}, script);
        QVERIFY(second->waitForFinished(kTimeoutMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        // Exit code 1 because one name could not be handed over. The error names the file and the
        // reason.
        QCOMPARE(second->exitCode(), 1);
        const QString error = QString::fromUtf8(second->readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("notes.txt")) && error.contains(reason),
                 qPrintable(error));
    } else {
        running = start(arguments, runningDir, config, {}, script);
        QTRY_VERIFY_WITH_TIMEOUT(serving(), kTimeoutMs);
        QString error;
        QTRY_VERIFY2_WITH_TIMEOUT(
                (error += QString::fromUtf8(running->readAllStandardError())).contains(reason),
                qPrintable(error),
                kTimeoutMs);
    }
    // Only the absolute file is recorded.
    QCOMPARE(endAndListFiles(*running, config), QStringList{absolute});
}

void tst_Handoff::noPrivateRuntimeDirectory_data()
{
    QTest::addColumn<bool>("otherOwner");

    QTest::newRow("runtime directory open to others") << false;
    QTest::newRow("runtime directory of another user") << true;
}

// Without XDG_RUNTIME_DIR, the fallback folder must belong to the user and be closed to others, or
// no socket is used at all.
void tst_Handoff::noPrivateRuntimeDirectory()
{
    QFETCH(bool, otherOwner);

    // Without XDG_RUNTIME_DIR, the runtime directory is runtime-<user> in the temporary
    // folder.
    const passwd *user = ::getpwuid(::geteuid());
    QVERIFY(user);
    const QString temporary = makeDir(QStringLiteral("tmp"));
    const QString runtime
            = makeDir(QStringLiteral("tmp/runtime-") + QString::fromLocal8Bit(user->pw_name));
    const QByteArray nativeRuntime = QFile::encodeName(runtime);
    if (otherOwner) {
        // Handing a folder to another owner needs root; other users skip the row.
        if (::geteuid() != 0)
            QSKIP("Giving a folder to another user needs root.");
        QVERIFY(::chmod(nativeRuntime.constData(), 0700) == 0);
        QVERIFY(::chown(nativeRuntime.constData(), 65534, 65534) == 0);
    } else {
        // 0755 lets others read and enter the folder, so it is not private.
        QVERIFY(::chmod(nativeRuntime.constData(), 0755) == 0);
    }
    // Each start gets no runtime variable and the test's temporary folder as TMPDIR, so it looks
    // for the fallback made above.
    const auto withoutRuntime = [&](QProcessEnvironment &environment) {
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
    };

    // Each start keeps its own files: there is no socket to hand them over.
    const QString dir = makeDir(QStringLiteral("work"));
    const QString firstFile = makeFile(dir + QStringLiteral("/first.txt"));
    const QString secondFile = makeFile(dir + QStringLiteral("/second.txt"));
    const QString firstConfig = makeDir(QStringLiteral("first-config"));
    const QString secondConfig = makeDir(QStringLiteral("second-config"));
    // The first start waits its full stay before the second starts, so the second could hand over
    // if a socket existed.
    QProcess *first = start({firstFile}, dir, firstConfig, withoutRuntime);
    QTest::qWait(kStaysMs);
    QProcess *second = start({secondFile}, dir, secondConfig, withoutRuntime);
    QTest::qWait(kStaysMs);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
    // The first start reports on standard error that it found no private directory.
    const QString error = QString::fromUtf8(first->readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("no private directory")), qPrintable(error));
    // Each start recorded only its own file: nothing was handed over.
    QCOMPARE(endAndListFiles(*first, firstConfig), QStringList{firstFile});
    QCOMPARE(endAndListFiles(*second, secondConfig), QStringList{secondFile});
}

// Builds a main function that creates the application object and runs every test slot.
QTEST_MAIN(tst_Handoff)

#include "tst_handoff.moc"
