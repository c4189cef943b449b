#include "documents/doc_table.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "recovery/journal_file.h"
#include "recovery/recovery.h"
#include "recovery/recovery_journal.h"
#include "support/test_frame.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

RecoveryJournal *journalOf(frmChild *window)
{
    return window->findChild<RecoveryJournal *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList journals()
{
    return QDir(RecoveryJournal::Directory())
            .entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name);
}

// The copies of files beside the journals, whole or being made.
QStringList baseCopies()
{
    return QDir(RecoveryJournal::Directory())
            .entryList({QStringLiteral("*.base"), QStringLiteral("*.base.new")},
                       QDir::Files,
                       QDir::Name);
}

// A copy of the journal (and of its file's copy, when asked) under another name, as if
// written by the process pid (a copy that ran and ended, or one that runs).
QString adopt(const QString &path, qint64 pid, quint64 startTime, bool withBaseCopy = true)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = in.readAll();
    JournalFile::Header header;
    if (!JournalFile::ReadHeader(path, &header))
        qFatal("no header in %s", qPrintable(path));
    const qsizetype headerEnd
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(header))
                      .size();
    header.pid = pid;
    header.startTime = startTime;
    const QString copy = RecoveryJournal::Directory()
                         + QStringLiteral("/%1-%2-9.journal").arg(pid).arg(startTime);
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(copy));
    out.write(JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(header)));
    out.write(bytes.mid(headerEnd));
    const QString base = JournalFile::BaseCopyPath(path);
    if (withBaseCopy && QFile::exists(base))
        QFile::copy(base, JournalFile::BaseCopyPath(copy));
    return copy;
}

// The id of a process that ran and ended.
qint64 endedProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForFinished();
    return process.processId() ? process.processId() : 999999;
}

// ---- the child: a copy of the program that types and is then killed or exits ----------

int runChild()
{
    TestFrame test;
    const QString path = qEnvironmentVariable("RECOVERY_CHILD_FILE");
    frmChild *fromFile = test.open(path);
    fromFile->Text1->SetSelStart(0);
    QTest::keyClicks(fromFile->Text1, QStringLiteral("typed "));
    QTest::keyClick(fromFile->Text1, Qt::Key_Delete);
    frmChild *fresh = test.newDocument();
    QTest::keyClicks(fresh->Text1, QStringLiteral("new text"));
    QTest::keyClick(fresh->Text1, Qt::Key_Return);
    QTest::keyClicks(fresh->Text1, QStringLiteral("second line"));
    QTest::keyClick(fresh->Text1, Qt::Key_Backspace);
    journalOf(fromFile)->Flush(true);
    journalOf(fresh)->Flush(true);
    if (!journalOf(fromFile)->WaitForBaseCopy())
        qFatal("no copy of the file beside its journal");
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    out.write(fromFile->Text1->Text().toHex() + ' ' + fresh->Text1->Text().toHex() + '\n');
    out.flush();
    // Typed after the last flush: may be lost.
    QTest::keyClicks(fresh->Text1, QStringLiteral("unflushed"));
    if (qEnvironmentVariable("RECOVERY_CHILD") == QLatin1String("exit")) {
        test.prompts->messageAnswers = {Prompts::No, Prompts::No};
        test.frame().close();
        return 0;
    }
    for (;;)
        QTest::qWait(1000);
}

} // namespace

class tst_Recovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replayEqualsEditor_data();
    void replayEqualsEditor();
    void firstEditWritesNoText_data();
    void firstEditWritesNoText();
    void killedCopyIsRecovered();
    void normalExitLeavesNoJournal();
    void declineRemovesAndCancelKeeps();
    void changedBaseWarns();
    void withoutBaseCopy_data();
    void withoutBaseCopy();
    void cutJournalGivesIntactPrefix();
    void runningCopysJournalIsLeftAlone();
    void endedCopyNotReapedRunsNoMore();
    void saveAndCloseRemoveJournal();

private:
    QTemporaryDir m_state;
};

void tst_Recovery::init()
{
    QVERIFY(m_state.isValid());
    QDir(m_state.path()).removeRecursively();
    QDir().mkpath(m_state.path());
    qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
}

