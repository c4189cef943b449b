/*
 * Tests the pickers for tag and attribute lists. A list file of the requested kind is read line by
 * line into a frmAttrib window, and the chosen item is inserted into the active document as a tag
 * or an attribute. Each test gets a new TestFrame whose program folder is an "app" folder in its
 * temporary directory, where writeList puts the list files. When that folder cannot be written, a
 * per-user data folder under a temporary XDG_DATA_HOME is used instead. The checks cover file
 * format and encodings, the ways to insert or cancel, the index remembered per kind, and what
 * happens when a list is missing or cannot be opened. Results are read from the editor, the
 * picker's rows and the scripted prompts' records.
 */
#include "documents/child_menus.h"
#include "documents/doc_table.h"
#include "documents/frmchild.h"
#include "frame/frame_menus.h"
#include "frame/frmparent.h"
#include "html/frmattrib.h"
#include "html/list_items.h"
#include "html/tag_lists.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Text that a new tag list's document is given, selected whole.
const QByteArray kTagInstruction
        = "Enter the required tags without '<' or '>', each on a separate line and save this "
          "document.\r\nSee Help on Insert | Tag.";
// The same for a new attribute list.
const QByteArray kAttribInstruction
        = "Enter the required attributes, each on a separate line and save this document.\r\n"
          "See Help on Insert | Tag Attribute.";

// Sets or clears the immutable flag of a directory: not even root can make files in it.
bool setImmutable(const QString &directory, bool on)
{
    // The folder is opened read-only as a directory, because its flags are read and written
    // through this descriptor.
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. The result is false
    // when opening or either ioctl fails, and callers then fall back to file permissions.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

// Each test gets a new frame and program folder from init; cleanup unlocks any folder a test
// locked.
class tst_TagLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listFormat_data();
    void listFormat();
    void tagFromKeys();
    void attributeFromKeys_data();
    void attributeFromKeys();
    void insertWays_data();
    void insertWays();
    void beepsWithoutItem_data();
    void beepsWithoutItem();
    void rememberedIndex();
    void guidance_data();
    void guidance();
    void newListFile_data();
    void newListFile();
    void editMenuItems_data();
    void editMenuItems();
    void cannotMakeOrOpen_data();
    void cannotMakeOrOpen();
    void unwritableAppDir();
    void notText_data();
    void notText();
    void manyItems_data();
    void manyItems();
    void secondRequest();
    void keepsItsKind();
    void followsActiveDocument_data();
    void followsActiveDocument();
    void encodings_data();
    void encodings();
    void oneUndoStep_data();
    void oneUndoStep();

private:
    frmParent &frame() { return t->frame(); }
    // m_appDir ends in a slash, so the kind's file name is appended directly.
    QString listPath(const QString &kind) { return m_appDir + "Quillix." + kind; }
    void writeList(const QString &kind, const QByteArray &bytes);
    // A new document holding text, with the given selection.
    TextEditor &document(const QByteArray &text, int selStart, int selLength);
    frmAttrib *showPicker(const QString &kind);
    QPoint rowCentre(frmAttrib *picker, int row);
    // Press, release, and the second press and release that make a double click.
    void doubleClick(frmAttrib *picker, int row);
    // The picker was closed: gone from the screen and, once deletions ran, destroyed.
    static bool closed(const QPointer<frmAttrib> &picker);
    bool beeped() const;
    QStringList messages() const;

    // The temporary home for per-user data. It is made with the test object, so it exists before
    // initTestCase points XDG_DATA_HOME at it, and it outlives every test.
    QTemporaryDir m_dataHome;
    std::unique_ptr<TestFrame> t;
    // The program folder of the current test, with a trailing slash. The module's AppDir is set to
    // it.
    QString m_appDir;
};

// Runs once, before any test asks QStandardPaths, so that AppDataLocation resolves inside
// m_dataHome.
void tst_TagLists::initTestCase()
{
    // The data directory that stands in for an unwritable program directory.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
}

void tst_TagLists::init()
{
    t = std::make_unique<TestFrame>();
    // Each test gets its own program folder, and the module is told to look for list files there.
    m_appDir = t->dir.filePath(QStringLiteral("app")) + '/';
    QDir().mkpath(m_appDir);
    frame().module().AppDir = m_appDir;
}

// A test may leave either folder immutable or read-only. Both are unlocked and given owner rights
// again before the frame and its temporary folder go, since files cannot be removed from a locked
// folder.
void tst_TagLists::cleanup()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QString &folder : {m_appDir, data}) {
        setImmutable(folder, false);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    t.reset();
}

// Truncates any earlier list of that kind. A failed QVERIFY here returns from this helper only,
// though QTest still records the failure.
void tst_TagLists::writeList(const QString &kind, const QByteArray &bytes)
{
    QFile file(listPath(kind));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

TextEditor &tst_TagLists::document(const QByteArray &text, int selStart, int selLength)
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText(text);
    editor.SetSelStart(selStart);
    editor.SetSelLength(selLength);
    return editor;
}

