/*
 * Tests opening, saving, inserting and closing documents in a TestFrame, whose prompts and file
 * dialogs record what they were asked. Each test queues the answers those dialogs and message
 * boxes will give, runs a command, then checks the file on disk, the table entry's Changed and
 * HasFile, the captions and the recorded prompts. POSIX calls such as stat, chmod, chown, mkfifo
 * and umask check modes, owners and special files. Some rows skip themselves depending on whether
 * the process runs as root.
 */
#include "documents/child_menus.h"
#include "documents/closing.h"
#include "documents/document_files.h"
#include "documents/file_names.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "html/html_toolbar.h"
#include "platform/menu_items.h"
#include "platform/text_editor.h"
#include "platform/text_file_loader.h"
#include "platform/toolbar.h"
#include "search/frmfind.h"
#include "support/test_frame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permission bits of a file, not following a final symbolic link when asked.
int modeOf(const QString &path, bool followLink = true)
{
    struct stat info = {};
    const QByteArray name = QFile::encodeName(path);
    const int rc = followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    // The mask 07777 keeps the setuid, setgid and sticky bits besides rwx, which the 06755 row
    // needs. A failed stat or lstat gives -1, which never equals a mode.
    return rc == 0 ? int(info.st_mode & 07777) : -1;
}

int currentUmask()
{
    // umask can only be read by setting it, so it is set to 0 and put straight back. A mask of
    // 022, for example, makes the new-file row expect 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(mask);
}

QStringList captions(TestFrame &t)
{
    QStringList out;
    // The document table is 1-based, so the list holds entries 1 to Count in table order.
    for (int i = 1; i <= t.frame().module().Docs.Count(); ++i)
        out << t.document(i)->Caption();
    return out;
}

QString recentCaption(const QAction *item)
{
    // A hidden recent-files item reads as empty, so an unused slot compares equal to an empty
    // string.
    return item->isVisible() ? MenuItems::caption(item) : QString();
}

QByteArray allByteValues()
{
    QByteArray bytes;
    // All 256 byte values in order, followed by one more NUL: 257 bytes in total. The row expects
    // them saved unchanged with CR LF appended.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    bytes.append('\0');
    return bytes;
}

} // namespace

class tst_DocumentFiles : public QObject
{
    Q_OBJECT

private slots:
    void savedBytes_data();
    void savedBytes();
    void roundTrip_data();
    void roundTrip();
    void openChoosesTheWindow_data();
    void openChoosesTheWindow();
    void sameFileTwiceGivesTwoWindows();
    void severalFilesFromOneDialog();
    void htmlToolbarAfterOpen_data();
    void htmlToolbarAfterOpen();
    void dialogProposals_data();
    void dialogProposals();
    void fileExtension_data();
    void fileExtension();
    void filterIndexFor_data();
    void filterIndexFor();
    void saveAsOntoExistingFile_data();
    void saveAsOntoExistingFile();
    void failedSaveAs();
    void saveOntoReadOnlyFile();
    void saveKeepsTheMode_data();
    void saveKeepsTheMode();
    void saveKeepsTheOwner();
    void saveThroughLinks_data();
    void saveThroughLinks();
    void openRefusesWhatIsNoFile_data();
    void openRefusesWhatIsNoFile();
    void awkwardPaths_data();
    void awkwardPaths();
    void savePromptOnClose_data();
    void savePromptOnClose();
    void unchangedWindowClosesWithoutPrompt_data();
    void unchangedWindowClosesWithoutPrompt();
    void exitStopsAtCancel();
    void insertChosenFiles_data();
    void insertChosenFiles();
    void tooLargeFilesSayWhy_data();
    void absoluteNames_data();
    void absoluteNames();
    void tooLargeFilesSayWhy();
    void longLinesMadeOpenAgain_data();
    void longLinesMadeOpenAgain();
};

void tst_DocumentFiles::savedBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("onDisk");

    // Each row expects the file to end in CR LF. Text already ending in CR LF is written as is.
    // Anything else gets one appended, even empty text and text ending in a lone CR or LF; for
    // example, abc followed by CR is saved as abc, CR, CR, LF.
    QTest::newRow("no line end gets CR LF") << QByteArray("abc") << QByteArray("abc\r\n");
    QTest::newRow("CR LF at the end stays alone") << QByteArray("abc\r\n") << QByteArray("abc\r\n");
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("empty text") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("lone LF inside is kept") << QByteArray("a\nb") << QByteArray("a\nb\r\n");
    QTest::newRow("lone LF at the end") << QByteArray("abc\n") << QByteArray("abc\n\r\n");
    QTest::newRow("lone CR at the end") << QByteArray("abc\r") << QByteArray("abc\r\r\n");
    QTest::newRow("every byte value and NUL") << allByteValues() << allByteValues() + "\r\n";
}

void tst_DocumentFiles::savedBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, onDisk);

    TestFrame t;
    const QString path = t.writeFile("saved.txt", "old contents\r\n");
    frmChild *window = t.open(path);
    QVERIFY(window);
    // The editor's text replaces the file's old contents, so the check shows Save writes the
    // editor's bytes over the whole file.
    window->Text1->SetText(text);
    QCOMPARE(window->Text1->Text(), text);

    QVERIFY(DocumentFiles::Save(*window));
    QCOMPARE(contents(path), onDisk);
    QCOMPARE(window->Caption(), path);
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(0));
    QCOMPARE(t.prompts->records.size(), 0);
    QCOMPARE(t.dialogs->fileRequests.size(), 0); // a window with a file asks for no name
}

void tst_DocumentFiles::roundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("three bytes") << QByteArray("abc") << QByteArray("abc\r\n");
    // The lone high byte of the invalid row and the two-byte sequence of the valid row must both
    // come back byte for byte. Only files without a final CR LF gain one.
    QTest::newRow("invalid UTF-8") << QByteArray("caf\xE9\r\n") << QByteArray("caf\xE9\r\n");
    QTest::newRow("valid UTF-8") << QByteArray("caf\xC3\xA9\r\n") << QByteArray("caf\xC3\xA9\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("\r\n");
}