void tst_Recovery::replayEqualsEditor_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: a new document
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("fill"); // bytes typed into a new document before the edits
    QTest::newRow("new document") << QByteArray() << 1u << 0;
    QTest::newRow("new document, other edits") << QByteArray() << 7u << 0;
    // Its snapshots are written in the background while the edits go on.
    QTest::newRow("big new document") << QByteArray() << 11u << (2 << 20);
    QTest::newRow("UTF-8 file") << QByteArray("caf\xc3\xa9\r\nline\nmore\rend") << 2u << 0;
    QTest::newRow("Windows-1252 file") << QByteArray("\x80\xe9t\xe9\r\n\x00zero", 11) << 3u << 0;
}

// Random edits of every kind (typing, deleting, replacing ranges, bulk replacements,
// undo) with flushes between: the journal replays to the editor's text, byte for byte.
void tst_Recovery::replayEqualsEditor()
{
    QFETCH(QByteArray, file);
    QFETCH(quint32, seed);
    QFETCH(int, fill);
    TestFrame test;
    frmChild *window = file.isEmpty() ? test.newDocument()
                                      : test.open(test.writeFile(QStringLiteral("f"), file));
    TextEditor &editor = *window->Text1;
    editor.ReplaceRange(0, 0, QByteArray("filled\r\n").repeated(fill / 8));
    QRandomGenerator random(seed);
    const QByteArray alphabet("ab\r\n\xc3\xa9xyz ");
    auto randomBytes = [&](int max) {
        QByteArray bytes;
        for (int n = int(random.bounded(max + 1)); n > 0; --n)
            bytes.append(alphabet[random.bounded(int(alphabet.size()))]);
        return bytes;
    };
    for (int step = 0; step < 400; ++step) {
        const qsizetype length = editor.Length();
        const qsizetype from = random.bounded(int(length + 1));
        const qsizetype to = from + random.bounded(int(length - from + 1));
        switch (random.bounded(6)) {
        case 0:
            editor.SetSelStart(from);
            QTest::keyClicks(&editor, QStringLiteral("key"));
            break;
        case 1:
            editor.SetSelStart(from);
            QTest::keyClick(&editor, random.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete);
            break;
        case 2:
            editor.ReplaceRange(from, to, randomBytes(6));
            break;
        case 3:
            editor.BeginUndoAction();
            for (int i = 0; i < 3 && editor.Length() > 0; ++i)
                editor.ReplaceRange(0, std::min<qsizetype>(2, editor.Length()), randomBytes(4));
            editor.EndUndoAction();
            break;
        case 4:
            editor.Undo();
            break;
        default:
            // A bulk change larger than the text: the journal takes a snapshot.
            if (random.bounded(8) == 0)
                editor.ReplaceRange(
                        0, editor.Length(), randomBytes(40).repeated((1 << 15) + fill / 8));
            break;
        }
        if (random.bounded(10) == 0)
            journalOf(window)->Flush();
    }
    RecoveryJournal *journal = journalOf(window);
    journal->Flush(true); // a snapshot being written in the background is waited for
    QVERIFY(!journal->Path().isEmpty());
    const JournalFile::Replayed replayed = JournalFile::ReplayFile(journal->Path());
    QVERIFY(replayed.headerOk);
    QVERIFY(!replayed.damaged);
    QCOMPARE(replayed.encoding, editor.Encoding());
    QVERIFY(replayed.text == editor.Text());
    struct stat journalFile = {};
    QCOMPARE(::stat(QFile::encodeName(journal->Path()).constData(), &journalFile), 0);
    QCOMPARE(int(journalFile.st_mode & 0777), 0600);
    struct stat directory = {};
    QCOMPARE(::stat(QFile::encodeName(RecoveryJournal::Directory()).constData(), &directory), 0);
    QCOMPARE(int(directory.st_mode & 0777), 0700);
}

void tst_Recovery::firstEditWritesNoText_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("file") << true;
    QTest::newRow("new document") << false;
}

