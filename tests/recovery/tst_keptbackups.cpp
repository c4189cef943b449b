// Copies of old text that a write in place keeps: when the copy of the program that wrote
// was killed in the middle (or could not put the old text back), the next start offers the
// copy by name and puts it back, removes it or keeps it; it leaves a running copy's alone
// and passes over whatever else lies in the state directory.

#include "documents/safe_save.h"
#include "frame/frmparent.h"
#include "recovery/kept_backups.h"
#include "support/file_attributes.h"
#include "support/test_frame.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kOld = QByteArray("old line of the file\r\n").repeated(400);
const QByteArray kNew = QByteArray("new text\n").repeated(600);
// What the file holds after the killed write: the first half of the new text over the old.
const QByteArray kMixed = kNew.left(kNew.size() / 2) + kOld.mid(kNew.size() / 2);

// ---- the child: a copy of the program that writes a file in place ----------------------
//
// "kill": it writes half of the new text, says so on its standard output and waits to be
// killed. "fail": the file turns immutable after half of the new text, so that neither the
// rest nor the old text can go in; it prints the save's message and exits.
int runChild()
{
    const QString path = qEnvironmentVariable("KEPT_CHILD_FILE");
    const bool fail = qEnvironmentVariable("KEPT_CHILD") == QLatin1String("fail");
    const QString message = SafeSave::Write(path, [&](QIODevice &device) {
        device.write(kNew.left(kNew.size() / 2));
        if (fail) {
            if (!setImmutable(path, true))
                ::_exit(3);
            return device.write(kNew.mid(kNew.size() / 2)) > 0;
        }
        SafeSave::WriteAll(STDOUT_FILENO, "writing\n");
        for (;;)
            ::pause();
    });
    SafeSave::WriteAll(STDOUT_FILENO, message.toUtf8());
    return 0;
}

// The files (of any kind) in the state directory.
QStringList stateFiles()
{
    return QDir(SafeSave::StateDirectory())
            .entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

class tst_KeptBackups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unfinishedWriteIsOffered_data();
    void unfinishedWriteIsOffered();
    void strangeFilesArePassedOver_data();
    void strangeFilesArePassedOver();

private:
    // Writes kOld to m_path, with a second link so that a save writes it in place, and
    // saves new text over it in a child that ends as told; message receives the save's
    // message when the child ends by itself. m_noImmutable says when the file system
    // cannot make the file immutable.
    void endedWrite(const QString &ending, QByteArray *message = nullptr);

    QTemporaryDir m_state;
    QString m_path;  // the file written in place
    QString m_other; // its second link
    bool m_noImmutable = false;
};

void tst_KeptBackups::init()
{
    QVERIFY(m_state.isValid());
    QDir(m_state.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_state.filePath(QStringLiteral("state"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.filePath(QStringLiteral("state"))));
    m_path = m_state.filePath(QStringLiteral("notes.txt"));
    m_other = m_state.filePath(QStringLiteral("other.txt"));
    m_noImmutable = false;
}

void tst_KeptBackups::endedWrite(const QString &ending, QByteArray *message)
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kOld) == kOld.size());
    file.close();
    QCOMPARE(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(m_other).constData()),
             0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KEPT_CHILD"), ending);
    env.insert(QStringLiteral("KEPT_CHILD_FILE"), m_path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    if (ending == QLatin1String("fail")) {
        QVERIFY(child.waitForFinished(60000));
        m_noImmutable = child.exitCode() == 3;
        QVERIFY(m_noImmutable || child.exitCode() == 0);
        if (message)
            *message = child.readAll();
        return;
    }
    auto killChild = qScopeGuard([&child] {
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
    });
    while (!child.canReadLine())
        QVERIFY(child.waitForReadyRead(60000));
    QCOMPARE(child.readLine(), QByteArray("writing\n"));
    // While the writer runs, its copy is its own: a start asks nothing about it and
    // leaves the copy and its record as they are.
    QCOMPARE(stateFiles().size(), 2);
    const QByteArray record
            = contents(SafeSave::StateDirectory() + QLatin1Char('/') + stateFiles()[1]);
    TestFrame running;
    KeptBackups::Offer(running.frame());
    QCOMPARE(running.prompts->records.size(), 0);
    QCOMPARE(stateFiles().size(), 2);
    QCOMPARE(contents(SafeSave::StateDirectory() + QLatin1Char('/') + stateFiles()[1]), record);
}