// Returns the open picker, or nullptr when the request opened none, as for a missing or unreadable
// list.
frmAttrib *tst_TagLists::showPicker(const QString &kind)
{
    TagLists::ShowPicker(frame(), kind);
    return frmAttrib::Find(frame());
}

// The centre of the row's rectangle, in the viewport's coordinates, where mouse events for the
// list must go.
QPoint tst_TagLists::rowCentre(frmAttrib *picker, int row)
{
    return picker->lstAttrib->visualRect(picker->lstAttrib->model()->index(row, 0)).center();
}

void tst_TagLists::doubleClick(frmAttrib *picker, int row)
{
    // In a QListView the viewport is the widget that receives mouse events.
    QWidget *viewport = picker->lstAttrib->viewport();
    const QPoint at = rowCentre(picker, row);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// A picker that is still shown is not closed. Otherwise any pending deferred deletions run, so a
// picker queued for deletion is destroyed and the QPointer goes null. A picker that was only
// hidden still counts as open.
bool tst_TagLists::closed(const QPointer<frmAttrib> &picker)
{
    if (picker && !picker->isHidden())
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return picker.isNull();
}

// Looks only at the last record, so tests clear the records when they need to see a second beep.
bool tst_TagLists::beeped() const
{
    return !t->prompts->records.isEmpty()
           && t->prompts->records.last().kind == ScriptedPrompts::Record::Beep;
}

// Collects only message boxes; beeps and input prompts are left out.
QStringList tst_TagLists::messages() const
{
    QStringList texts;
    for (const ScriptedPrompts::Record &record : t->prompts->records) {
        if (record.kind == ScriptedPrompts::Record::Message)
            texts << record.prompt;
    }
    return texts;
}

// CR LF and a lone CR each end an item, while a bare LF is kept inside it. A final line break adds
// no empty item, so a lone CR LF is one empty item, and "a" followed by CR, CR LF is "a" then "".
// Bytes that are valid UTF-8 are read as UTF-8 and any others as Windows-1252. A leading byte
// order mark is dropped, and blanks and order are kept.
void tst_TagLists::listFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("CR LF") << QByteArray("P\r\nB/\r\n") << QStringList{"P", "B/"};
    QTest::newRow("lone CR") << QByteArray("P\rB/\r") << QStringList{"P", "B/"};
    QTest::newRow("bare LF stays in the item")
            << QByteArray("a\nb\r\nc") << QStringList{"a\nb", "c"};
    QTest::newRow("LF before CR") << QByteArray("a\n\rb") << QStringList{"a\n", "b"};
    QTest::newRow("LF alone") << QByteArray("\n") << QStringList{"\n"};
    QTest::newRow("empty lines are items")
            << QByteArray("a\r\n\r\n\rb") << QStringList{"a", "", "", "b"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\n") << QStringList{"a", ""};
    QTest::newRow("no final line break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("a line break alone") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("blanks kept, order kept")
            << QByteArray(" TD  \r\nA\r\n TABLE") << QStringList{" TD  ", "A", " TABLE"};
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9\r\n") << QStringList{"café"};
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9\r\n\x80") << QStringList{"café", "€"};
    QTest::newRow("byte order mark is no part of the item")
            << QByteArray("\xEF\xBB\xBFP\r\n") << QStringList{"P"};
}

void tst_TagLists::listFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    writeList("tag", bytes);
    // The picker opens titled "Select...", on row 0, and without blocking other windows.
    frmAttrib *picker = showPicker("tag");
    QVERIFY(picker);
    QCOMPARE(picker->windowTitle(), QString("Select..."));
    QStringList shown;
    for (int row = 0; row < picker->Count(); ++row)
        shown << picker->Item(row);
    QCOMPARE(shown, items);
    QCOMPARE(picker->SelectedRow(), 0);
    QVERIFY(!picker->isModal());
}

// Alt+Insert in the editor opens the tag picker. The item's name and attribute are upper-cased,
// the trailing slash asks for an end tag, and the selection stays on "x".
void tst_TagLists::tagFromKeys()
{
    writeList("tag", "p\r\nTABLE border=1/\r\n");
    TextEditor &editor = document("x", 0, 1);
    QTest::keyClick(&editor, Qt::Key_Insert, Qt::AltModifier);
    QPointer<frmAttrib> picker = frmAttrib::Find(frame());
    QVERIFY(picker);
    QCOMPARE(picker->Count(), 2);
    QCOMPARE(picker->SelectedRow(), 0);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Down);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    QCOMPARE(editor.Text(), QByteArray("<TABLE BORDER=1>x</TABLE BORDER=1>"));
    QCOMPARE(editor.SelText(), QByteArray("x"));
    // The row that was used is remembered for the next tag picker.
    QCOMPARE(frame().module().TagListIndex, 1);
    QVERIFY(closed(picker));
}