// The first edit writes a few bytes at most, whatever the text's size: the text (or a copy
// of its file) is written later, away from the key.
void tst_Recovery::firstEditWritesNoText()
{
    QFETCH(bool, fromFile);
    TestFrame test;
    QByteArray text;
    for (int line = 0; text.size() < (4 << 20); ++line)
        text += "line " + QByteArray::number(line) + " of the big text\r\n";
    const QString path = test.writeFile(QStringLiteral("big.txt"), text);
    frmChild *window = test.newDocument();
    if (fromFile) {
        window = test.open(path);
    } else {
        // A big text that is no file's, then its first edit.
        window->Text1->ReplaceRange(0, 0, text);
        journalOf(window)->Discard();
    }
    QTest::keyClick(window->Text1, Qt::Key_X);
    RecoveryJournal *journal = journalOf(window);
    QVERIFY(!journal->Path().isEmpty());
    QVERIFY(QFileInfo(journal->Path()).size() < 4096);
    QCOMPARE(baseCopies(), QStringList());
    // The flush starts the copy (or the snapshot's write) in the background; the edits
    // meanwhile follow it.
    journal->Flush();
    QTest::keyClick(window->Text1, Qt::Key_Y);
    QCOMPARE(journal->WaitForBaseCopy(), fromFile);
    if (fromFile)
        QCOMPARE(contents(JournalFile::BaseCopyPath(journal->Path())).first(text.size()), text);
    journal->Flush();
    const JournalFile::Replayed replayed = JournalFile::ReplayFile(journal->Path());
    QVERIFY(replayed.text == window->Text1->Text());
    QCOMPARE(replayed.base,
             fromFile ? JournalFile::BaseSource::Copy : JournalFile::BaseSource::None);
}

void tst_Recovery::killedCopyIsRecovered()
{
    TestFrame test;
    const QByteArray original("first line\r\nsecond line\r\n");
    const QString path = test.writeFile(QStringLiteral("doc.txt"), original);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RECOVERY_CHILD"), QStringLiteral("kill"));
    env.insert(QStringLiteral("RECOVERY_CHILD_FILE"), path);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60000) || child.canReadLine());
    while (!child.canReadLine())
        QVERIFY(child.waitForReadyRead(60000));
    const QList<QByteArray> typed = child.readLine().trimmed().split(' ');
    QCOMPARE(typed.size(), 2);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(journals().size(), 2);

    test.prompts->messageAnswers = {Prompts::Yes, Prompts::Yes};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 2);
    QVERIFY(journals().size() == 2); // the recovered windows' own journals
    // They name the file, so a second crash gives the text back under its name again.
    QStringList bases;
    for (const QString &name : journals()) {
        JournalFile::Header header;
        QVERIFY(JournalFile::ReadHeader(QDir(RecoveryJournal::Directory()).filePath(name),
                                        &header));
        bases << header.basePath;
    }
    QVERIFY2(bases.contains(path), qPrintable(bases.join(QLatin1Char(' '))));
    QCOMPARE(baseCopies(), QStringList());
    QHash<QString, QByteArray> texts;
    for (int i = 1; i <= test.frame().module().Docs.Count(); ++i) {
        frmChild *window = test.document(i);
        QCOMPARE(test.entryOf(window).Changed, std::int16_t(-1));
        texts.insert(window->Caption(), window->Text1->Text());
    }
    QCOMPARE(texts.value(path), QByteArray::fromHex(typed[0]));
    QVERIFY(texts.value(path) != original);
    bool newFound = false;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        newFound = newFound || it.value() == QByteArray::fromHex(typed[1]);
    QVERIFY(newFound);
    // Save writes the recovered text to the file, and its journal goes.
    for (int i = 1; i <= test.frame().module().Docs.Count(); ++i) {
        if (test.document(i)->Caption() == path)
            DocumentFiles::Save(*test.document(i));
    }
    QCOMPARE(contents(path), QByteArray::fromHex(typed[0]));
    QCOMPARE(journals().size(), 1);
}

void tst_Recovery::normalExitLeavesNoJournal()
{
    TestFrame test;
    const QString path = test.writeFile(QStringLiteral("doc.txt"), "text\r\n");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RECOVERY_CHILD"), QStringLiteral("exit"));
    env.insert(QStringLiteral("RECOVERY_CHILD_FILE"), path);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY(!child.readAll().isEmpty()); // it typed and flushed
    QCOMPARE(journals(), QStringList());
    QCOMPARE(contents(path), QByteArray("text\r\n"));
}

