#include "documents/doc_table.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "frame/startup.h"
#include "platform/process_identity.h"
#include "platform/text_editor.h"
#include "recovery/journal_file.h"
#include "recovery/recovery.h"
#include "recovery/recovery_journal.h"
#include "support/test_frame.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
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

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// The header of a journal of a copy that ran and ended; with a file, its batches apply to
// the file's bytes as they are now.
JournalFile::Header endedHeader(const QString &file = {})
{
    JournalFile::Header header;
    header.pid = endedProcess();
    header.startTime = 1;
    header.bootId = ProcessIdentity::BootId();
    header.basePath = file;
    header.baseIsFile = !file.isEmpty()
                        && JournalFile::FileStamp(file, &header.baseSize, &header.baseModifiedNs);
    return header;
}

QByteArray headerRecord(const JournalFile::Header &header)
{
    return JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(header));
}

// The base record of a journal whose batches apply to these bytes.
QByteArray baseRecord(const QByteArray &bytes)
{
    return JournalFile::record(JournalFile::BaseRecord, sha1(bytes));
}

QByteArray insertRecord(qint64 pos, const QByteArray &bytes)
{
    QByteArray batch;
    JournalFile::appendInsert(batch, pos, bytes);
    return JournalFile::record(JournalFile::BatchRecord, batch);
}

QByteArray snapshotRecord(const QByteArray &text)
{
    return JournalFile::record(JournalFile::SnapshotRecord, QByteArray(1, '\0') + text);
}