void tst_TagLists::attributeFromKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("caret");

    QTest::newRow("blank after") << QByteArray("<A") << QByteArray("<A href= ") << 8;
    QTest::newRow("before >") << QByteArray("<A>") << QByteArray("<A href=>") << 8;
}

// Ctrl+Insert in the editor opens the attribute picker. The caret at 8 is 2 + 1 blank + 5 for
// "href=", which is in front of the trailing blank or the ">".
void tst_TagLists::attributeFromKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, result);
    QFETCH(int, caret);
    writeList("att", "href=\r\n");
    TextEditor &editor = document(text, 2, 0);
    QTest::keyClick(&editor, Qt::Key_Insert, Qt::ControlModifier);
    QPointer<frmAttrib> picker = frmAttrib::Find(frame());
    QVERIFY(picker);
    QTest::mouseClick(picker->cmdInsert, Qt::LeftButton);
    QCOMPARE(editor.Text(), result);
    QCOMPARE(editor.SelStart(), caret);
    QVERIFY(closed(picker));
}

// Every way inserts the current item except Esc, the Cancel button and the window's close.
// Pressing Insert while the Cancel button has focus inserts as well.
void tst_TagLists::insertWays_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("inserts");

    QTest::newRow("Insert button") << "Insert button" << true;
    QTest::newRow("double click") << "double click" << true;
    QTest::newRow("Insert key") << "Insert" << true;
    QTest::newRow("Shift+Insert") << "Shift+Insert" << true;
    QTest::newRow("Ctrl+Insert") << "Ctrl+Insert" << true;
    QTest::newRow("Alt+Insert") << "Alt+Insert" << true;
    QTest::newRow("Insert key on the Cancel button") << "Insert on Cancel" << true;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("keypad Enter") << "keypad Enter" << true;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("Cancel button") << "Cancel button" << false;
    QTest::newRow("title bar close") << "close" << false;
}

void tst_TagLists::insertWays()
{
    QFETCH(QString, way);
    QFETCH(bool, inserts);
    writeList("att", "href=\r\nalign=center\r\nname=\r\n");
    TextEditor &editor = document("<A>", 2, 0);
    QPointer<frmAttrib> picker = showPicker("att");
    QVERIFY(picker);
    QCOMPARE(picker->SelectedRow(), 0);
    // Insert is the default button, which is how Enter on the list comes to insert.
    QVERIFY(picker->cmdInsert->isDefault());
    // A double click picks row 1 itself. Every other way first moves the selection to row 1 with
    // Down.
    if (way != "double click")
        QTest::keyClick(picker->lstAttrib, Qt::Key_Down);

    if (way == "Insert button") {
        QTest::mouseClick(picker->cmdInsert, Qt::LeftButton);
    } else if (way == "double click") {
        doubleClick(picker, 1);
    } else if (way == "Insert") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Insert);
    } else if (way == "Shift+Insert") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == "Ctrl+Insert") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Insert, Qt::ControlModifier);
    } else if (way == "Alt+Insert") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Insert, Qt::AltModifier);
    } else if (way == "Insert on Cancel") {
        picker->cmdCancel->setFocus();
        QTest::keyClick(picker->cmdCancel, Qt::Key_Insert);
    } else if (way == "Enter") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    } else if (way == "keypad Enter") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (way == "Esc") {
        QTest::keyClick(picker->lstAttrib, Qt::Key_Escape);
    } else if (way == "Cancel button") {
        QTest::mouseClick(picker->cmdCancel, Qt::LeftButton);
    } else if (way == "close") {
        picker->close();
    }

    // Row 1, "align=center", goes in before ">". Only the attribute index moves, and only when
    // something was inserted.
    QCOMPARE(editor.Text(), inserts ? QByteArray("<A align=center>") : QByteArray("<A>"));
    QCOMPARE(frame().module().AttribListIndex, inserts ? 1 : 0);
    QCOMPARE(frame().module().TagListIndex, 0);
    QVERIFY(closed(picker));
    QVERIFY(!beeped());
}

// rememberedIndex seeds TagListIndex, and downs moves on from there. An empty line is a row but no
// item. With a list of two, index 2 selects nothing, so the row is -1.
void tst_TagLists::beepsWithoutItem_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("rememberedIndex");
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("selected");

    QTest::newRow("empty line") << QByteArray("a\r\n\r\nb\r\n") << 0 << 1 << 1;
    QTest::newRow("list shrunk below the remembered index")
            << QByteArray("a\r\nb\r\n") << 2 << 0 << -1;
}

void tst_TagLists::beepsWithoutItem()
{
    QFETCH(QByteArray, list);
    QFETCH(int, rememberedIndex);
    QFETCH(int, downs);
    QFETCH(int, selected);
    writeList("tag", list);
    frame().module().TagListIndex = rememberedIndex;
    TextEditor &editor = document("x", 0, 1);
    frmAttrib *picker = showPicker("tag");
    QVERIFY(picker);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(picker->lstAttrib, Qt::Key_Down);
    QCOMPARE(picker->SelectedRow(), selected);

    // Return and Insert each beep without inserting. The records are cleared in between so the
    // second check sees a new beep.
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    QVERIFY(beeped());
    t->prompts->records.clear();
    QTest::keyClick(picker->lstAttrib, Qt::Key_Insert);
    QVERIFY(beeped());

    QCOMPARE(editor.Text(), QByteArray("x"));
    // The picker stays open, and the remembered index is left as it was.
    QCOMPARE(frmAttrib::Find(frame()), picker); // still open
    QCOMPARE(frame().module().TagListIndex, rememberedIndex);
}