void tst_Recovery::declineRemovesAndCancelKeeps()
{
    TestFrame test;
    frmChild *window = test.newDocument();
    QTest::keyClicks(window->Text1, QStringLiteral("kept text"));
    journalOf(window)->Flush();
    const QString ended = adopt(journalOf(window)->Path(), endedProcess(), 1);

    test.prompts->messageAnswers = {Prompts::Cancel};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 1);
    QVERIFY(test.prompts->records[0].prompt.contains(QLatin1String("a new document")));
    QVERIFY(QFile::exists(ended));

    test.prompts->messageAnswers = {Prompts::No};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 2);
    QVERIFY(!QFile::exists(ended));
    QCOMPARE(test.frame().module().Docs.Count(), 1); // nothing opened
}

void tst_Recovery::changedBaseWarns()
{
    TestFrame test;
    const QString path = test.writeFile(QStringLiteral("base.txt"), "base text\r\n");
    frmChild *window = test.open(path);
    window->Text1->SetSelStart(4);
    QTest::keyClicks(window->Text1, QStringLiteral(" edited"));
    const QByteArray expected = window->Text1->Text();
    journalOf(window)->Flush();
    QVERIFY(journalOf(window)->WaitForBaseCopy());
    const QString ended = adopt(journalOf(window)->Path(), endedProcess(), 1);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("something else entirely\r\n");
    }
    test.prompts->messageAnswers = {Prompts::Yes};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 1);
    QVERIFY(test.prompts->records[0].prompt.contains(QLatin1String("has changed")));
    frmChild *recovered = test.frame().ActiveDocument();
    QCOMPARE(recovered->Caption(), path);
    QCOMPARE(recovered->Text1->Text(), expected);
    QVERIFY(!QFile::exists(ended));
    QVERIFY(!QFile::exists(JournalFile::BaseCopyPath(ended)));
}

// Without a whole copy of the file (the program ended while it was being made), the
// edits are replayed on the file while it is unchanged; once it has changed, nothing is
// recovered and the question says why.
void tst_Recovery::withoutBaseCopy_data()
{
    QTest::addColumn<bool>("fileChanged");
    QTest::newRow("file unchanged") << false;
    QTest::newRow("file changed") << true;
}

void tst_Recovery::withoutBaseCopy()
{
    QFETCH(bool, fileChanged);
    TestFrame test;
    const QString path = test.writeFile(QStringLiteral("base.txt"), "base text\r\n");
    frmChild *window = test.open(path);
    window->Text1->SetSelStart(4);
    QTest::keyClicks(window->Text1, QStringLiteral(" edited"));
    const QByteArray expected = window->Text1->Text();
    journalOf(window)->Flush();
    QVERIFY(journalOf(window)->WaitForBaseCopy());
    const QString ended = adopt(journalOf(window)->Path(), endedProcess(), 1, false);
    // A copy cut short is no copy.
    QFile cut(JournalFile::BaseCopyPath(ended));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write("base text\r\n");
    cut.close();
    if (fileChanged) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("changed\r\n");
    }
    const int documents = test.frame().module().Docs.Count();
    test.prompts->messageAnswers = {Prompts::Yes};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 1);
    QVERIFY(!QFile::exists(ended));
    QVERIFY(!QFile::exists(cut.fileName()));
    if (fileChanged) {
        QVERIFY(test.prompts->records[0].prompt.contains(QLatin1String("cannot be recovered")));
        QCOMPARE(test.frame().module().Docs.Count(), documents);
    } else {
        QVERIFY(!test.prompts->records[0].prompt.contains(QLatin1String("changed")));
        QCOMPARE(test.frame().ActiveDocument()->Text1->Text(), expected);
    }
}

