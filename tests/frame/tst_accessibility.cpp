#include "documents/child_menus.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "support/test_frame.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMenuBar>
#include <QTest>

#include <memory>

namespace {

// Roles a user acts on: an assistive tool says their name when they take the focus or
// the pointer, so none may be without one.
bool actedOn(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ScrollBar:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::HotkeyField:
    case QAccessible::ListItem:
    case QAccessible::Cell:
        return true;
    default:
        return false;
    }
}

QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

struct Node
{
    QString path; // names of the ancestors and this one, "/" between them
    QAccessible::Role role;
    QString name;
};

// Every node an assistive tool can reach from iface, the hidden ones left out.
void walk(QAccessibleInterface *iface, const QString &above, QList<Node> &nodes, int depth = 0)
{
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 40)
        return;
    const QString name = iface->text(QAccessible::Name);
    const QString here = above + QLatin1Char('/') + roleName(iface->role()) + QLatin1Char('"')
                         + name + QLatin1Char('"');
    nodes.append({here, iface->role(), name});
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), here, nodes, depth + 1);
}

QList<Node> treeOf(QWidget *window)
{
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(window), QString(), nodes);
    return nodes;
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlHasAName_data();
    void everyControlHasAName();
    void editorIsNamedAfterItsDocument();
    void displaysAreStatusText();
    void toolbarButtons();

private:
    std::unique_ptr<TestFrame> t;
};

void tst_Accessibility::init()
{
    t = std::make_unique<TestFrame>();
}

void tst_Accessibility::cleanup()
{
    t.reset();
}

void tst_Accessibility::everyControlHasAName_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1200;
    // The toolbars do not hold all their buttons: each shows a button for the others.
    QTest::newRow("narrow") << 300;
}

// The frame with a document window that scrolls both ways and both toolbars, as a screen
// reader walks it.
void tst_Accessibility::everyControlHasAName()
{
    QFETCH(int, width);
    frmChild *window = t->newDocument();
    window->Text1->SetText(QByteArray(300, 'x') + QByteArray(200, '\n'));
    t->frame().tlbHtml->show();
    t->frame().resize(width, 500);
    QCoreApplication::processEvents(); // lays out the toolbars and the editor
    QStringList unnamed;
    for (const Node &node : treeOf(&t->frame())) {
        if (actedOn(node.role) && node.name.trimmed().isEmpty())
            unnamed << node.path;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
}

void tst_Accessibility::editorIsNamedAfterItsDocument()
{
    frmChild *window = t->newDocument();
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(window->Text1);
    QVERIFY(editor);
    QCOMPARE(editor->role(), QAccessible::EditableText);
    QCOMPARE(editor->text(QAccessible::Name), window->Caption());
    window->SetCaption(QStringLiteral("/tmp/a [*] b.txt"));
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("/tmp/a [*] b.txt"));
}

// The line display and the character code show at the end of the menu bar; they are read
// as text, not offered as menu items.
void tst_Accessibility::displaysAreStatusText()
{
    frmChild *window = t->newDocument();
    window->Text1->SetSelText("one\r\ntwo\r\nthree");
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(t->frame().menuBar());
    QVERIFY(bar);
    QAccessibleInterface *line = nullptr;
    QAccessibleInterface *code = nullptr;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *item = bar->child(i);
        QVERIFY(item);
        QCOMPARE(item->parent(), bar);
        if (item->object() == window->menus->mnuLine)
            line = item;
        else if (item->object() == window->menus->mnuChar)
            code = item;
        else
            QCOMPARE(item->role(), QAccessible::MenuItem);
    }
    QVERIFY(line && code);
    QCOMPARE(line->role(), QAccessible::StaticText);
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Line 3"));
    QVERIFY(!line->state().focusable);
    QVERIFY(!line->state().invisible);
    QVERIFY(!line->rect().isEmpty());
    QVERIFY(bar->rect().contains(line->rect()));
    // The character code is there for the tools only while it shows something.
    QCOMPARE(code->role(), QAccessible::StaticText);
    QVERIFY(code->state().invisible);
    window->menus->mnuChar->setText(QStringLiteral("Char 65"));
    QVERIFY(!code->state().invisible);
    QCOMPARE(code->text(QAccessible::Name), QStringLiteral("Char 65"));
}

// A button is read by its tip, as written; the gaps between the main toolbar's groups are
// space, not buttons.
void tst_Accessibility::toolbarButtons()
{
    for (Toolbar *toolbar : {t->frame().tlbMain, t->frame().tlbHtml}) {
        for (const QString &key : toolbar->Keys()) {
            QAction *action = toolbar->Button(key);
            QAccessibleInterface *button
                    = QAccessible::queryAccessibleInterface(toolbar->widgetForAction(action));
            QVERIFY(button);
            if (action->toolTip().isEmpty()) {
                QCOMPARE(button->role(), QAccessible::Separator);
            } else {
                QCOMPARE(button->role(), QAccessible::Button);
                QCOMPARE(button->text(QAccessible::Name), action->toolTip());
            }
        }
    }
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