void tst_DocumentFiles::roundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);

    TestFrame t;
    const QString path = t.writeFile("round.txt", file);
    frmChild *window = t.open(path);
    QVERIFY(window);
    QCOMPARE(window->Caption(), path);
    // A loaded file is marked as having a file and as unchanged, and the editor holds its bytes
    // exactly.
    QCOMPARE(t.entryOf(window).HasFile, std::int16_t(1));
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(0));
    QCOMPARE(window->Text1->Text(), file);

    QVERIFY(DocumentFiles::Save(*window));
    QCOMPARE(contents(path), saved);
    QCOMPARE(t.prompts->records.size(), 0);
}

void tst_DocumentFiles::openChoosesTheWindow_data()
{
    QTest::addColumn<bool>("startWithWindow");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<int>("windows");

    // With no window, a new one is made, and an untouched new document takes the file. A typed-in
    // document, or one already holding a file, keeps its text, and the file goes into a second
    // window.
    QTest::newRow("no window: a new one") << false << false << false << 1;
    QTest::newRow("untouched new document is reused") << true << false << false << 1;
    QTest::newRow("changed document keeps its text") << true << true << false << 2;
    QTest::newRow("document with a file keeps it") << true << false << true << 2;
}

void tst_DocumentFiles::openChoosesTheWindow()
{
    QFETCH(bool, startWithWindow);
    QFETCH(bool, typed);
    QFETCH(bool, hasFile);
    QFETCH(int, windows);

    TestFrame t;
    const QString path = t.writeFile("open.txt", "file text\r\n");
    frmChild *first = nullptr;
    if (startWithWindow)
        first = t.newDocument();
    if (typed)
        QTest::keyClicks(first->Text1, "typed");
    // Opening other.txt lands in the untouched new document, so the table still has one entry, now
    // with a file.
    if (hasFile) {
        first = t.open(t.writeFile("other.txt", "other\r\n"));
        QCOMPARE(t.frame().module().Docs.Count(), 1);
    }

    frmChild *opened = t.open(path);
    DocTable &Docs = t.frame().module().Docs;
    QCOMPARE(Docs.Count(), windows);
    // The opened file is expected in the last slot, so a kept first window stays at index 1 with
    // its own text.
    QCOMPARE(opened, t.document(windows));
    QCOMPARE(opened->Caption(), path);
    QCOMPARE(opened->Text1->Text(), QByteArray("file text\r\n"));
    QCOMPARE(Docs[windows].Changed, std::int16_t(0));
    QCOMPARE(Docs[windows].HasFile, std::int16_t(1));
    QVERIFY(!opened->Text1->CanUndo()); // loading is no edit to undo
    if (windows == 2) {
        QCOMPARE(t.document(1), first);
        QCOMPARE(first->Text1->Text(),
                 typed ? QByteArray("typed") : QByteArray(hasFile ? "other\r\n" : ""));
    }
}

void tst_DocumentFiles::sameFileTwiceGivesTwoWindows()
{
    TestFrame t;
    const QString path = t.writeFile("twice.txt", "x");
    // Opening the same path again does not reuse its window: each Open adds one, so both captions
    // are the path.
    t.open(path);
    t.open(path);
    QCOMPARE(captions(t), QStringList({path, path}));
}

void tst_DocumentFiles::severalFilesFromOneDialog()
{
    TestFrame t;
    const QString a = t.writeFile("a", "A");
    const QString b = t.writeFile("b", "B");
    const QString c = t.writeFile("c", "C");
    t.newDocument(); // untouched: the first file goes into it
    // One dialog answer carries three paths. The untouched document takes a, and two new windows
    // take b and c.
    t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{a, b, c}, 0});

    DocumentFiles::OpenChosenFiles(t.frame());
    QCOMPARE(t.dialogs->fileRequests.size(), 1);
    QVERIFY(t.dialogs->fileRequests.last().multiSelect);
    QVERIFY(t.dialogs->fileRequests.last().mustExist);
    // FileName is expected as the folder followed by each chosen name, with a NUL character before
    // each name.
    QCOMPARE(t.frame().cdlDlg1.FileName,
             t.dir.path() + QChar(0) + "a" + QChar(0) + "b" + QChar(0) + "c");
    QCOMPARE(captions(t), QStringList({a, b, c}));
    QCOMPARE(t.document(2)->Text1->Text(), QByteArray("B"));
    // The last file opened, c, is expected to be the active document.
    QCOMPARE(t.frame().ActiveDocument(), t.document(3));
    QCOMPARE(t.prompts->records.size(), 0);
}

void tst_DocumentFiles::htmlToolbarAfterOpen_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("visible");

    // The rows probe the first 1000 bytes. In x998 + <> the closing > is byte 1000 and the toolbar
    // shows. A < starting at byte 1001, or a > only after byte 1000, does not show it. Neither
    // does a > that comes before the first <.
    const QByteArray x998(998, 'x');
    const QByteArray x1000(1000, 'x');
    QTest::newRow("a tag") << QByteArray("<p>x</p>") << true;
    QTest::newRow("plain text") << QByteArray("just words\r\n") << false;
    QTest::newRow("\">\" before \"<\" only") << QByteArray("a > b < c") << false;
    QTest::newRow("\"<>\" ending at byte 1000") << x998 + "<>" << true;
    QTest::newRow("first \"<\" beyond 1000 bytes") << x1000 + "<p>" << false;
    QTest::newRow("\">\" only beyond 1000 bytes") << "a<b" + x1000 + ">" << false;
}