// A journal cut at any byte recovers the text of its last intact flush and says it is
// damaged; a cut inside the header leaves nothing to recover, and the start goes on.
void tst_Recovery::cutJournalGivesIntactPrefix()
{
    TestFrame test;
    frmChild *window = test.newDocument();
    QList<QByteArray> flushed{QByteArray()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClicks(window->Text1, QStringLiteral("step %1 ").arg(i));
        if (i % 2)
            QTest::keyClick(window->Text1, Qt::Key_Backspace);
        journalOf(window)->Flush();
        flushed << window->Text1->Text();
    }
    QFile file(journalOf(window)->Path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    QRandomGenerator random(5);
    for (int trial = 0; trial < 60; ++trial) {
        const qsizetype cut = random.bounded(int(whole.size()));
        const JournalFile::Replayed replayed = JournalFile::Replay(whole.first(cut));
        if (!replayed.headerOk)
            continue;
        QVERIFY2(flushed.contains(replayed.text), qPrintable(QString::number(cut)));
        // Garbage in place of the tail is no better than a cut.
        QByteArray garbled = whole;
        garbled[cut] = char(garbled[cut] ^ 0x55);
        QVERIFY(flushed.contains(JournalFile::Replay(garbled).text));
    }
    // Through the offer: a cut journal says so; one with a broken header is reported.
    const QString ended = adopt(journalOf(window)->Path(), endedProcess(), 1);
    QVERIFY(QFile::resize(ended, QFileInfo(ended).size() - 3));
    QFile broken(RecoveryJournal::Directory() + QStringLiteral("/1-1-1.journal"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(whole.first(7));
    broken.close();
    // Oldest first: the cut journal, then the broken one.
    test.prompts->messageAnswers = {Prompts::Yes};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 2);
    QVERIFY(test.prompts->records[0].prompt.contains(QLatin1String("damaged")));
    QVERIFY(test.prompts->records[1].prompt.contains(QLatin1String("cannot be read")));
    QVERIFY(!QFile::exists(broken.fileName()));
    QCOMPARE(test.frame().ActiveDocument()->Text1->Text(), flushed[flushed.size() - 2]);
}

void tst_Recovery::runningCopysJournalIsLeftAlone()
{
    TestFrame test;
    frmChild *window = test.newDocument();
    QTest::keyClicks(window->Text1, QStringLiteral("another copy's text"));
    journalOf(window)->Flush();
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(running.waitForStarted());
    const qint64 pid = running.processId();
    const QString other = adopt(journalOf(window)->Path(), pid, JournalFile::ProcessStartTime(pid));
    const QByteArray before = contents(other);
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 0);
    QCOMPARE(contents(other), before);
    running.kill();
    running.waitForFinished();
    // Once that copy has ended, its journal is offered.
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 1);
    QVERIFY(QFile::exists(other)); // cancelled: kept
}

void tst_Recovery::saveAndCloseRemoveJournal()
{
    TestFrame test;
    const QString path = test.writeFile(QStringLiteral("s.txt"), "saved\r\n");
    frmChild *window = test.open(path);
    QTest::keyClicks(window->Text1, QStringLiteral("x"));
    QCOMPARE(journals().size(), 1);
    journalOf(window)->Flush(); // the file's copy is being made
    DocumentFiles::Save(*window);
    QCOMPARE(journals(), QStringList());
    journalOf(window)->WaitForBaseCopy();
    QCOMPARE(baseCopies(), QStringList()); // the copy being made went with its journal
    // Typing after the save starts again on the saved text.
    QTest::keyClicks(window->Text1, QStringLiteral("y"));
    journalOf(window)->Flush();
    QCOMPARE(JournalFile::ReplayFile(journalOf(window)->Path()).text, window->Text1->Text());
    test.prompts->messageAnswers = {Prompts::No};
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(journals(), QStringList());
    QCOMPARE(baseCopies(), QStringList());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("RECOVERY_CHILD"))
        return runChild();
    tst_Recovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

void tst_Recovery::endedCopyNotReapedRunsNoMore()
{
    // A copy killed a moment ago whose parent has not reaped it yet is a zombie: its
    // journal is offered at once, not taken for a running copy's.
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        ::pause(); // until killed
        ::_exit(0);
    }
    ::close(ready[1]);
    JournalFile::Header header;
    header.pid = child;
    header.startTime = JournalFile::ProcessStartTime(child);
    header.bootId = JournalFile::BootId();
    QVERIFY(header.startTime != 0);
    QVERIFY(JournalFile::WriterRuns(header));
    ::kill(child, SIGKILL);
    // Dead but not reaped: wait until the kernel shows it so, without reaping it.
    siginfo_t info{};
    QVERIFY(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) == 0);
    QVERIFY(!JournalFile::WriterRuns(header));
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
}

#include "tst_recovery.moc"