// A journal of records in the recovery directory, as an ended copy left it.
QString writeJournal(const QByteArray &records, const QString &name = QStringLiteral("1-1-1"))
{
    QDir().mkpath(RecoveryJournal::Directory());
    QFile::setPermissions(RecoveryJournal::Directory(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path
            = RecoveryJournal::Directory() + QLatin1Char('/') + name + QStringLiteral(".journal");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(records) != records.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A whole base copy beside the journal: the bytes, and a footer with the hash of hashOf
// (of the bytes themselves unless told).
void writeBaseCopy(const QString &journal,
                   const QByteArray &bytes,
                   const QByteArray &hashOf = QByteArray(),
                   bool whole = true)
{
    QFile file(JournalFile::BaseCopyPath(journal));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(bytes);
    if (whole)
        file.write(JournalFile::baseFooter(bytes.size(), sha1(hashOf.isNull() ? bytes : hashOf)));
}

// Sets the file's modification time (ns since the epoch).
void setModified(const QString &path, qint64 modifiedNs)
{
    const timespec times[2]
            = {{0, UTIME_OMIT}, {time_t(modifiedNs / 1000000000), long(modifiedNs % 1000000000)}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// Makes a sparse file of size bytes (nothing of it is written but tail, at its end).
void makeSparse(const QString &path, qint64 size, const QByteArray &tail = QByteArray())
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, size - tail.size()) != 0
        || ::pwrite(fd, tail.constData(), size_t(tail.size()), size - tail.size()) != tail.size())
        qFatal("cannot make %s", qPrintable(path));
    ::close(fd);
}

// ---- a start of the program: the frame's Load as main() runs it ------------------------

// Writes each question to standard output, as "asked", the captions of the document
// windows at that moment (hex, comma-separated) and the question, and answers it with a
// line of standard input (yes, no, cancel; none: Cancel, or OK where that is all).
class StdinPrompts : public Prompts
{
public:
    explicit StdinPrompts(frmParent &frame)
        : m_frame(frame)
    {}
    int MsgBox(const QString &prompt, int style, const QString &) override
    {
        QByteArrayList captions;
        const DocTable &Docs = m_frame.module().Docs;
        for (int i = 1; i <= Docs.Count(); ++i)
            captions << Docs[i].Frm->Caption().toUtf8().toHex();
        QString shown = prompt;
        shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::printf("asked %s %s\n", captions.join(',').constData(), qPrintable(shown));
        std::fflush(stdout);
        char line[64] = {};
        const QByteArray answer
                = std::fgets(line, sizeof line, stdin) ? QByteArray(line).trimmed() : QByteArray();
        if (answer == "yes")
            return Yes;
        if (answer == "no")
            return No;
        return (style & 7) == OKOnly ? OK : Cancel;
    }
    QString InputBox(const QString &, const QString &, const QString &) override { return {}; }
    void Beep() override {}

private:
    frmParent &m_frame;
};

// The start: the files of RECOVERY_START_FILES (one a line) on its command line. At the
// end it writes each document window as "window", its caption and its text (hex).
int runStart()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    frmParent frame;
    frame.setPrompts(std::make_unique<StdinPrompts>(frame));
    frame.cdlDlg1.setBackend(std::make_unique<ScriptedDialogs>());
    QList<CommandLine::File> files;
    for (const QString &name :
         qEnvironmentVariable("RECOVERY_START_FILES").split('\n', Qt::SkipEmptyParts))
        files.append({name, 0});
    Startup::Load(frame, files, QDir::currentPath());
    const DocTable &Docs = frame.module().Docs;
    for (int i = 1; i <= Docs.Count(); ++i)
        std::printf("window %s %s\n",
                    Docs[i].Frm->Caption().toUtf8().toHex().constData(),
                    Docs[i].Frm->Text1->Text().toHex().constData());
    std::fflush(stdout);
    // The frame and its windows are not taken down: what they would remove stays, as
    // after a kill.
    ::_exit(0);
}

// What a start asked and opened.
struct Started
{
    bool finished = false;
    QStringList asked; // the questions
    QList<QStringList> captionsWhenAsked;
    QList<QPair<QString, QByteArray>> windows; // caption, text
    QString errors;                            // its standard error
};

// Starts a copy of the program (this test as runStart) with its files; answers go to
// its standard input.
void startProgram(QProcess &process, const QString &runtime, const QStringList &files = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RECOVERY_CHILD"), QStringLiteral("start"));
    env.insert(QStringLiteral("RECOVERY_START_FILES"), files.join(QLatin1Char('\n')));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
}

// Waits for the start to end; one that has not ended within a minute (waiting on a FIFO,
// say) is killed and counts as not finished.
Started finishStart(QProcess &process)
{
    Started started;
    started.finished = process.waitForFinished(60000);
    if (!started.finished) {
        process.kill();
        process.waitForFinished();
    }
    started.errors = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.value(0) == "asked") {
            QStringList captions;
            for (const QByteArray &caption : fields.value(1).split(','))
                if (!caption.isEmpty())
                    captions << QString::fromUtf8(QByteArray::fromHex(caption));
            started.captionsWhenAsked << captions;
            started.asked << QString::fromLocal8Bit(
                    line.mid(fields[0].size() + fields[1].size() + 2));
        } else if (fields.value(0) == "window") {
            started.windows.append({QString::fromUtf8(QByteArray::fromHex(fields.value(1))),
                                    QByteArray::fromHex(fields.value(2))});
        }
    }
    return started;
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
    void replayedOnlyOntoItsBase_data();
    void replayedOnlyOntoItsBase();
    void replayMatchesEditByEdit_data();
    void replayMatchesEditByEdit();
    void badJournalsAtStart_data();
    void badJournalsAtStart();
    void onlyOneStartOffersAJournal();
    void recoveredFileOpensOnce_data();
    void recoveredFileOpensOnce();
    void frameIsDrawnBeforeAJournalIsRead();
    void cutJournalGivesIntactPrefix();
    void runningCopysJournalIsLeftAlone();
    void endedCopyNotReapedRunsNoMore();
    void saveAndCloseRemoveJournal();

private:
    QTemporaryDir m_state;
    QTemporaryDir m_runtime; // the started copies' runtime directory
};