void tst_DocumentFiles::htmlToolbarAfterOpen()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, visible);

    TestFrame t;
    t.newDocument();
    // The toolbar starts in the opposite state to the expected one, so the check shows that
    // opening the file set it.
    t.frame().tlbHtml->setVisible(!visible);
    t.open(t.writeFile("probe.txt", file));
    QCOMPARE(t.frame().tlbHtml->isVisibleTo(&t.frame()), visible);
    // LooksLikeHtml on the first 1000 bytes must agree with what opening did to the toolbar.
    QCOMPARE(DocumentFiles::LooksLikeHtml(file.left(1000)), visible);
}

void tst_DocumentFiles::dialogProposals_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("file"); // in the temporary folder; empty: the new Document2
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("filterIndex"); // 0-based, as the dialog gets it

    // Save As proposes the document's name: the caption Document2 for a new document, the file's
    // name for a file. Open instead proposes a pattern: *.* for a new document, otherwise * plus
    // the extension as written, such as *.TXT.
    QTest::newRow("Save As, new document") << true << ""
                                           << ""
                                           << "Document2" << 1;
    QTest::newRow("Open, new document") << false << ""
                                        << ""
                                        << "*.*" << 0;
    QTest::newRow("Save As, html file") << true << "web/index.html"
                                        << "web/"
                                        << "index.html" << 0;
    QTest::newRow("Open, html file") << false << "web/index.html"
                                     << "web/"
                                     << "*.html" << 0;
    QTest::newRow("Open, upper-case TXT") << false << "NOTES.TXT"
                                          << ""
                                          << "*.TXT" << 1;
}

void tst_DocumentFiles::dialogProposals()
{
    QFETCH(bool, save);
    QFETCH(QString, file);
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(int, filterIndex);

    TestFrame t;
    // Two new documents, so the one under test is entry 2, captioned Document2. A file, when the
    // row has one, is opened into that untouched second window.
    t.newDocument();
    frmChild *window = t.newDocument();
    if (!file.isEmpty()) {
        QVERIFY(QDir(t.dir.path()).mkpath(QFileInfo(file).path()));
        window = t.open(t.writeFile(file, "text"));
        QCOMPARE(window, t.document(2));
    }
    const QString caption = window->Caption();
    const QString expectedDirectory = t.dir.path() + "/" + directory;

    CommonDialog &dialog = t.frame().cdlDlg1;
    if (save) {
        // No file answer is queued, so the dialog comes back cancelled and both calls return
        // false.
        QVERIFY(!Module1::SaveDocumentAs(t.frame(), 2)); // the dialog is cancelled
    } else {
        QString result = "not cleared";
        // Open must clear its output even when cancelled, hence the non-empty starting value.
        QVERIFY(!Module1::AskOpenFileName(t.frame(), &result));
        QCOMPARE(result, QString());
    }
    QCOMPARE(t.dialogs->fileRequests.size(), 1);
    const DialogBackend::FileRequest request = t.dialogs->fileRequests.last();
    QCOMPARE(request.save, save);
    // A new document proposes no folder. A file proposes its own folder, for example the temporary
    // folder plus web/ for web/index.html.
    QCOMPARE(request.directory, file.isEmpty() ? QString() : expectedDirectory);
    QCOMPARE(request.fileName, fileName);
    QCOMPARE(request.filterIndex, filterIndex);
    QCOMPARE(request.multiSelect, !save);
    // The request carries a 0-based filter index, while cdlDlg1.FilterIndex keeps the 1-based one:
    // 1 in the request is 2 in the dialog.
    QCOMPARE(dialog.FilterIndex, filterIndex + 1);
    if (save)
        QCOMPARE(dialog.FileName, caption);
    // A cancelled dialog changes nothing about the window.
    QCOMPARE(window->Caption(), caption);
    QCOMPARE(t.prompts->records.size(), 0);
}

void tst_DocumentFiles::fileExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");

    QTest::newRow("html file") << "/web/index.html"
                               << "html";
    QTest::newRow("name without folder") << "notes.txt"
                                         << "txt";
    QTest::newRow("dot only in a folder name") << "/old.dir/readme"
                                               << "readme";
    // Only the part after the last dot counts, so b.tar.gz yields gz.
    QTest::newRow("two dots") << "/a/b.tar.gz"
                              << "gz";
    QTest::newRow("new document caption") << "Document1"
                                          << "";
    QTest::newRow("folder") << "/web/"
                            << "";
}

void tst_DocumentFiles::fileExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(Module1::FileExtension(path), extension);
}

void tst_DocumentFiles::filterIndexFor_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("forOpen");
    QTest::addColumn<int>("forSave");

    // Lower-case txt, asp, htm, html and the prefixes listed select filter 1 for both dialogs.
    // Upper-case TXT, rtf and fragments that are no such prefix select 2. An empty extension gives
    // 1 for Open but 2 for Save.
    for (const char *text : {"txt", "asp", "htm", "html", "t", "tx", "a", "as", "h", "ht"})
        QTest::newRow(text) << QString::fromLatin1(text) << 1 << 1;
    for (const char *text : {"TXT", "rtf", "x", "xt", "sp", "tas", "pht"})
        QTest::newRow(text) << QString::fromLatin1(text) << 2 << 2;
    QTest::newRow("empty") << QString() << 1 << 2;
}

void tst_DocumentFiles::filterIndexFor()
{
    QFETCH(QString, extension);
    QFETCH(int, forOpen);
    QFETCH(int, forSave);
    QCOMPARE(FileNames::FilterIndexFor(extension, false), forOpen);
    QCOMPARE(FileNames::FilterIndexFor(extension, true), forSave);
}

void tst_DocumentFiles::saveAsOntoExistingFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");

    // The Overwrite question takes its answer from messageAnswers. Cancel leaves the old file and
    // the document unsaved; OK writes new plus the final CR LF.
    QTest::newRow("Cancel keeps the file") << int(Prompts::Cancel) << false;
    QTest::newRow("OK replaces it") << int(Prompts::OK) << true;
}