void tst_TagLists::rememberedIndex()
{
    writeList("tag", "P\r\nB/\r\nI/\r\nU/\r\n");
    writeList("att", "href=\r\nname=\r\n");
    TextEditor &editor = document("x", 0, 1);

    frmAttrib *picker = showPicker("tag");
    QTest::keyClick(picker->lstAttrib, Qt::Key_Down);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Down);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    // Two Downs from row 0 reach "I/", whose slash asks for an end tag.
    QCOMPARE(editor.Text(), QByteArray("<I>x</I>"));
    QCOMPARE(frame().module().TagListIndex, 2);

    // The third tag is offered next; the attribute list keeps its own index.
    picker = showPicker("tag");
    QCOMPARE(picker->SelectedRow(), 2);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Down);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Escape); // Cancel changes no index
    QCOMPARE(frame().module().TagListIndex, 2);
    picker = showPicker("att");
    QCOMPARE(picker->SelectedRow(), 0);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Escape);
    picker = showPicker("tag");
    QCOMPARE(picker->SelectedRow(), 2);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Escape);

    // The list shrank below the remembered index: nothing is selected, nothing said.
    writeList("tag", "P\r\nB/\r\n");
    t->prompts->records.clear();
    picker = showPicker("tag");
    QCOMPARE(picker->Count(), 2);
    QCOMPARE(picker->SelectedRow(), -1);
    QVERIFY(t->prompts->records.isEmpty());
}

void tst_TagLists::guidance_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("second");

    QTest::newRow("tag") << "tag"
                         << "Select Edit | Tags file";
    QTest::newRow("att") << "att"
                         << "Select Edit | Attributes file";
}

// An empty ListItems makes the picker fill itself with three guiding lines, the second naming the
// Edit menu item for this kind. The picker is made here directly, so the test deletes it at the
// end.
void tst_TagLists::guidance()
{
    QFETCH(QString, kind);
    QFETCH(QString, second);
    TextEditor &editor = document("x", 0, 1);
    QPointer<frmAttrib> picker = new frmAttrib(frame());
    picker->Fill(kind, ListItems());
    picker->show();
    QCOMPARE(picker->Count(), 3);
    QCOMPARE(picker->Item(0), QString("List is empty."));
    QCOMPARE(picker->Item(1), second);
    QCOMPARE(picker->Item(2), QString("and enter the appropriate items."));
    QCOMPARE(picker->SelectedRow(), -1);

    // The lines guide; they are no items to insert.
    QTest::mouseClick(picker->lstAttrib->viewport(), Qt::LeftButton, {}, rowCentre(picker, 0));
    // A click on a guiding line selects nothing, and a double click only beeps.
    QCOMPARE(picker->SelectedRow(), -1);
    doubleClick(picker, 0);
    QVERIFY(beeped());
    QCOMPARE(editor.Text(), QByteArray("x"));
    delete picker;
}

// Whether the list file is missing or empty, a request for the picker opens the list file instead.
// changedDocument says whether the new document already has text, and that decides whether the
// file takes it over or opens in a second document.
void tst_TagLists::newListFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("changedDocument");
    QTest::addColumn<QByteArray>("instruction");

    QTest::newRow("tag, no file") << "tag" << false << true << kTagInstruction;
    QTest::newRow("att, no file") << "att" << false << true << kAttribInstruction;
    QTest::newRow("tag, empty file") << "tag" << true << true << kTagInstruction;
    QTest::newRow("att, empty file, untouched new document")
            << "att" << true << false << kAttribInstruction;
    QTest::newRow("tag, no file, untouched new document")
            << "tag" << false << false << kTagInstruction;
}

void tst_TagLists::newListFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, fileExists);
    QFETCH(bool, changedDocument);
    QFETCH(QByteArray, instruction);
    if (fileExists)
        writeList(kind, {});
    frmChild *first = t->newDocument();
    if (changedDocument)
        first->Text1->SetText("keep");

    QVERIFY(!showPicker(kind));                       // no picker: a list to write instead
    QCOMPARE(contents(listPath(kind)), QByteArray()); // made, or left, empty

    frmChild *window = frame().ActiveDocument();
    QVERIFY(window);
    QCOMPARE(window->Caption(), listPath(kind));
    // The instruction is selected whole, so typing replaces it. Changed is -1 because the
    // instruction is not yet in the file, and HasFile 1 ties the document to the list path.
    QCOMPARE(window->Text1->Text(), instruction);
    QCOMPARE(window->Text1->SelStart(), 0);
    QCOMPARE(window->Text1->SelLength(), instruction.size());
    QCOMPARE(t->entryOf(window).Changed, -1);
    QCOMPARE(t->entryOf(window).HasFile, 1);
    // An untouched new document takes the file; one with text is left as it was.
    QCOMPARE(window == first, !changedDocument);
    QCOMPARE(frame().module().Docs.Count(), changedDocument ? 2 : 1);
    if (changedDocument)
        QCOMPARE(first->Text1->Text(), QByteArray("keep"));
    // A missing list raises no message on this path.
    QVERIFY(messages().isEmpty());
}