void tst_KeptBackups::unfinishedWriteIsOffered_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("how");  // what the question says of the write
    QTest::addColumn<bool>("refused"); // the file takes no writing when the user says Yes

    const QString killed = QStringLiteral("Quillix ended while writing");
    QTest::newRow("killed, put back") << "kill" << int(Prompts::Yes) << killed << false;
    QTest::newRow("killed, removed") << "kill" << int(Prompts::No) << killed << false;
    QTest::newRow("killed, kept") << "kill" << int(Prompts::Cancel) << killed << false;
    QTest::newRow("killed, file refuses the old text")
            << "kill" << int(Prompts::Yes) << killed << true;
    QTest::newRow("old text not put back, put back now")
            << "fail" << int(Prompts::Yes) << QStringLiteral("could not be put back") << false;
}

void tst_KeptBackups::unfinishedWriteIsOffered()
{
    QFETCH(QString, ending);
    QFETCH(int, answer);
    QFETCH(QString, how);
    QFETCH(bool, refused);

    QByteArray said;
    auto mutableAgain = qScopeGuard([this] { setImmutable(m_path, false); });
    endedWrite(ending, &said);
    if (QTest::currentTestFailed())
        return;
    if (m_noImmutable)
        QSKIP("cannot make a file immutable here");
    if (ending == QLatin1String("fail"))
        QVERIFY2(said.contains("could not be put back"), said.constData());
    QVERIFY(setImmutable(m_path, false) || ending != QLatin1String("fail"));
    QCOMPARE(contents(m_path), kMixed);
    const QStringList left = stateFiles();
    QCOMPARE(left.size(), 2);
    const QString backup = SafeSave::StateDirectory() + QLatin1Char('/') + left[0];
    QCOMPARE(left[1], left[0] + QLatin1String(SafeSave::kOwnerSuffix));
    QCOMPARE(contents(backup), kOld);

    if (refused && !setImmutable(m_path, true))
        QSKIP("cannot make a file immutable here");

    TestFrame test;
    test.prompts->messageAnswers = {answer};
    KeptBackups::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), refused ? 2 : 1);
    const QString question = test.prompts->records[0].prompt;
    QVERIFY2(question.contains(how), qPrintable(question));
    QVERIFY2(question.contains(m_path), qPrintable(question));
    QVERIFY2(question.contains(backup), qPrintable(question));
    QVERIFY2(question.contains(QLatin1String("mix of old and new text")), qPrintable(question));
    QCOMPARE(test.prompts->records[0].style & 7, int(Prompts::YesNoCancel));

    if (refused) { // said so, and both stay for the next start
        const QString message = test.prompts->records[1].prompt;
        QVERIFY2(message.contains(m_path), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("Operation not permitted")), qPrintable(message));
        QVERIFY2(message.contains(backup), qPrintable(message));
        QCOMPARE(test.prompts->records[1].style, int(Prompts::Exclamation));
        QVERIFY(setImmutable(m_path, false));
        QCOMPARE(contents(m_path), kMixed);
        QCOMPARE(stateFiles(), left);
        return;
    }
    switch (answer) {
    case Prompts::Yes: // the old bytes are back, exactly, through both links
        QCOMPARE(contents(m_path), kOld);
        QCOMPARE(contents(m_other), kOld);
        QCOMPARE(stateFiles(), QStringList());
        break;
    case Prompts::No:
        QCOMPARE(contents(m_path), kMixed);
        QCOMPARE(stateFiles(), QStringList());
        break;
    default: // kept for the next start, which asks again
        QCOMPARE(contents(m_path), kMixed);
        QCOMPARE(stateFiles(), left);
        KeptBackups::Offer(test.frame());
        QCOMPARE(test.prompts->records.size(), 2);
        QCOMPARE(test.prompts->records[1].prompt, question);
        QCOMPARE(stateFiles(), left);
    }
    QCOMPARE(test.prompts->records.size(), answer == Prompts::Cancel ? 2 : 1);
}