void tst_DocumentFiles::saveAsOntoExistingFile()
{
    QFETCH(int, answer);
    QFETCH(bool, written);

    TestFrame t;
    const QString path = t.writeFile("existing.txt", "old contents\r\n");
    frmChild *window = t.newDocument();
    QTest::keyClicks(window->Text1, "new");
    t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{path}, 0});
    t.prompts->messageAnswers << answer;

    QCOMPARE(Module1::SaveDocumentAs(t.frame(), 1), written);
    QCOMPARE(t.prompts->records.size(), 1);
    QCOMPARE(t.prompts->records[0].prompt, path + QStringLiteral("\r\rOverwrite?"));
    QCOMPARE(t.prompts->records[0].style, Prompts::OKCancel | Prompts::Question);
    QCOMPARE(contents(path), written ? QByteArray("new\r\n") : QByteArray("old contents\r\n"));
    QCOMPARE(window->Caption(), written ? path : QStringLiteral("Document1"));
    // Changed -1 marks the document as changed and 0 as unchanged. HasFile follows whether the
    // write happened.
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(written ? 0 : -1));
    QCOMPARE(t.entryOf(window).HasFile, std::int16_t(written ? 1 : 0));
}

void tst_DocumentFiles::failedSaveAs()
{
    TestFrame t;
    // The folder missing does not exist, so the write fails, and the message gives ENOENT's text
    // on its own line after the path.
    const QString path = t.dir.filePath("missing/new.txt");
    frmChild *window = t.newDocument();
    QTest::keyClicks(window->Text1, "text");
    t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{path}, 0});

    QVERIFY(!DocumentFiles::Save(*window));
    QCOMPARE(t.prompts->records.size(), 1);
    QCOMPARE(t.prompts->records[0].style, int(Prompts::Exclamation));
    QCOMPARE(t.prompts->records[0].prompt,
             "Can't save file: " + path + "\r\rNo such file or directory");
    QVERIFY(!QFileInfo::exists(path));
    // A failed Save As leaves everything as before: caption Document1, changed, without a file,
    // same text.
    QCOMPARE(window->Caption(), QStringLiteral("Document1"));
    QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
    QCOMPARE(t.entryOf(window).HasFile, std::int16_t(0));
    QCOMPARE(window->Text1->Text(), QByteArray("text"));
    // The name chosen still heads the recent files.
    QCOMPARE(recentCaption(t.frame().menus->mnuFileRecent[1]), "&1 " + path);
}

void tst_DocumentFiles::saveOntoReadOnlyFile()
{
    TestFrame t;
    const QString path = t.writeFile("readonly.txt", "old\r\n");
    frmChild *window = t.open(path);
    // Made read-only only after opening, so the open succeeds and just the save meets the missing
    // write permission.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QTest::keyClicks(window->Text1, "new ");

    // Either outcome is accepted. On failure, one Exclamation prompt with some reason, the old
    // contents, mode 0444 and Changed still -1 are expected.
    if (DocumentFiles::Save(*window)) {
        // Root may write anyway; then the file still keeps its mode.
        QCOMPARE(contents(path), QByteArray("new old\r\n"));
        QCOMPARE(modeOf(path), 0444);
        QCOMPARE(t.prompts->records.size(), 0);
        QCOMPARE(t.entryOf(window).Changed, std::int16_t(0));
    } else {
        QCOMPARE(t.prompts->records.size(), 1);
        QCOMPARE(t.prompts->records[0].style, int(Prompts::Exclamation));
        QVERIFY(!t.prompts->records[0].prompt.isEmpty());
        QCOMPARE(contents(path), QByteArray("old\r\n"));
        QCOMPARE(modeOf(path), 0444);
        QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
    }
}

void tst_DocumentFiles::saveKeepsTheMode_data()
{
    QTest::addColumn<int>("mode"); // -1: no file there before
    QTest::addColumn<int>("expected");

    // The setuid and setgid bits (06000) must survive the save along with 0755. A file first made
    // by Save As gets 0666 less the process umask.
    QTest::newRow("0640 stays 0640") << 0640 << 0640;
    QTest::newRow("0755 stays 0755") << 0755 << 0755;
    QTest::newRow("06755 keeps setuid and setgid") << 06755 << 06755;
    QTest::newRow("new file: 0666 less the umask") << -1 << (0666 & ~currentUmask());
}

void tst_DocumentFiles::saveKeepsTheMode()
{
    QFETCH(int, mode);
    QFETCH(int, expected);

    TestFrame t;
    const QString path = t.dir.filePath("mode.txt");
    frmChild *window = t.newDocument();
    window->Text1->SetText("text");
    if (mode >= 0) {
        t.writeFile("mode.txt", "old\r\n");
        // For an existing file, WriteDocument writes entry 1 to the path directly with no dialog.
        // The other branch goes through Save, which asks for a name.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        QCOMPARE(Module1::WriteDocument(t.frame(), 1, path), true);
    } else {
        t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{path}, 0});
        QVERIFY(DocumentFiles::Save(*window));
    }
    QCOMPARE(contents(path), QByteArray("text\r\n"));
    QCOMPARE(modeOf(path), expected);
    // No temporary file is left behind.
    QCOMPARE(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"mode.txt"}));
}

void tst_DocumentFiles::saveKeepsTheOwner()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    TestFrame t;
    const QString path = t.writeFile("owned.txt", "old\r\n");
    const QByteArray name = QFile::encodeName(path);
    // uid 1234 and gid 1235 differ from root's 0, so the check shows the save keeps the file's
    // owner and group.
    QCOMPARE(::chown(name.constData(), 1234, 1235), 0);
    frmChild *window = t.open(path);
    window->Text1->SetText("new");
    QVERIFY(DocumentFiles::Save(*window));
    QCOMPARE(contents(path), QByteArray("new\r\n"));
    struct stat info = {};
    QCOMPARE(::stat(name.constData(), &info), 0);
    QCOMPARE(int(info.st_uid), 1234);
    QCOMPARE(int(info.st_gid), 1235);
}