// A null file means none is written, while QByteArray("") writes an empty file; isNull tells them
// apart. From a document's Edit menu, a missing list is made and opened with the instruction, and
// an existing one opens as it is, even when empty. From the frame's own menu with no document
// open, a missing list is only reported.
void tst_TagLists::editMenuItems_data()
{
    QTest::addColumn<bool>("fromDocument");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("reported");

    QTest::newRow("document, att, no file")
            << true << "att" << QByteArray() << kAttribInstruction << false;
    QTest::newRow("document, tag, no file")
            << true << "tag" << QByteArray() << kTagInstruction << false;
    QTest::newRow("document, att, existing list")
            << true << "att" << QByteArray("href=\r\n") << QByteArray("href=\r\n") << false;
    QTest::newRow("document, tag, existing empty file")
            << true << "tag" << QByteArray("") << QByteArray() << false;
    QTest::newRow("frame, tag, no file") << false << "tag" << QByteArray() << QByteArray() << true;
    QTest::newRow("frame, att, existing list")
            << false << "att" << QByteArray("name=\r\n") << QByteArray("name=\r\n") << false;
}

void tst_TagLists::editMenuItems()
{
    QFETCH(bool, fromDocument);
    QFETCH(QString, kind);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    QFETCH(bool, reported);
    if (!file.isNull())
        writeList(kind, file);
    const bool tag = kind == "tag";
    if (fromDocument) {
        frmChild *window = t->newDocument();
        window->Text1->SetText("keep");
        (tag ? window->menus->mnuEditTags : window->menus->mnuEditAttrib)->trigger();
    } else {
        // The frame's menu is used while no document is open.
        QCOMPARE(frame().module().Docs.Count(), 0);
        (tag ? frame().menus->mnuEditTag : frame().menus->mnuEditAttrib)->trigger();
    }

    if (reported) {
        QCOMPARE(messages().size(), 1);
        // The report names the list's path, and no file and no document are made.
        QVERIFY(messages().front().startsWith("Can't open file: " + listPath(kind)));
        QVERIFY(!QFileInfo::exists(listPath(kind)));
        QCOMPARE(frame().module().Docs.Count(), 0);
        return;
    }
    QVERIFY(messages().isEmpty());
    frmChild *window = frame().ActiveDocument();
    QVERIFY(window);
    QCOMPARE(window->Caption(), listPath(kind));
    QCOMPARE(window->Text1->Text(), text);
    // A newly made list is unsaved (-1), while an existing file opens unchanged (0). On disk the
    // file holds its written bytes, or nothing when it was just made.
    QCOMPARE(t->entryOf(window).Changed, file.isNull() ? -1 : 0);
    QCOMPARE(contents(listPath(kind)), file.isNull() ? QByteArray("") : file);
    // Editing a list never opens the picker.
    QVERIFY(!frmAttrib::Find(frame()));
}

// Each obstacle is tried from both routes, except the huge file, which is tried from the picker
// only. The message names the action that failed and the path, then two CRs and a reason whose %1
// is filled with the list's folder.
void tst_TagLists::cannotMakeOrOpen_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("fromEditMenu"); // the document's Edit menu, else the picker
    QTest::addColumn<QString>("message");   // the list file's path follows
    QTest::addColumn<QString>("reason");    // how the reason begins; %1 is the list's folder

    for (const bool fromEditMenu : {false, true}) {
        const char *route = fromEditMenu ? "Edit menu" : "picker";
        QTest::addRow("a folder of that name, %s", route)
                << "folder" << fromEditMenu << "Can't open file: "
                << "Is a directory";
        QTest::addRow("a link to nowhere, %s", route)
                << "link" << fromEditMenu << "Can't create file: "
                << "It is a link to %1/missing/Quillix.tag, which does not exist.";
        QTest::addRow("an unwritable folder, %s", route)
                << "unwritable" << fromEditMenu << "Can't create file: "
                << "No file can be made in the folder %1: ";
    }
    QTest::newRow("larger than this computer's memory, picker")
            << "huge" << false << "Can't open file: "
            << "There is not enough memory to read its ";
}

