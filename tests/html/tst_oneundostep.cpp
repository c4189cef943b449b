/*
 * Runs each command that writes into a document once and then undoes it once, over three sources:
 * HTML toolbar keys, Insert menu actions and keys typed into the editor. Each row gets a new
 * document with the given text and selection and the end-tag setting. The clipboard holds "clip"
 * for the pasting keys, and a prompt answer is queued for the button that asks for a tag name.
 * After the command the text must differ from where it started, and after one Undo it must be the
 * start again.
 */
#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "editing/edit_commands.h"
#include "frame/frmparent.h"
#include "html/frmheading.h"
#include "html/html_toolbar.h"
#include "platform/text_editor.h"
#include "support/test_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

// Every command that writes into a document, from the HTML toolbar, the Insert menu or the
// editor's keys, is one undo step: a single Undo gives back the text as it was.
class tst_OneUndoStep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commands_data();
    void commands();

private:
    // Made new in init for every row, so undo history and prompt answers never carry over.
    std::unique_ptr<TestFrame> t;
};

namespace {
// Picks how commands() runs a row: through ButtonClick, by triggering an Insert menu action, or by
// a key click on the editor.
enum Source { ToolbarButton, InsertMenu, EditorKey };
}
// Registers Source with Qt's meta-type system so it can be the type of a QTest data column.
Q_DECLARE_METATYPE(Source)

void tst_OneUndoStep::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_OneUndoStep::cleanup()
{
    t.reset();
}

// Every row has the same columns. Toolbar rows use name and modifiers, editor rows use key and
// modifiers, and Insert menu rows use name alone.
void tst_OneUndoStep::commands_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("name");  // toolbar key or Insert menu item
    QTest::addColumn<int>("key");       // editor key, with
    QTest::addColumn<int>("modifiers"); // Ctrl for a toolbar button
    QTest::addColumn<bool>("endTags");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");

    // Toolbar and Insert rows select bytes 3 to 8 of this text, "cd", CR LF, "ef". That is two
    // partial lines, so the list and table buttons build more than one item.
    const QByteArray lines("ab cd\r\nef\tgh\r\nij");
    const auto button = [&](const char *row,
                            const char *key,
                            bool ctrl,
                            bool endTags = false,
                            const QByteArray &text = "ab cd\r\nef\tgh\r\nij",
                            int selStart = 3,
                            int selLength = 6) {
        // key is 0 for buttons. Ctrl travels in the modifiers column and is turned back into a
        // bool when the row runs.
        QTest::newRow(row) << ToolbarButton << QString::fromLatin1(key) << 0
                           << int(ctrl ? Qt::ControlModifier : Qt::NoModifier) << endTags << text
                           << selStart << selLength;
    };
    button("button Comment", "Comment", false);
    button("button Ahref", "Ahref", false);
    button("button Aname", "Aname", false);
    button("button IMG", "IMG", false);
    button("button H", "H", false);
    button("button Font", "Font", false);
    button("button Font, Ctrl", "Font", true);
    button("button B", "B", false);
    button("button I", "I", false);
    button("button U", "U", false);
    button("button Center", "Center", false);
    button("button HR", "HR", false);
    button("button P", "P", false);
    button("button BR", "BR", false);
    button("button UL", "UL", false);
    button("button UL, Ctrl", "UL", true);
    // The fourth argument turns end tags on for that row only.
    button("button LI", "LI", false, true);
    button("button LI, Ctrl", "LI", true, true);
    button("button OL", "OL", false);
    button("button Table", "Table", false, true);
    button("button Table, Ctrl", "Table", true);
    button("button TH", "TH", false, true);
    button("button TR", "TR", false);
    button("button TR, Ctrl", "TR", true, true);
    button("button TD", "TD", false, true);
    button("button TD, Ctrl", "TD", true);
    button("button Script", "Script", false);
    button("button Empty (other tag)", "Empty", false);

    for (const char *item : {"Nbsp", "Html", "Head", "Title", "Body"})
        QTest::newRow(qPrintable(QStringLiteral("Insert > %1").arg(QLatin1String(item))))
                << InsertMenu << QString::fromLatin1(item) << 0 << 0 << false << lines << 3 << 6;

    const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    const int keypad = Qt::KeypadModifier;
    // Key rows default to "ab cd", CR LF, "ef" with "cd" selected (start 3, length 2). Rows whose
    // key needs other surroundings, such as an open tag before the caret or a caret at a line's
    // start, pass their own text and selection.
    const auto key = [&](const char *row,
                         int k,
                         int modifiers,
                         const QByteArray &text = "ab cd\r\nef",
                         int selStart = 3,
                         int selLength = 2,
                         bool endTags = false) {
        QTest::newRow(row) << EditorKey << QString() << k << modifiers << endTags << text
                           << selStart << selLength;
    };
    key("key Del", Qt::Key_Delete, 0);
    key("key Shift+Delete", Qt::Key_Delete, shift);
    key("key Shift+Insert", Qt::Key_Insert, shift);
    key("key Shift+Enter", Qt::Key_Return, shift);
    key("key Ctrl+Enter", Qt::Key_Return, ctrl);
    key("key Ctrl+Space", Qt::Key_Space, ctrl);
    key("key Ctrl+B", Qt::Key_B, ctrl);
    key("key Ctrl+E", Qt::Key_E, ctrl);
    key("key Ctrl+I", Qt::Key_I, ctrl);
    key("key Ctrl+L", Qt::Key_L, ctrl);
    key("key Ctrl+U", Qt::Key_U, ctrl);
    key("key Ctrl+V", Qt::Key_V, ctrl);
    key("key Ctrl+W", Qt::Key_W, ctrl);
    key("key Ctrl+X", Qt::Key_X, ctrl);
    // The keypad flag keeps these rows apart from Ctrl+6 typed on the main keys, which has a row
    // of its own at the end.
    key("key Ctrl+keypad 1", Qt::Key_1, ctrl | keypad);
    key("key Ctrl+keypad 6", Qt::Key_6, ctrl | keypad);
    key("key Ctrl+keypad point", Qt::Key_Period, ctrl | keypad, "ab cd\r\nef", 3, 2, true);
    key("key Ctrl+=", Qt::Key_Equal, ctrl);
    key("key Ctrl+`", Qt::Key_QuoteLeft, ctrl);
    key("key Ctrl+Shift+Space", Qt::Key_Space, ctrl | shift);
    key("key Ctrl+Shift+C", Qt::Key_C, ctrl | shift, "<P", 2, 0);
    key("key Ctrl+Shift+C over a selection", Qt::Key_C, ctrl | shift, "<Px>", 2, 1);
    key("key Ctrl+Shift+S", Qt::Key_S, ctrl | shift, "<P>", 2, 0);
    key("key Ctrl+Shift+L", Qt::Key_L, ctrl | shift, "AB CD\r\nEF", 0, 9);
    key("key Ctrl+Shift+P", Qt::Key_P, ctrl | shift);
    key("key Ctrl+Shift+U", Qt::Key_U, ctrl | shift);
    key("key Alt+Enter in a line", Qt::Key_Return, alt, "abcdef", 3, 0);
    key("key Alt+Enter over a selection", Qt::Key_Return, alt, "abcdef", 2, 2);
    key("key Alt+Enter at a line's start", Qt::Key_Return, alt, "x\r\nabc", 3, 0);
    key("key Alt+Enter at the end of the text", Qt::Key_Return, alt, "abc", 3, 0);
    key("key Ctrl+6, lines and a paragraph tag", Qt::Key_6, ctrl, "ab\r\ncd\r\nef <P>gh\r\n", 0, 0);
}