void tst_DocumentFiles::saveThroughLinks_data()
{
    QTest::addColumn<QStringList>("links"); // each links to the next; the last to target.txt

    QTest::newRow("absolute link") << QStringList({"abs"});
    QTest::newRow("relative link") << QStringList({"rel"});
    QTest::newRow("chain of two links") << QStringList({"first", "second"});
}

void tst_DocumentFiles::saveThroughLinks()
{
    QFETCH(QStringList, links);

    TestFrame t;
    const QString target = t.writeFile("target.txt", "old\r\n");
    // Mode 0600 on the target is checked after the save, to show the write went through the links
    // and kept the target's mode.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    QStringList linkPaths;
    // Built from the last link back: each link points at the next name, and the last at
    // target.txt. The rel row stores a bare name, which resolves against the link's own folder;
    // the others store an absolute path. prepend keeps linkPaths in the row's order.
    for (qsizetype i = links.size() - 1; i >= 0; --i) {
        const QString to = i + 1 < links.size() ? links[i + 1] : QStringLiteral("target.txt");
        const QString linkTarget = links[i] == "rel" ? to : t.dir.filePath(to);
        QVERIFY(QFile::link(linkTarget, t.dir.filePath(links[i])));
        linkPaths.prepend(t.dir.filePath(links[i]));
    }

    frmChild *window = t.open(linkPaths.first());
    QCOMPARE(window->Caption(), linkPaths.first());
    QCOMPARE(window->Text1->Text(), QByteArray("old\r\n"));
    window->Text1->SetText("new");
    QVERIFY(DocumentFiles::Save(*window));

    QCOMPARE(contents(target), QByteArray("new\r\n"));
    QCOMPARE(modeOf(target), 0600);
    // Each link must still be a symbolic link after the save, not a regular file put in its place.
    for (const QString &link : linkPaths)
        QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    // The caption stays the name of the first link, not the target's name.
    QCOMPARE(window->Caption(), linkPaths.first());
}

void tst_DocumentFiles::openRefusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    // Reasons come from the C library's strerror, read in the local encoding, to match the text
    // the system reports.
    const auto system = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QTest::newRow("missing file") << "missing" << system(ENOENT);
    QTest::newRow("directory") << "directory" << system(EISDIR);
    QTest::newRow("device /dev/zero") << "device"
                                      << "Not a regular file";
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
    QTest::newRow("file unreadable by its mode") << "unreadable" << system(EACCES);
    // %1 stands for the test's folder.
    QTest::newRow("link to a missing file") << "dangling"
                                            << "It is a link to %1/gone, which does not exist.";
    QTest::newRow("loop of links") << "loop" << system(ELOOP);
}

// The message names the file and, on a line of its own, the reason.
void tst_DocumentFiles::openRefusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    TestFrame t;
    QString path = t.dir.filePath("thing");
    if (kind == "directory") {
        QVERIFY(QDir(t.dir.path()).mkdir("thing"));
    } else if (kind == "device") {
        path = "/dev/zero";
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "unreadable") {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its mode");
        t.writeFile("thing", "secret");
        // No permission bits at all. Root reads such a file regardless, hence the skip just above.
        QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
    } else if (kind == "dangling") {
        // thing points to hop, and hop to gone. The message is expected to name gone, the end of
        // the chain.
        QVERIFY(QFile::link(t.dir.filePath("hop"), path));
        QVERIFY(QFile::link(t.dir.filePath("gone"), t.dir.filePath("hop")));
    } else if (kind == "loop") {
        QVERIFY(QFile::link(t.dir.filePath("hop"), path));
        // thing and hop point at each other, so resolving either runs into a loop, ELOOP.
        QVERIFY(QFile::link(path, t.dir.filePath("hop")));
    }
    // The untouched document is made after the setup. The checks then show that a refused Open
    // neither fills it, nor opens another window, nor adds a recent file.
    frmChild *first = t.newDocument();

    Module1::OpenDocument(t.frame(), path);
    QCOMPARE(t.prompts->records.size(), 1);
    QCOMPARE(t.prompts->records[0].prompt,
             "Can't open file: " + path + "\r\r" + reason.arg(t.dir.path()));
    QCOMPARE(t.prompts->records[0].style, int(Prompts::Exclamation));
    QCOMPARE(t.frame().module().Docs.Count(), 1);
    QCOMPARE(t.frame().ActiveDocument(), first);
    QCOMPARE(first->Caption(), QStringLiteral("Document1"));
    QCOMPARE(first->Text1->Text(), QByteArray());
    QCOMPARE(t.entryOf(first).Changed, std::int16_t(0));
    QCOMPARE(t.entryOf(first).HasFile, std::int16_t(0));
    QVERIFY(!t.frame().menus->mnuFileRecent[1]->isVisible());
}

void tst_DocumentFiles::awkwardPaths_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("spaces") << "a b  c.txt";
    QTest::newRow("quotes") << "we \"q\" 'x'.txt";
    QTest::newRow("ampersands") << "R&D && more.txt";
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("über Ærø 日本.txt");
    QTest::newRow("all together") << QString::fromUtf8("we \"q\" & ü.txt");
    // In Qt, [*] in a window title is replaced by the modified mark, so this row checks the
    // caption still reads the path as given.
    QTest::newRow("Qt title marker") << "draft [*].txt";
}