void tst_TagLists::cannotMakeOrOpen()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, fromEditMenu);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    // Both folders are locked, by the immutable flag first and by read-only rights when that
    // fails. A folder that is still writable afterwards makes the test skip.
    if (obstacle == "unwritable") {
        // Neither the program's folder nor the per-user one that stands in for it.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(data));
        for (const QString &folder : {m_appDir, data}) {
            if (!setImmutable(folder, true))
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            if (QFileInfo(folder).isWritable())
                QSKIP("a folder cannot be made unwritable here");
        }
    }
    // Read after any locking, because the folder chosen depends on whether the program folder can
    // be written. It ends in a slash.
    const QString folder = TagLists::ListDirectory(frame());
    const QString path = folder + "Quillix.tag";
    if (obstacle == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (obstacle == "link") {
        // A symbolic link whose target folder does not exist.
        QVERIFY(QFile::link(folder + "missing/Quillix.tag", path));
    } else if (obstacle == "huge") {
        QFile file(path); // holes only: no disk space taken
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte more than physical memory, computed as page count times page size.
        QVERIFY(file.resize(qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE) + 1));
    }
    // The untouched new document is the one a list file would have been opened into.
    frmChild *window = t->newDocument();

    if (fromEditMenu)
        window->menus->mnuEditTags->trigger();
    else
        QVERIFY(!showPicker("tag"));
    QVERIFY(!frmAttrib::Find(frame()));
    QCOMPARE(messages().size(), 1);
    // For example, "Can't open file: " plus the path, two CRs, then "Is a directory". On failure,
    // the text that was shown is printed.
    QVERIFY2(messages().front().startsWith(message + path + "\r\r"
                                           + reason.arg(QFileInfo(path).path())),
             qPrintable(messages().front()));
    // The failure leaves the frame as it was: the one untouched document, still empty, unchanged
    // and without a file.
    QCOMPARE(frame().module().Docs.Count(), 1);
    QCOMPARE(frame().ActiveDocument(), window);
    QCOMPARE(window->Text1->Text(), QByteArray());
    QCOMPARE(t->entryOf(window).Changed, 0);
    QCOMPARE(t->entryOf(window).HasFile, 0);
}

// With the program folder locked, lists live in the per-user data folder, which initTestCase
// placed under m_dataHome. A request for a missing attribute list makes an empty file there and
// opens it with the instruction, without a message.
void tst_TagLists::unwritableAppDir()
{
    if (!setImmutable(m_appDir, true))
        QFile::setPermissions(m_appDir, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(m_appDir).isWritable())
        QSKIP("the program's directory cannot be made unwritable here");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + '/';
    QVERIFY(data.startsWith(m_dataHome.path()));
    QCOMPARE(TagLists::ListDirectory(frame()), data);

    t->newDocument()->Text1->SetText("keep");
    QVERIFY(!showPicker("att"));
    QVERIFY(messages().isEmpty());
    QCOMPARE(contents(data + "Quillix.att"), QByteArray(""));
    frmChild *window = frame().ActiveDocument();
    QCOMPARE(window->Caption(), data + "Quillix.att");
    QCOMPARE(window->Text1->Text(), kAttribInstruction);

    // Saved there, the list is the one the picker offers.
    window->Text1->SetText("href=\r\nname=");
    QVERIFY(window->menus->mnuFileSave);
    window->menus->mnuFileSave->trigger();
    // Saving adds a final CR LF after the last line.
    QCOMPARE(contents(data + "Quillix.att"), QByteArray("href=\r\nname=\r\n"));
    frmAttrib *picker = showPicker("att");
    QVERIFY(picker);
    QCOMPARE(picker->Count(), 2);
    QCOMPARE(picker->Item(1), QString("name="));
    // Nothing is written in the program folder.
    QVERIFY(!QFileInfo::exists(listPath("att")));
    // Removed here because the data folder outlives each test's frame.
    QFile::remove(data + "Quillix.att");
}

// Four rounds of all 256 byte values hold four CRs, so they give five items. The first item is
// bytes 0 to 12, everything before the first CR, and since the bytes are no UTF-8 they are read as
// Windows-1252.
void tst_TagLists::notText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");

    QByteArray binary;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b)
            binary += char(b);
    }
    QString controls;
    for (char16_t c = 0; c < 13; ++c)
        controls += QChar(c);
    QTest::newRow("every byte value") << binary << 5 << controls;

    // Long lines are read whole, however far they reach.
    const qsizetype mark = 8 * 1024 * 1024;
    QTest::newRow("one line of 9 MiB")
            << QByteArray(mark + 1024 * 1024, 'a') << 1 << QString(mark + 1024 * 1024, 'a');
    // A two-byte UTF-8 sequence starts one byte before the 8 MiB mark and must still decode as one
    // character.
    QTest::newRow("UTF-8 character across 8 MiB")
            << QByteArray(mark - 1, 'a') + "\xC3\xA9" + QByteArray(100, 'b') << 1
            << QString(mark - 1, 'a') + QChar(0xE9) + QString(100, 'b');
}