void tst_KeptBackups::strangeFilesArePassedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed"); // the strange record and copy go without a question

    QTest::newRow("record of random bytes") << "random" << false;
    QTest::newRow("record too long") << "too long" << false;
    QTest::newRow("record with a relative file name") << "relative" << false;
    QTest::newRow("record without its writer") << "no writer" << false;
    QTest::newRow("record is a link to a whole record") << "link to record" << false;
    QTest::newRow("record is a link to a FIFO") << "link to fifo" << false;
    QTest::newRow("record is a FIFO") << "fifo" << false;
    QTest::newRow("copy is a link to a file") << "copy link" << false;
    QTest::newRow("copy is a directory") << "copy directory" << false;
    QTest::newRow("copy is a FIFO") << "copy fifo" << false;
    QTest::newRow("copy of another length") << "copy cut" << false;
    QTest::newRow("record without its copy") << "no copy" << true;
    QTest::newRow("empty record without its copy") << "empty, no copy" << true;
    QTest::newRow("copy not finished when the writer ended") << "unfinished" << true;
}

void tst_KeptBackups::strangeFilesArePassedOver()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    // A copy left by a killed write, offered as ever beside the strange one.
    endedWrite(QStringLiteral("kill"));
    if (QTest::currentTestFailed())
        return;
    const QStringList left = stateFiles();
    QCOMPARE(left.size(), 2);
    const QDir state(SafeSave::StateDirectory());
    const QByteArray record = contents(state.filePath(left[1]));
    const QString elsewhere = m_state.filePath(QStringLiteral("elsewhere"));
    const QString copy = state.filePath(QStringLiteral("strange.txt.Ab12Cd"));
    const QString owner = copy + QLatin1String(SafeSave::kOwnerSuffix);
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    auto mkfifo = [](const QString &path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    auto without = [&record](const char *key) {
        QList<QByteArray> lines = record.split('\n');
        lines.removeIf([key](const QByteArray &line) { return line.startsWith(key); });
        return lines.join('\n');
    };
    QByteArray relative = record;
    relative.replace(QFile::encodeName(m_path), "notes.txt");

    bool made = true;
    if (kind == "random") {
        QByteArray noise(4096, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char(QRandomGenerator::global()->bounded(256));
        made = write(owner, noise) && write(copy, kOld);
    } else if (kind == "too long") {
        made = write(owner, record + QByteArray("x=y\n").repeated(20000)) && write(copy, kOld);
    } else if (kind == "relative") {
        made = relative != record && write(owner, relative) && write(copy, kOld);
    } else if (kind == "no writer") {
        made = write(owner, without("pid=")) && write(copy, kOld);
    } else if (kind == "link to record") {
        made = write(elsewhere, record) && QFile::link(elsewhere, owner) && write(copy, kOld);
    } else if (kind == "link to fifo") {
        made = mkfifo(elsewhere) && QFile::link(elsewhere, owner) && write(copy, kOld);
    } else if (kind == "fifo") {
        made = mkfifo(owner) && write(copy, kOld);
    } else if (kind == "copy link") {
        made = write(owner, record) && write(elsewhere, kOld) && QFile::link(elsewhere, copy);
    } else if (kind == "copy directory") {
        made = write(owner, record) && QDir().mkdir(copy);
    } else if (kind == "copy fifo") {
        made = write(owner, record) && mkfifo(copy);
    } else if (kind == "copy cut") {
        made = write(owner, record) && write(copy, kOld.left(100));
    } else if (kind == "no copy") {
        made = write(owner, record);
    } else if (kind == "empty, no copy") {
        made = write(owner, {});
    } else if (kind == "unfinished") {
        made = write(owner, without("size=")) && write(copy, kOld.left(100));
    }
    QVERIFY(made);
    const QStringList strange = stateFiles();

    TestFrame test;
    test.prompts->messageAnswers = {Prompts::No, Prompts::No};
    KeptBackups::Offer(test.frame());
    // Only the killed write's copy is offered, and it goes.
    QCOMPARE(test.prompts->records.size(), 1);
    QVERIFY(test.prompts->records[0].prompt.contains(state.filePath(left[0])));
    QCOMPARE(contents(m_path), kMixed);
    QStringList expected = strange;
    expected.removeAll(left[0]);
    expected.removeAll(left[1]);
    if (removed)
        expected.clear();
    QCOMPARE(stateFiles(), expected);
    QVERIFY(QFileInfo(copy).isDir() == (kind == "copy directory"));
    if (kind == "copy link" || kind == "link to record")
        QCOMPARE(contents(elsewhere), kind == "copy link" ? kOld : record);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("KEPT_CHILD"))
        return runChild();
    QApplication app(argc, argv);
    tst_KeptBackups test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keptbackups.moc"