void tst_DocumentFiles::awkwardPaths()
{
    QFETCH(QString, name);

    TestFrame t;
    const QString path = t.writeFile(name, "old\r\n");
    frmChild *window = t.open(path);
    QVERIFY(window);
    QCOMPARE(window->Caption(), path);
    QCOMPARE(window->Text1->Text(), QByteArray("old\r\n"));
    window->Text1->SetText("new");
    QVERIFY(DocumentFiles::Save(*window));
    QCOMPARE(contents(path), QByteArray("new\r\n"));
    QCOMPARE(t.prompts->records.size(), 0);

    // An & in a menu text marks a mnemonic, so the item's text doubles each &. MenuItems::caption
    // is expected to give back the plain path.
    QString shown = path;
    shown.replace("&", "&&");
    // Both the frame's and the document window's Recent files menus must show the saved path as
    // item 1.
    for (QAction *item : {t.frame().menus->mnuFileRecent[1], window->menus->mnuFileRecent[1]}) {
        QCOMPARE(recentCaption(item), "&1 " + path);
        QCOMPARE(item->text(), "&1 " + shown);
    }
    // The recent item opens the same path again.
    window->menus->mnuFileRecent[1]->trigger();
    QCOMPARE(captions(t), QStringList({path, path}));
    // The second window reads the saved bytes, new plus CR LF.
    QCOMPARE(t.document(2)->Text1->Text(), QByteArray("new\r\n"));
}

void tst_DocumentFiles::savePromptOnClose_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("chooseExisting"); // the Save As dialog picks existing.txt
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("onDisk"); // existing.txt afterwards

    // Answers are used one per prompt: first the close question, then, for a new document, the
    // Overwrite question after Save As picks existing.txt. The record count must equal the answer
    // count. A Yes with no file answer queued means Save As is cancelled.
    const QByteArray old("old\r\n");
    QTest::newRow("No: closes, nothing written")
            << true << QList<int>{Prompts::No} << false << true << old;
    QTest::newRow("Cancel: stays") << true << QList<int>{Prompts::Cancel} << false << false << old;
    QTest::newRow("Yes with a file: written, closes")
            << true << QList<int>{Prompts::Yes} << false << true << QByteArray("xold\r\n");
    QTest::newRow("Yes, new document, Save As cancelled")
            << false << QList<int>{Prompts::Yes} << false << false << old;
    QTest::newRow("Yes, Overwrite answered Cancel")
            << false << QList<int>{Prompts::Yes, Prompts::Cancel} << true << false << old;
    QTest::newRow("Yes, Overwrite answered OK") << false << QList<int>{Prompts::Yes, Prompts::OK}
                                                << true << true << QByteArray("x\r\n");
}

void tst_DocumentFiles::savePromptOnClose()
{
    QFETCH(bool, withFile);
    QFETCH(QList<int>, answers);
    QFETCH(bool, chooseExisting);
    QFETCH(bool, closes);
    QFETCH(QByteArray, onDisk);

    TestFrame t;
    const QString path = t.writeFile("existing.txt", "old\r\n");
    QPointer<frmChild> window = withFile ? t.open(path) : t.newDocument();
    // Typing x at the caret's start makes the opened file's text xold plus CR LF, which Yes
    // writes. A new document becomes just x, which OK writes over existing.txt as x plus CR LF.
    QTest::keyClicks(window->Text1, "x");
    const QString caption = window->Caption();
    t.prompts->messageAnswers = answers;
    if (chooseExisting)
        t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{path}, 0});

    // close() answers whether the window went. If it stays, its text, caption and Changed -1 are
    // expected untouched.
    QCOMPARE(window->close(), closes);
    QVERIFY(!t.prompts->records.isEmpty());
    QCOMPARE(t.prompts->records[0].prompt, "Do you want to save changes to:\r\r" + caption + " ?");
    QCOMPARE(t.prompts->records[0].style, Prompts::YesNoCancel | Prompts::Exclamation);
    QCOMPARE(t.prompts->records.size(), answers.size());
    QCOMPARE(contents(path), onDisk);
    QCOMPARE(t.frame().module().Docs.Count(), closes ? 0 : 1);
    if (!closes) {
        QVERIFY(window);
        QCOMPARE(window->Text1->Text(), withFile ? QByteArray("xold\r\n") : QByteArray("x"));
        QCOMPARE(t.entryOf(window).Changed, std::int16_t(-1));
        QCOMPARE(window->Caption(), caption);
    }
}

void tst_DocumentFiles::unchangedWindowClosesWithoutPrompt_data()
{
    QTest::addColumn<QString>("kind");

    // Four ways a window can be unchanged: new, holding the HTML skeleton, freshly opened, or
    // saved after typing. None may ask about saving.
    QTest::newRow("new document") << "new";
    QTest::newRow("untouched HTML skeleton") << "html";
    QTest::newRow("opened file") << "file";
    QTest::newRow("saved after typing") << "saved";
}

void tst_DocumentFiles::unchangedWindowClosesWithoutPrompt()
{
    QFETCH(QString, kind);

    TestFrame t;
    frmChild *window = t.newDocument();
    if (kind == "html") {
        // The skeleton goes into the untouched window itself, as the text check on window shows,
        // so the table keeps one entry.
        Module1::NewHtmlDocument(t.frame());
        QCOMPARE(window->Text1->Text(), Module1::kHtmlSkeleton);
    } else if (kind == "file" || kind == "saved") {
        window = t.open(t.writeFile("file.txt", "text\r\n"));
    }
    if (kind == "saved") {
        QTest::keyClicks(window->Text1, "x");
        QVERIFY(DocumentFiles::Save(*window));
    }
    QCOMPARE(t.frame().module().Docs.Count(), 1);

    QVERIFY(window->close());
    QCOMPARE(t.prompts->records.size(), 0);
    QCOMPARE(t.frame().module().Docs.Count(), 0);
}