void tst_OneUndoStep::commands()
{
    QFETCH(Source, source);
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, endTags);
    QFETCH(QByteArray, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);

    t->frame().module().IncludeEndTags = endTags ? -1 : 0;
    frmChild *window = t->newDocument();
    TextEditor &editor = *window->Text1;
    editor.SetText(text);
    editor.SetSelStart(selStart);
    editor.SetSelLength(selLength);
    // The editor gets focus before the command, as when a user works in this document.
    editor.SetFocus();
    // The pasting keys insert this text, which differs from every row's text.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    // Only the Empty button reads this answer. Other rows leave it queued in a frame that cleanup
    // discards.
    t->prompts->inputAnswers << QStringLiteral("span"); // the other tag's name

    switch (source) {
    case ToolbarButton:
        // The H button blocks in the modal heading dialog. The timer fires inside its loop and
        // picks level 3 so ButtonClick can return.
        if (name == QLatin1String("H")) {
            QTimer::singleShot(0, this, [] {
                auto *prompt = qobject_cast<frmHeading *>(QApplication::activeModalWidget());
                QVERIFY(prompt);
                QTest::keyClick(prompt, Qt::Key_3);
            });
        }
        // Ctrl counts only when it is the only modifier in the row.
        HtmlToolbar::ButtonClick(t->frame(), name, modifiers == Qt::ControlModifier);
        break;
    case InsertMenu: {
        const std::pair<const char *, QAction *> items[]
                = {{"Nbsp", window->menus->mnuInsertNbsp},
                   {"Html", window->menus->mnuInsertHtml},
                   {"Head", window->menus->mnuInsertHead},
                   {"Title", window->menus->mnuInsertTitle},
                   {"Body", window->menus->mnuInsertBody}};
        // Finds the action by its name. A name that matches no entry triggers nothing, and the
        // check below then fails the row.
        for (const auto &[item, action] : items) {
            if (name == QLatin1String(item))
                action->trigger();
        }
        break;
    }
    case EditorKey:
        // Key and modifiers are stored as ints in the data and cast back to Qt's types here.
        QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        break;
    }
    // Without this check, a command that did nothing would pass the undo comparison trivially.
    QVERIFY2(editor.Text() != text, "the command changed nothing: not a useful row");

    // A single Undo on the window must give back the row's whole text.
    EditCommands::Undo(*window);
    QCOMPARE(editor.Text(), text);
}

QTEST_MAIN(tst_OneUndoStep)
#include "tst_oneundostep.moc"