void tst_TagLists::notText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QString, first);
    writeList("att", bytes);
    TextEditor &editor = document("", 0, 0);
    frmAttrib *picker = showPicker("att");
    QVERIFY(picker);
    QCOMPARE(picker->Count(), count);
    QVERIFY2(picker->Item(0) == first, qPrintable(QString::number(picker->Item(0).size())));
    // One line each on screen, whatever the item holds.
    for (int row = 0; row < count; ++row) {
        const QString shown = picker->lstAttrib->model()->index(row, 0).data().toString();
        // The text shown is at most kMaxDisplayLength + 1 characters long and holds no control
        // characters, though Item() still gives the whole line.
        QVERIFY(shown.size() <= ListItems::kMaxDisplayLength + 1);
        for (const QChar c : shown)
            QVERIFY(c.unicode() >= 0x20);
    }
    if (first.size() > 1000)
        return; // a line of megabytes is slow to lay out in the editor, and no list item
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    // Inserted as an attribute at the end of an empty document, the item goes in encoded for the
    // document and followed by one trailing blank.
    QCOMPARE(editor.Text(), editor.encode(first) + ' ');
}

// digits 0 means no padding, so the items run from "item0/" to "item99999/". With 45 digits each
// line is 4 + 45 + 1 + 2 = 52 bytes. 8 MiB / 52 is 161319, plus one gives 161320 items. The last
// item starts at byte 161319 * 52 = 8388588 and ends past 8388608.
void tst_TagLists::manyItems_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("digits"); // each item "item" + its number in that many digits + "/"

    QTest::newRow("a hundred thousand items") << 100000 << 0;
    // Lines of 52 bytes: the last item spans the 8 MiB mark.
    QTest::newRow("last item across 8 MiB") << 8 * 1024 * 1024 / 52 + 1 << 45;
}

void tst_TagLists::manyItems()
{
    QFETCH(int, count);
    QFETCH(int, digits);
    const auto item = [digits](int i) {
        return "item" + QByteArray::number(i).rightJustified(digits, '0') + '/';
    };
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += item(i) + "\r\n";
    writeList("tag", list);
    const int last = count - 1;
    // The remembered index points at the last row, so the picker must select that row and scroll
    // it into view.
    frame().module().TagListIndex = last;
    TextEditor &editor = document("x", 0, 1);
    frmAttrib *picker = showPicker("tag");
    QVERIFY(picker);
    QCOMPARE(picker->Count(), count);
    QCOMPARE(picker->SelectedRow(), last);
    QCOMPARE(picker->Item(last), QString::fromLatin1(item(last)));
    QVERIFY(picker->lstAttrib->visualRect(picker->lstAttrib->currentIndex())
                    .intersects(picker->lstAttrib->viewport()->rect()));
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    // The expected tag is the item upper-cased with its final slash dropped, written around "x".
    const QByteArray tag = item(last).toUpper().chopped(1);
    QCOMPARE(editor.Text(), '<' + tag + ">x</" + tag + '>');
}

void tst_TagLists::secondRequest()
{
    writeList("tag", "P\r\nB/\r\n");
    writeList("att", "href=\r\nname=\r\nalign=\r\n");
    frame().module().AttribListIndex = 1;
    TextEditor &editor = document("<A>", 2, 0);

    // Asked for the other list: the one picker shows that list, read anew.
    QPointer<frmAttrib> picker = showPicker("tag");
    QVERIFY(picker);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Down);
    // There is still only one picker. Asking again refills it with the other kind's list and opens
    // it on that kind's remembered index, 1.
    QCOMPARE(showPicker("att"), picker.data());
    QCOMPARE(frame().findChildren<frmAttrib *>().size(), 1);
    QCOMPARE(picker->Kind(), QString("att"));
    QCOMPARE(picker->Count(), 3);
    QCOMPARE(picker->SelectedRow(), 1);
    QVERIFY(picker->isVisible());

    // Asked for the same list after it was saved again: the new items show.
    writeList("att", "class=\r\nid=\r\n");
    // The file is read again on every request, so a change made while the picker is open shows up.
    QCOMPARE(showPicker("att"), picker.data());
    QCOMPARE(picker->Item(0), QString("class="));
    QCOMPARE(picker->SelectedRow(), 1);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    // Row 1 of the new list, "id=", goes in before ">".
    QCOMPARE(editor.Text(), QByteArray("<A id=>"));
    QVERIFY(closed(picker));

    // Asked for a list that has no file: the picker of the other one goes, the new list
    // file opens.
    QFile::remove(listPath("tag"));
    picker = showPicker("att");
    QVERIFY(!showPicker("tag"));
    QVERIFY(closed(picker));
    QCOMPARE(frame().ActiveDocument()->Text1->Text(), kTagInstruction);
}

// The picker keeps the kind it was opened with, so changing ListKind afterwards does not turn the
// tag into an attribute. "P" has no slash, so no end tag follows.
void tst_TagLists::keepsItsKind()
{
    writeList("tag", "P\r\n");
    TextEditor &editor = document("x", 0, 1);
    frmAttrib *picker = showPicker("tag");
    frame().module().ListKind = "att"; // as the next caller sets it
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    QCOMPARE(editor.Text(), QByteArray("<P>x"));
    QCOMPARE(frame().module().TagListIndex, 0);
}

