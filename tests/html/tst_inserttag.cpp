/*
 * Checks InsertTag, which wraps the selection in a start and end tag built from a tag text, and
 * InsertAttribute, which puts an attribute into a tag at the caret. The Insert menu's items for a
 * non-breaking space and the basic page tags are also triggered. Every row starts from a new
 * document with a chosen selection, made by the document helper. It runs one call through the
 * TestFrame's frame and compares the resulting bytes, selection start and selection length.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "html/insert_tag.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QTest>

// init and cleanup give each row a new TestFrame, so the documents one row makes are gone in the
// next.
class tst_InsertTag : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void insertTag_data();
    void insertTag();
    void insertAttribute_data();
    void insertAttribute();
    void insertMenu_data();
    void insertMenu();

private:
    // A new document holding text, with the given selection.
    TextEditor &document(const QByteArray &text, int selStart, int selLength);

    std::unique_ptr<TestFrame> t;
};

void tst_InsertTag::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_InsertTag::cleanup()
{
    t.reset();
}

// SelStart is set before SelLength, so the length counts from the new start.
TextEditor &tst_InsertTag::document(const QByteArray &text, int selStart, int selLength)
{
    TextEditor &editor = *t->newDocument()->Text1;
    editor.SetText(text);
    editor.SetSelStart(selStart);
    editor.SetSelLength(selLength);
    return editor;
}

// A trailing slash in tagText asks for an end tag, and only that one slash is dropped, so "A//"
// keeps one. Anything after the name, such as face=x, is copied into the end tag too. The
// separator goes after the start tag and before the end tag; without an end tag it follows the
// text instead. newStart is the old start plus the start tag and separator: 0 + 6 + 2 = 8 for
// "<HTML>" with CR LF.
void tst_InsertTag::insertTag_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("tagText");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("newStart");

    QTest::newRow("word wrapped, still selected")
            << QByteArray("a word b") << 2 << 4 << QByteArray("B/") << QByteArray()
            << QByteArray("a <B>word</B> b") << 5;
    // An empty selection leaves the caret between the tags, at 1 + 3 = 4.
    QTest::newRow("caret between the tags") << QByteArray("ab") << 1 << 0 << QByteArray("B/")
                                            << QByteArray() << QByteArray("a<B></B>b") << 4;
    QTest::newRow("block tag with line breaks")
            << QByteArray("x") << 0 << 1 << QByteArray("HTML/") << QByteArray("\r\n")
            << QByteArray("<HTML>\r\nx\r\n</HTML>") << 8;
    QTest::newRow("no end tag, separator twice")
            << QByteArray("x") << 0 << 1 << QByteArray("P") << QByteArray("\r\n")
            << QByteArray("<P>\r\nx\r\n") << 5;
    QTest::newRow("attributes repeat in the end tag")
            << QByteArray("x") << 0 << 1 << QByteArray("FONT face=x/") << QByteArray()
            << QByteArray("<FONT face=x>x</FONT face=x>") << 13;
    QTest::newRow("only one slash goes") << QByteArray("x") << 0 << 1 << QByteArray("A//")
                                         << QByteArray() << QByteArray("<A/>x</A/>") << 4;
    // A slash alone gives an empty name in both tags, with the caret at 2, between them.
    QTest::newRow("slash alone") << QByteArray() << 0 << 0 << QByteArray("/") << QByteArray()
                                 << QByteArray("<></>") << 2;
}

void tst_InsertTag::insertTag()
{
    QFETCH(QByteArray, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, tagText);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, result);
    QFETCH(int, newStart);

    TextEditor &editor = document(text, selStart, selLength);
    Module1::InsertTag(t->frame(), tagText, separator);
    QCOMPARE(editor.Text(), result);
    QCOMPARE(editor.SelStart(), newStart);
    // The selection keeps its length, so wrapped text is still selected after it has moved.
    QCOMPARE(editor.SelLength(), selLength);
}

// A blank goes in front of the attribute unless the caret is at the text's start or after a blank.
// A blank goes after it unless the next byte is ">". The caret ends after the "=" when no value
// follows, or after the value when one does. For "<P>" at 2 that is 2 + 1 + 6 = 9. For "<TD >" at
// 4 the existing blank is used, and the caret lands at 4 + 8 = 12, past "border=0".
void tst_InsertTag::insertAttribute_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("caret");

    QTest::newRow("before > : blank in front only")
            << QByteArray("<P>") << 2 << 0 << QByteArray("class=") << QByteArray("<P class=>") << 9;
    QTest::newRow("at the end: caret before the trailing blank")
            << QByteArray("<P") << 2 << 0 << QByteArray("class=") << QByteArray("<P class= ") << 9;
    QTest::newRow("at the start: no blank in front")
            << QByteArray() << 0 << 0 << QByteArray("class=") << QByteArray("class= ") << 6;
    QTest::newRow("blank already in front")
            << QByteArray("a ") << 2 << 0 << QByteArray("class=") << QByteArray("a class= ") << 8;
    QTest::newRow("value given: caret after it")
            << QByteArray("<TD >") << 4 << 0 << QByteArray("border=0")
            << QByteArray("<TD border=0>") << 12;
    // The selected "xyz" is deleted first. The attribute then goes in at 2 with a blank in front:
    // 2 + 1 + 3 = 6.
    QTest::newRow("selection replaced by the blank")
            << QByteArray("<Pxyz>") << 2 << 3 << QByteArray("id=") << QByteArray("<P id=>") << 6;
}

void tst_InsertTag::insertAttribute()
{
    QFETCH(QByteArray, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, attribute);
    QFETCH(QByteArray, result);
    QFETCH(int, caret);

    TextEditor &editor = document(text, selStart, selLength);
    Module1::InsertAttribute(t->frame(), attribute);
    QCOMPARE(editor.Text(), result);
    QCOMPARE(editor.SelStart(), caret);
    // Whatever was selected before, nothing is selected afterwards.
    QCOMPARE(editor.SelLength(), 0);
}

// Each row starts from "x" selected whole. Nbsp replaces the selection and leaves the caret after
// the entity, at 6. HTML, HEAD and BODY put the text on its own line between the tags, and TITLE
// wraps it inline. All four keep "x" selected.
void tst_InsertTag::insertMenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");

    QTest::newRow("non-breaking space replaces the selection")
            << "nbsp" << QByteArray("&nbsp;") << 6 << 0;
    QTest::newRow("HTML") << "html" << QByteArray("<HTML>\r\nx\r\n</HTML>") << 8 << 1;
    QTest::newRow("HEAD") << "head" << QByteArray("<HEAD>\r\nx\r\n</HEAD>") << 8 << 1;
    QTest::newRow("TITLE") << "title" << QByteArray("<TITLE>x</TITLE>") << 7 << 1;
    QTest::newRow("BODY") << "body" << QByteArray("<BODY>\r\nx\r\n</BODY>") << 8 << 1;
}

void tst_InsertTag::insertMenu()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, result);
    QFETCH(int, selStart);
    QFETCH(int, selLength);

    TextEditor &editor = document("x", 0, 1);
    const ChildMenus &menus = *t->frame().ActiveDocument()->menus;
    // Maps item names to the active document's Insert menu actions. value() gives nullptr for a
    // name not in the table, so every data row must use one of these keys.
    const QHash<QString, QAction *> items = {{"nbsp", menus.mnuInsertNbsp},
                                             {"html", menus.mnuInsertHtml},
                                             {"head", menus.mnuInsertHead},
                                             {"title", menus.mnuInsertTitle},
                                             {"body", menus.mnuInsertBody}};
    items.value(item)->trigger();
    QCOMPARE(editor.Text(), result);
    QCOMPARE(editor.SelStart(), selStart);
    QCOMPARE(editor.SelLength(), selLength);
}

QTEST_MAIN(tst_InsertTag)
#include "tst_inserttag.moc"