void tst_Recovery::init()
{
    QVERIFY(m_state.isValid());
    QVERIFY(m_runtime.isValid());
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
    // Batches on a file follow its whole copy; a snapshot being written in the background
    // is waited for.
    journal->WaitForBaseCopy();
    journal->Flush(true);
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
    journalOf(window)->Flush(true); // with the copy of the file its batches follow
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

// The batches after a base record are replayed on the bytes whose hash the record holds:
// a whole copy of them beside the journal, else the file while its bytes are those,
// whatever its time says. Otherwise nothing is rebuilt and the question says why. An older
// build's batches (before any base record) are replayed only on a whole copy.
void tst_Recovery::replayedOnlyOntoItsBase_data()
{
    QTest::addColumn<bool>("baseRecord");
    QTest::addColumn<QString>("copy"); // none, whole, cut (short, no footer), other bytes
    // as it was; touched (same bytes, a later time); same length (other bytes of the same
    // length, the time set back); changed; gone
    QTest::addColumn<QString>("file");
    // recovered; warned (recovered, with the warning that the file has changed); or a part
    // of the question that says why nothing can be recovered
    QTest::addColumn<QString>("outcome");

    QTest::newRow("file as it was") << true << "none"
                                    << "as it was"
                                    << "recovered";
    QTest::newRow("file touched") << true << "none"
                                  << "touched"
                                  << "recovered";
    QTest::newRow("copy cut short, file as it was") << true << "cut"
                                                    << "as it was"
                                                    << "recovered";
    QTest::newRow("copy of other bytes, file as it was") << true << "other bytes"
                                                         << "as it was"
                                                         << "recovered";
    QTest::newRow("whole copy, file as it was") << true << "whole"
                                                << "as it was"
                                                << "recovered";
    QTest::newRow("whole copy, other bytes of the same length") << true << "whole"
                                                                << "same length"
                                                                << "warned";
    QTest::newRow("whole copy, file changed") << true << "whole"
                                              << "changed"
                                              << "warned";
    QTest::newRow("other bytes of the same length, time set back")
            << true << "none"
            << "same length"
            << "has changed since (its bytes differ from those the changes were made to)";
    QTest::newRow("copy cut short, file changed") << true << "cut"
                                                  << "changed"
                                                  << "has changed since";
    QTest::newRow("file gone") << true << "none"
                               << "gone"
                               << "cannot be read (No such file or directory)";
    QTest::newRow("older journal, whole copy, file changed") << false << "whole"
                                                             << "changed"
                                                             << "warned";
    QTest::newRow("older journal, no copy, file as it was") << false << "none"
                                                            << "as it was"
                                                            << "the copy of";
}

void tst_Recovery::replayedOnlyOntoItsBase()
{
    QFETCH(bool, baseRecord);
    QFETCH(QString, copy);
    QFETCH(QString, file);
    QFETCH(QString, outcome);
    TestFrame test;
    const QByteArray original("base text\r\n");
    const QString path = test.writeFile(QStringLiteral("base.txt"), original);
    const JournalFile::Header header = endedHeader(path);
    const QString journal
            = writeJournal(headerRecord(header) + (baseRecord ? ::baseRecord(original) : "")
                           + insertRecord(4, " edited"));
    if (copy == QLatin1String("whole"))
        writeBaseCopy(journal, original);
    else if (copy == QLatin1String("cut"))
        writeBaseCopy(journal, original, {}, false);
    else if (copy == QLatin1String("other bytes"))
        writeBaseCopy(journal, "other text\r\n");
    if (file == QLatin1String("touched")) {
        setModified(path, header.baseModifiedNs + 5000000000);
    } else if (file == QLatin1String("same length")) {
        test.writeFile(QStringLiteral("base.txt"), "BASE TEXT\r\n");
        setModified(path, header.baseModifiedNs);
        QVERIFY(JournalFile::BaseFileUnchanged(header)); // as far as size and time tell
    } else if (file == QLatin1String("changed")) {
        test.writeFile(QStringLiteral("base.txt"), "changed\r\n");
    } else if (file == QLatin1String("gone")) {
        QVERIFY(QFile::remove(path));
    }
    const int documents = test.frame().module().Docs.Count();
    test.prompts->messageAnswers = {Prompts::Yes};
    Recovery::Offer(test.frame());
    QCOMPARE(test.prompts->records.size(), 1);
    const QString prompt = test.prompts->records[0].prompt;
    QVERIFY(!QFile::exists(journal));
    QVERIFY(!QFile::exists(JournalFile::BaseCopyPath(journal)));
    if (outcome == QLatin1String("recovered") || outcome == QLatin1String("warned")) {
        QVERIFY2(!prompt.contains(QLatin1String("cannot be recovered")), qPrintable(prompt));
        QCOMPARE(prompt.contains(QLatin1String("has changed since")),
                 outcome == QLatin1String("warned"));
        frmChild *recovered = test.frame().ActiveDocument();
        QCOMPARE(recovered->Caption(), path);
        QCOMPARE(recovered->Text1->Text(), QByteArray("base edited text\r\n"));
    } else {
        QVERIFY2(prompt.contains(QLatin1String("cannot be recovered: "))
                         && prompt.contains(outcome),
                 qPrintable(prompt));
        QCOMPARE(test.frame().module().Docs.Count(), documents);
    }
}

void tst_Recovery::replayMatchesEditByEdit_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("spread"); // how far from the last edit the next one may be
    QTest::newRow("typing near the start") << 1u << 40;
    QTest::newRow("edits anywhere") << 2u << 1;
}