void tst_DocumentFiles::exitStopsAtCancel()
{
    TestFrame t;
    const QString path = t.writeFile("first.txt", "one\r\n");
    frmChild *first = t.open(path);
    QTest::keyClicks(first->Text1, "1");
    frmChild *second = t.newDocument();
    QTest::keyClicks(second->Text1, "2");
    // Yes at the first prompt saves first.txt. Cancel at Document2 stops the exit, so both windows
    // stay: the first saved (Changed 0), the second still changed.
    t.prompts->messageAnswers << Prompts::Yes << Prompts::Cancel;

    QVERIFY(!t.frame().close());
    QCOMPARE(t.frame().module().Docs.Count(), 2);
    QCOMPARE(captions(t), QStringList({path, "Document2"}));
    QCOMPARE(contents(path), QByteArray("1one\r\n"));
    QCOMPARE(t.prompts->records.size(), 2);
    QCOMPARE(t.prompts->records[1].prompt,
             QStringLiteral("Do you want to save changes to:\r\rDocument2 ?"));
    QCOMPARE(t.frame().module().Docs[1].Changed, std::int16_t(0));
    QCOMPARE(t.frame().module().Docs[2].Changed, std::int16_t(-1));
    QCOMPARE(second->Text1->Text(), QByteArray("2"));
}

void tst_DocumentFiles::insertChosenFiles_data()
{
    QTest::addColumn<QStringList>("chosen"); // names in the temporary folder; empty: Cancel
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QStringList>("missing");

    // ONE plus CR LF and TWO are inserted back to back, 8 bytes, which leaves the caret at 6 + 8 =
    // 14, right after them. An empty file adds nothing. A missing file is reported while the rest
    // still go in.
    QTest::newRow("two files in order")
            << QStringList({"one", "two"}) << QByteArray("ONE\r\nTWO") << QStringList();
    QTest::newRow("a missing file is reported, the others go in")
            << QStringList({"one", "gone", "two"}) << QByteArray("ONE\r\nTWO")
            << QStringList({"gone"});
    QTest::newRow("an empty file adds nothing")
            << QStringList({"empty", "two"}) << QByteArray("TWO") << QStringList();
    QTest::newRow("dialog cancelled") << QStringList() << QByteArray() << QStringList();
}

void tst_DocumentFiles::insertChosenFiles()
{
    QFETCH(QStringList, chosen);
    QFETCH(QByteArray, inserted);
    QFETCH(QStringList, missing);

    TestFrame t;
    t.writeFile("one", "ONE\r\n");
    t.writeFile("two", "TWO");
    t.writeFile("empty", "");
    frmChild *window = t.newDocument();
    window->Text1->SetText("beforeafter");
    // The caret sits between before and after, at byte 6, with nothing selected.
    window->Text1->SetSelStart(6);
    DocInfo &entry = t.entryOf(window);
    // Reset to 0 so that -1 afterwards shows the insert itself marked the document. With nothing
    // inserted it stays 0.
    entry.Changed = 0;
    QStringList paths;
    for (const QString &name : chosen)
        paths << t.dir.filePath(name);
    if (!paths.isEmpty())
        t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{paths, 0});

    DocumentFiles::Insert(*window);
    QCOMPARE(window->Text1->Text(), "before" + inserted + "after");
    QCOMPARE(window->Text1->SelStart(), 6 + inserted.size());
    QCOMPARE(window->Text1->SelLength(), 0);
    QCOMPARE(entry.Changed, std::int16_t(inserted.isEmpty() ? 0 : -1));
    QCOMPARE(t.frame().module().Docs.Count(), 1);
    QCOMPARE(window->Caption(), QStringLiteral("Document1"));
    QCOMPARE(t.prompts->records.size(), missing.size());
    for (qsizetype i = 0; i < missing.size(); ++i) {
        // One Exclamation prompt per missing file, in order, each naming the full path with
        // ENOENT's text.
        QCOMPARE(t.prompts->records[i].prompt,
                 "Can't open file: " + t.dir.filePath(missing[i]) + "\r\r"
                         + QString::fromLocal8Bit(std::strerror(ENOENT)));
        QCOMPARE(t.prompts->records[i].style, int(Prompts::Exclamation));
    }
}

// QTEST_MAIN needs only the class's declaration, so the test functions defined below it still run.
QTEST_MAIN(tst_DocumentFiles)
// A file a document cannot hold is refused with the reason, by Open and by Insert, and
// the document stays as it was. The files are sparse: they take no room on the disk.
void tst_DocumentFiles::tooLargeFilesSayWhy_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<qint64>("size");
    // 2 GiB is 2^31 = 2147483648 bytes. The last row is 8 bytes less, 2147483640, inserted into a
    // document that already holds the 11 bytes of beforeafter: 2147483651 in all.
    QTest::newRow("open, 2 GiB") << false << (qint64(1) << 31);
    QTest::newRow("insert, 2 GiB") << true << (qint64(1) << 31);
    QTest::newRow("insert, fills up what is there") << true << (qint64(1) << 31) - 8;
}

void tst_DocumentFiles::tooLargeFilesSayWhy()
{
    QFETCH(bool, insert);
    QFETCH(qint64, size);
    TestFrame t;
    const QString path = t.dir.filePath("huge");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize stretches the empty file to the size. Where the file system cannot, the test
        // skips.
        if (!file.resize(size))
            QSKIP("no sparse file of that size here");
    }
    frmChild *window = t.newDocument();
    window->Text1->SetText("beforeafter");
    window->Text1->SetSelStart(6);
    if (insert) {
        t.dialogs->fileAnswers.append(DialogBackend::FileAnswer{{path}, 0});
        DocumentFiles::Insert(*window);
    } else {
        Module1::OpenDocument(t.frame(), path);
    }
    QCOMPARE(t.prompts->records.size(), 1);
    const QString message = t.prompts->records[0].prompt;
    // The prompt must name the file, then on its own line give a reason with a size in MiB. The
    // document keeps beforeafter and no window is added.
    QVERIFY2(message.startsWith("Can't open file: " + path + "\r\r"), qPrintable(message));
    QVERIFY2(message.contains("MiB"), qPrintable(message));
    QCOMPARE(t.frame().module().Docs.Count(), 1);
    QCOMPARE(window->Text1->Text(), QByteArray("beforeafter"));
}