void tst_TagLists::followsActiveDocument_data()
{
    QTest::addColumn<bool>("otherLeft");

    QTest::newRow("another document left") << true;
    QTest::newRow("no document left") << false;
}

// The picker inserts into whichever document is active when an item is chosen.
void tst_TagLists::followsActiveDocument()
{
    QFETCH(bool, otherLeft);
    writeList("tag", "B/\r\n");
    frmChild *other = otherLeft ? t->newDocument() : nullptr;
    if (other)
        other->Text1->SetText("x");
    QPointer<frmChild> closing = t->newDocument();
    QPointer<frmAttrib> picker = showPicker("tag");
    QVERIFY(picker);
    QCOMPARE(frame().ActiveDocument(), closing.data());

    // The document the picker was opened on is closed from its File menu.
    closing->menus->mnuFileClose->trigger();
    // Pending events are processed first so the close completes, and then deferred deletions
    // destroy the window and clear the QPointer.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closing);
    if (!otherLeft) {
        QVERIFY(closed(picker)); // nothing left to insert into
        return;
    }
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(frame().ActiveDocument(), other);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    // "B/" at caret 0 of "x" puts both tags in front of the "x".
    QCOMPARE(other->Text1->Text(), QByteArray("<B></B>x"));
    QVERIFY(closed(picker));
    QVERIFY(!beeped());
}

// The list and the document may differ in encoding. Items are decoded from the list, upper-cased
// for tags where the document's encoding has the capital, and written in the document's encoding.
// An item with a character the document cannot hold is refused with one message and changes
// nothing. An attribute put in front of "x" gets a trailing blank, since the next byte is not ">".
void tst_TagLists::encodings_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("refused");

    // "\xE9" alone is no UTF-8: such a document is Windows-1252.
    QTest::newRow("UTF-8 list into a Windows-1252 document")
            << QByteArray("\xE9") << "tag" << QByteArray("\xE2\x82\xACuro/")
            << QByteArray("<\x80URO></\x80URO>\xE9") << false;
    QTest::newRow("Windows-1252 letters upper-cased")
            << QByteArray("\xE9") << "tag" << QByteArray("\xE9t\xE9/")
            << QByteArray("<\xC9T\xC9></\xC9T\xC9>\xE9") << false;
    QTest::newRow("a letter whose capital Windows-1252 lacks stays")
            << QByteArray("\xE9") << "tag" << QByteArray("\xB5/") << QByteArray("<\xB5></\xB5>\xE9")
            << false;
    QTest::newRow("a character Windows-1252 lacks is refused")
            << QByteArray("\xE9") << "att" << QByteArray("\xCE\xA9=") << QByteArray("\xE9") << true;
    QTest::newRow("Windows-1252 list into a UTF-8 document")
            << QByteArray("x") << "att" << QByteArray("caf\xE9=") << QByteArray("caf\xC3\xA9= x")
            << false;
    QTest::newRow("UTF-8 tag upper-cased") << QByteArray("x") << "tag" << QByteArray("\xC3\xA9/")
                                           << QByteArray("<\xC3\x89></\xC3\x89>x") << false;
}

void tst_TagLists::encodings()
{
    QFETCH(QByteArray, doc);
    QFETCH(QString, kind);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, result);
    QFETCH(bool, refused);
    writeList(kind, list);
    // Opened from a file so that the document's encoding is taken from its bytes.
    TextEditor &editor = *t->open(t->writeFile("document", doc))->Text1;
    // With the caret at the start, items go in front of the existing byte.
    editor.SetSelStart(0);
    frmAttrib *picker = showPicker(kind);
    QVERIFY(picker);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Return);
    QCOMPARE(editor.Text(), result);
    QCOMPARE(messages().size(), refused ? 1 : 0);
    QCOMPARE(frmAttrib::Find(frame()) == picker, refused); // a refused item keeps it open
}

// An insertion from the picker must undo in one step with the editor's Ctrl+Z.
void tst_TagLists::oneUndoStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("tag around a selection") << "tag" << QByteArray("b/") << QByteArray("a x b") << 2
                                            << 1 << QByteArray("a <B>x</B> b");
    QTest::newRow("attribute with a blank in front")
            << "att" << QByteArray("href=") << QByteArray("<A>") << 2 << 0
            << QByteArray("<A href=>");
}

void tst_TagLists::oneUndoStep()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, result);
    writeList(kind, list);
    TextEditor &editor = document(text, selStart, selLength);
    frmAttrib *picker = showPicker(kind);
    QTest::keyClick(picker->lstAttrib, Qt::Key_Insert);
    QCOMPARE(editor.Text(), result);
    // One Ctrl+Z must give back the text from before the insertion, removing both tags of the
    // pair, or the attribute with its blank.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.Text(), text);
}

QTEST_MAIN(tst_TagLists)
#include "tst_taglists.moc"