// Batches replayed on a text give what applying their edits one by one to the bytes gives,
// wherever the edits are and however they alternate.
void tst_Recovery::replayMatchesEditByEdit()
{
    QFETCH(quint32, seed);
    QFETCH(int, spread);
    QRandomGenerator random(seed);
    QByteArray text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    QByteArray journal = headerRecord(endedHeader()) + snapshotRecord(text);
    qsizetype caret = 100;
    for (int flush = 0; flush < 60; ++flush) {
        QByteArray batch;
        for (int edit = int(random.bounded(1, 300)); edit > 0; --edit) {
            if (spread > 1 || random.bounded(4) == 0)
                caret = std::clamp<qsizetype>(
                        caret + random.bounded(2 * spread + 1) - spread, 0, text.size());
            else
                caret = random.bounded(int(text.size() + 1));
            if (random.bounded(3) == 0 && caret < text.size()) {
                const qsizetype length
                        = std::min<qsizetype>(random.bounded(1, 9), text.size() - caret);
                JournalFile::appendDelete(batch, caret, length);
                text.remove(caret, length);
            } else {
                const QByteArray bytes
                        = QByteArray::number(random.generate()).left(random.bounded(1, 9));
                JournalFile::appendInsert(batch, caret, bytes);
                text.insert(caret, bytes);
                caret += bytes.size();
            }
        }
        journal += JournalFile::record(JournalFile::BatchRecord, batch);
    }
    const JournalFile::Replayed replayed = JournalFile::Replay(journal);
    QVERIFY(!replayed.damaged);
    QVERIFY(replayed.text == text);
}

// What a start does with journals it cannot or need not offer: anything that is not a
// regular file is passed over with a line on standard error, without waiting on it; one
// too large to be read now is kept with a message; one that holds no change, or whose text
// is its file's, goes without a question. Each row is a real start that must end.
void tst_Recovery::badJournalsAtStart_data()
{
    QTest::addColumn<QString>("kind");
    // A part of the one message; empty: none. One that keeps the journal says so.
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("kept");            // the journal (or what is at its name) stays
    QTest::addColumn<QString>("error");        // a part of standard error
    QTest::addColumn<QByteArray>("recovered"); // the text of the window recovered

    const QString kept = QStringLiteral("is kept for a later start, but not offered now: ");
    QTest::newRow("FIFO at the base copy") << "fifo copy"
                                           << "Unsaved changes to" << false
                                           << "1-1-1.base is passed over: it is not a regular file."
                                           << QByteArray("base edited text\r\n");
    QTest::newRow("journal a link to a FIFO")
            << "link journal"
            << "" << true << "1-1-1.journal is passed over: it is a symbolic link." << QByteArray();
    QTest::newRow("journal a FIFO")
            << "fifo journal"
            << "" << true << "1-1-1.journal is passed over: it is not a regular file."
            << QByteArray();
    QTest::newRow("file a FIFO") << "fifo file"
                                 << "cannot be read (it is not a regular file)" << false
                                 << "base.txt is passed over: it is not a regular file."
                                 << QByteArray();
    QTest::newRow("journal of 40 GiB")
            << "huge journal" << kept + "it is 40960 MiB, and Quillix reads less than 4112 MiB"
            << true << "" << QByteArray();
    QTest::newRow("base copy of 3 GiB")
            << "huge copy"
            << "1-1-1.base is 3072 MiB, and Quillix reads less than 2048 MiB" << true << ""
            << QByteArray();
    QTest::newRow("file of 3 GiB") << "huge file"
                                   << "base.txt is 3072 MiB, and Quillix reads less than 2048 MiB"
                                   << true << "" << QByteArray();
    QTest::newRow("header only") << "header"
                                 << "" << false << "" << QByteArray();
    QTest::newRow("header and base record") << "base record"
                                            << "" << false << "" << QByteArray();
    QTest::newRow("text equal to the file (saved before the end)")
            << "saved"
            << "" << false << "" << QByteArray();
}