// A name from the command line or a hand-off becomes the absolute name of the file the
// system would open: ".." after a link goes up from where the link leads.
void tst_DocumentFiles::absoluteNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // below the test's directory

    QTest::newRow("plain") << "a/f.txt"
                           << "a/f.txt";
    // Single dots, double slashes and a/.. pairs fold away by name, leaving a/f.txt.
    QTest::newRow("dots") << "./a/./../a//f.txt"
                          << "a/f.txt";
    // link points at real/sub, so link/.. climbs from real/sub to real, and the name becomes
    // real/f.txt rather than f.txt. The folder none does not exist, so none/.. simply drops out,
    // leaving f.txt.
    QTest::newRow(".. after a link to a folder") << "link/../f.txt"
                                                 << "real/f.txt";
    QTest::newRow("a link to a file keeps its name") << "a/filelink.txt"
                                                     << "a/filelink.txt";
    QTest::newRow("missing folder") << "none/../f.txt"
                                    << "f.txt";
}

void tst_DocumentFiles::absoluteNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TestFrame t;
    QDir base(t.dir.path());
    QVERIFY(base.mkpath("a") && base.mkpath("real/sub"));
    QVERIFY(QFile::link(t.dir.filePath("real/sub"), t.dir.filePath("link")));
    QVERIFY(QFile::link(t.dir.filePath("f.txt"), t.dir.filePath("a/filelink.txt")));
    // The temporary folder may itself lie behind links, so expected names are built on its
    // canonical path.
    const QString root = QFileInfo(t.dir.path()).canonicalFilePath();
    QCOMPARE(FileNames::AbsoluteName(name, t.dir.path()), root + "/" + expected);
    // An absolute name ignores the base /elsewhere, and .. at the root stays at the root. So
    // /../.. in front of the root gives the same result.
    QCOMPARE(FileNames::AbsoluteName("/../.." + root + "/" + name, "/elsewhere"),
             root + "/" + expected);
}

namespace {
// The command that makes the long text. It is declared as a metatype so it can serve as a QTest
// data column.
enum LongLineMaker { WrapKey, ReplaceAllClick, ListButton };
}
Q_DECLARE_METATYPE(LongLineMaker)

void tst_DocumentFiles::longLinesMadeOpenAgain_data()
{
    QTest::addColumn<LongLineMaker>("maker");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("longLine"); // the line the message names when it opens again

    // Short lines that join into one line just over the length where typing gets slow.
    QByteArray paragraph;
    // Each line is 11 bytes: word word plus CR LF. Joined with a one-byte separator, each line
    // counts 10, so size / 11 * 10 is the joined line's length. Lines are added until that exceeds
    // kLongLine.
    while (paragraph.size() / 11 * 10 <= TextFileLoader::kLongLine)
        paragraph += "word word\r\n";
    QTest::newRow("Paragraph Wrap of a long paragraph") << WrapKey << paragraph << qint64(1);
    QTest::newRow("Replace all of every line break") << ReplaceAllClick << paragraph << qint64(1);
    QTest::newRow("a list built around a long line")
            << ListButton << QByteArray(TextFileLoader::kLongLine, 'x') << qint64(2);
}

// Whatever the commands make, however long its lines, is saved and opens again as it was.
void tst_DocumentFiles::longLinesMadeOpenAgain()
{
    QFETCH(LongLineMaker, maker);
    QFETCH(QByteArray, text);
    QFETCH(qint64, longLine);

    TestFrame t;
    const QString path = t.writeFile("long.txt", "short\r\n");
    frmChild *window = t.open(path);
    TextEditor &editor = *window->Text1;
    editor.SetText(text);
    editor.SetFocus();
    switch (maker) {
    case WrapKey:
        QTest::keyClick(&editor, Qt::Key_6, Qt::ControlModifier);
        break;
    case ReplaceAllClick: {
        frmFind &find = FindWindow(t.frame());
        find.show(); // closing the window stops a run
        // Txt1 and TopDoc are set to this editor, and This document is chosen, before Replace all
        // is clicked.
        find.engine.state.Txt1 = find.engine.state.TopDoc = &editor;
        // A box line break is the document's CR LF, so each d plus CR LF becomes d plus a space,
        // and all lines join into one.
        find.setFindText(SearchText(QStringLiteral("d\n")));
        find.txtReplace->setPlainText(QStringLiteral("d "));
        find.optThisDoc->setChecked(true);
        find.optThisDoc_Click();
        find.cmdAll_Click();
        find.hide();
        break;
    }
    case ListButton:
        // The whole text is selected so the UL button wraps all of it.
        editor.SetSelStart(0);
        editor.SetSelLength(editor.Length());
        HtmlToolbar::ButtonClick(t.frame(), QStringLiteral("UL"), false);
        break;
    }
    const QByteArray made = editor.Text();
    // The made text must exceed kLongLine and differ from the input, so the command really changed
    // it.
    QVERIFY(made.size() > TextFileLoader::kLongLine && made != text);
    QVERIFY(DocumentFiles::Save(*window));
    // Cleared after the save so that only prompts from the reopen are counted.
    t.prompts->records.clear();

    frmChild *again = t.open(path);
    // The saved window holds a file, so reopening it gives a new window.
    QVERIFY(again && again != window);
    QCOMPARE(again->Text1->Text(), contents(path));
    // Save can append a final CR LF, so the file only has to begin with the made text.
    QVERIFY(contents(path).startsWith(made));
    QCOMPARE(t.prompts->records.size(), 1);
    // Opening is expected to warn once, naming the long line's number and the path.
    QVERIFY2(t.prompts->records.first().prompt.startsWith(
                     QStringLiteral("Line %1 of %2 is longer than").arg(longLine).arg(path)),
             qPrintable(t.prompts->records.first().prompt));
}

#include "tst_documentfiles.moc"
