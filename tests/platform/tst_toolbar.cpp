#include "platform/toolbar.h"
#include "platform/toolbar_customize.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class tst_Toolbar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutRoundTrip();
    void oneClickAfterRestoringTwice();
    void customizeDialog_data();
    void customizeDialog();

private:
    std::unique_ptr<Toolbar> toolbar;
};

void tst_Toolbar::init()
{
    toolbar = std::make_unique<Toolbar>(QStringLiteral("tlbTest"));
    toolbar->AddButton("a", "A", QIcon());
    toolbar->AddButton("b", "B", QIcon());
    toolbar->AddSeparator();
    toolbar->AddButton("c", "C", QIcon());
    toolbar->show();
}

void tst_Toolbar::cleanup()
{
    toolbar.reset();
}

void tst_Toolbar::layoutRoundTrip()
{
    QCOMPARE(toolbar->Layout(), QStringLiteral("a,b,|,c"));
    QVERIFY(toolbar->RestoreLayout("c,|,a"));
    QCOMPARE(toolbar->Keys(), QStringList({"c", "a"}));
    QVERIFY(!toolbar->Button("b")); // left out of the toolbar
    QCOMPARE(toolbar->AllKeys(), QStringList({"a", "b", "c"}));
    QVERIFY(toolbar->RestoreLayout("a,b,|,c"));
    QCOMPARE(toolbar->Layout(), QStringLiteral("a,b,|,c"));
}

void tst_Toolbar::oneClickAfterRestoringTwice()
{
    QVERIFY(toolbar->RestoreLayout("c,|,a,b"));
    QVERIFY(toolbar->RestoreLayout("b,a,|,c"));
    QSignalSpy clicks(toolbar.get(), &Toolbar::ButtonClick);
    auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(toolbar->Button("a")));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().first().toString(), QStringLiteral("a"));
}

void tst_Toolbar::customizeDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("layout");
    QTest::newRow("OK takes the change") << true << "b,a,|";
    QTest::newRow("Cancel changes nothing") << false << "a,b,|,c";
}

void tst_Toolbar::customizeDialog()
{
    QFETCH(bool, accept);
    QFETCH(QString, layout);

    QSignalSpy changed(toolbar.get(), &Toolbar::LayoutChanged);
    QTimer::singleShot(0, this, [accept] {
        auto *dialog = qobject_cast<ToolbarCustomize *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>();
        // b moves up above a, and c leaves the toolbar.
        QListWidgetItem *b = list->takeItem(1);
        list->insertItem(0, b);
        list->item(3)->setCheckState(Qt::Unchecked);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    toolbar->Customize();
    QCOMPARE(toolbar->Layout(), layout);
    QCOMPARE(changed.count(), accept ? 1 : 0);
}

QTEST_MAIN(tst_Toolbar)
#include "tst_toolbar.moc"