void tst_Recovery::badJournalsAtStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, asked);
    QFETCH(bool, kept);
    QFETCH(QString, error);
    QFETCH(QByteArray, recovered);
    TestFrame test;
    constexpr qint64 kGiB = qint64(1) << 30;
    const QByteArray original("base text\r\n");
    const QString path = test.writeFile(QStringLiteral("base.txt"), original);
    if (kind == QLatin1String("huge file"))
        makeSparse(path, 3 * kGiB);
    const QByteArray header = headerRecord(endedHeader(path));
    const QByteArray edit = insertRecord(4, " edited");
    const QString journal = RecoveryJournal::Directory() + QStringLiteral("/1-1-1.journal");
    const QByteArray copy = QFile::encodeName(JournalFile::BaseCopyPath(journal));
    if (kind == QLatin1String("header")) {
        writeJournal(header);
    } else if (kind == QLatin1String("base record")) {
        writeJournal(header + baseRecord(original));
        writeBaseCopy(journal, original);
    } else if (kind == QLatin1String("saved")) {
        writeJournal(header + baseRecord(original) + edit);
        writeBaseCopy(journal, original);
        test.writeFile(QStringLiteral("base.txt"), "base edited text\r\n");
    } else if (kind == QLatin1String("link journal") || kind == QLatin1String("fifo journal")) {
        writeJournal({}); // the directory
        QFile::remove(journal);
        const QString fifo = kind == QLatin1String("fifo journal")
                                     ? journal
                                     : test.dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (fifo != journal)
            QVERIFY(QFile::link(fifo, journal));
    } else {
        writeJournal(header + baseRecord(kind == QLatin1String("huge file") ? "other" : original)
                     + edit);
        if (kind == QLatin1String("fifo copy"))
            QCOMPARE(::mkfifo(copy.constData(), 0600), 0);
        if (kind == QLatin1String("fifo file")) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        if (kind == QLatin1String("huge journal"))
            QVERIFY(QFile::resize(journal, 40 * kGiB));
        if (kind == QLatin1String("huge copy"))
            makeSparse(copy,
                       3 * kGiB + JournalFile::kBaseFooterBytes,
                       JournalFile::baseFooter(3 * kGiB, sha1(original)));
    }
    QProcess start;
    startProgram(start, m_runtime.path());
    start.write("yes\n");
    start.closeWriteChannel();
    const Started started = finishStart(start);
    QVERIFY2(started.finished, "the start did not end");
    QVERIFY2(started.errors.contains(error), qPrintable(started.errors));
    if (asked.isEmpty()) {
        QCOMPARE(started.asked, QStringList());
    } else {
        QCOMPARE(started.asked.size(), 1);
        QVERIFY2(started.asked[0].contains(asked), qPrintable(started.asked[0]));
        QCOMPARE(started.asked[0].startsWith(QStringLiteral("The recovery journal ") + journal
                                             + QStringLiteral(" is kept for a later start")),
                 kept);
    }
    QCOMPARE(QFileInfo(journal).isSymLink() || QFileInfo::exists(journal), kept);
    if (!recovered.isEmpty())
        QVERIFY(started.windows.contains({path, recovered}));
}

// Two starts at once: the one that offers a journal holds it; the other passes over it
// without a word, so that the text is not recovered twice.
void tst_Recovery::onlyOneStartOffersAJournal()
{
    TestFrame test;
    const QByteArray original("base text\r\n");
    const QString path = test.writeFile(QStringLiteral("base.txt"), original);
    const QString journal = writeJournal(headerRecord(endedHeader(path)) + baseRecord(original)
                                         + insertRecord(4, " edited"));
    QProcess first;
    startProgram(first, m_runtime.path());
    while (!first.peek(1 << 16).contains("asked "))
        QVERIFY2(first.waitForReadyRead(60000), "the first start asked nothing");

    QProcess second;
    startProgram(second, m_runtime.path());
    second.closeWriteChannel();
    const Started passed = finishStart(second);
    QVERIFY(passed.finished);
    QCOMPARE(passed.asked, QStringList());
    QVERIFY2(!passed.errors.contains(QLatin1String("1-1-1")), qPrintable(passed.errors));
    QVERIFY(QFile::exists(journal));

    first.write("yes\n");
    first.closeWriteChannel();
    const Started offered = finishStart(first);
    QVERIFY(offered.finished);
    QCOMPARE(offered.asked.size(), 1);
    QVERIFY(offered.windows.contains({path, QByteArray("base edited text\r\n")}));
    QVERIFY(!QFile::exists(journal));
}

void tst_Recovery::recoveredFileOpensOnce_data()
{
    QTest::addColumn<bool>("throughLink"); // the command line names the file by a link
    QTest::newRow("its name") << false;
    QTest::newRow("a link to it") << true;
}

// The question comes before the command line's files open; a file named there that is
// also the recovered one is the recovered window, not a second window of the same name.
void tst_Recovery::recoveredFileOpensOnce()
{
    QFETCH(bool, throughLink);
    TestFrame test;
    const QByteArray original("base text\r\n");
    const QString path = test.writeFile(QStringLiteral("base.txt"), original);
    const QString other = test.writeFile(QStringLiteral("other.txt"), "other\r\n");
    writeJournal(headerRecord(endedHeader(path)) + baseRecord(original)
                 + insertRecord(4, " edited"));
    QString named = path;
    if (throughLink) {
        named = test.dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(path, named));
    }
    QProcess start;
    startProgram(start, m_runtime.path(), {other, named});
    start.write("yes\n");
    start.closeWriteChannel();
    const Started started = finishStart(start);
    QVERIFY(started.finished);
    QCOMPARE(started.asked.size(), 1);
    QCOMPARE(started.captionsWhenAsked[0], QStringList{QStringLiteral("Document1")});
    const QList<QPair<QString, QByteArray>> windows{{path, "base edited text\r\n"},
                                                    {other, "other\r\n"}};
    QCOMPARE(started.windows, windows);
}

// A start has not run its event loop when it offers a journal: the frame is drawn before
// the journal is read, and so before the question.
void tst_Recovery::frameIsDrawnBeforeAJournalIsRead()
{
    class Paints : public QObject
    {
    public:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            count += event->type() == QEvent::Paint && qobject_cast<QWidget *>(watched);
            return false;
        }
        int count = 0;
    };
    class CountingPrompts : public ScriptedPrompts
    {
    public:
        int MsgBox(const QString &prompt, int style, const QString &title) override
        {
            paintsWhenAsked = paints->count;
            return ScriptedPrompts::MsgBox(prompt, style, title);
        }
        Paints *paints = nullptr;
        int paintsWhenAsked = -1;
    };
    writeJournal(headerRecord(endedHeader()) + snapshotRecord("kept text"));
    Paints paints;
    qApp->installEventFilter(&paints);
    TestFrame test;
    auto prompts = std::make_unique<CountingPrompts>();
    CountingPrompts *asked = prompts.get();
    asked->paints = &paints;
    test.frame().setPrompts(std::move(prompts));
    Recovery::Offer(test.frame());
    qApp->removeEventFilter(&paints);
    QCOMPARE(asked->records.size(), 1);
    QVERIFY(asked->paintsWhenAsked > 0);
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
    const QString other = adopt(journalOf(window)->Path(), pid, ProcessIdentity::StartTime(pid));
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
    journalOf(window)->WaitForBaseCopy();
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
    if (qEnvironmentVariable("RECOVERY_CHILD") == QLatin1String("start"))
        return runStart();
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
    header.startTime = ProcessIdentity::StartTime(child);
    header.bootId = ProcessIdentity::BootId();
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
