#include "support/scripted_dialogs.h"

#include <QTest>

class tst_CommonDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void openPassesFiltersAndPlace();
    void cancelKeepsEverything();
    void oneFile();
    void severalFiles();
    void font();

private:
    std::unique_ptr<CommonDialog> dialog;
    ScriptedDialogs *backend = nullptr;
};

void tst_CommonDialog::init()
{
    auto scripted = std::make_unique<ScriptedDialogs>();
    backend = scripted.get();
    dialog = std::make_unique<CommonDialog>(std::move(scripted));
    dialog->Filter = QStringLiteral(
            "Text and Html Files (*.txt;*.htm*;*.asp)|*.txt;*.htm*;*.asp|All Files (*.*)|*.*");
}

void tst_CommonDialog::openPassesFiltersAndPlace()
{
    dialog->FileName = QStringLiteral("/web/*.html");
    dialog->FilterIndex = 2;
    dialog->Flags = 528900;
    dialog->ShowOpen();
    QCOMPARE(backend->fileRequests.size(), 1);
    const auto &request = backend->fileRequests.first();
    QCOMPARE(request.nameFilters,
             QStringList({QStringLiteral("Text and Html Files (*.txt *.htm* *.asp)"),
                          QStringLiteral("All Files (*.*)")}));
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.directory, QStringLiteral("/web/"));
    QCOMPARE(request.fileName, QStringLiteral("*.html"));
    QVERIFY(request.mustExist);
    QVERIFY(request.multiSelect);
    QVERIFY(!request.save);
}

void tst_CommonDialog::cancelKeepsEverything()
{
    dialog->FileName = QStringLiteral("/a/b.txt");
    dialog->FilterIndex = 1;
    dialog->FontName = QStringLiteral("Arial");
    dialog->FontSize = 9;
    QCOMPARE(dialog->ShowOpen(), int(CommonDialog::cdlCancel));
    QCOMPARE(dialog->ShowSave(), int(CommonDialog::cdlCancel));
    QCOMPARE(dialog->ShowFont(), int(CommonDialog::cdlCancel));
    QCOMPARE(dialog->FileName, QStringLiteral("/a/b.txt"));
    QCOMPARE(dialog->FilterIndex, 1);
    QCOMPARE(dialog->FontName, QStringLiteral("Arial"));
    QCOMPARE(dialog->FontSize, 9.0);
    QCOMPARE(dialog->FontBold, false);
}

void tst_CommonDialog::oneFile()
{
    backend->fileAnswers.append(DialogBackend::FileAnswer{{QStringLiteral("/x/y z.htm")}, 1});
    QCOMPARE(dialog->ShowSave(), 0);
    QCOMPARE(dialog->FileName, QStringLiteral("/x/y z.htm"));
    QCOMPARE(dialog->FilterIndex, 2);
    QVERIFY(backend->fileRequests.first().save);
}

void tst_CommonDialog::severalFiles()
{
    backend->fileAnswers.append(DialogBackend::FileAnswer{
            {QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt"), QStringLiteral("/d/&.txt")},
            0});
    QCOMPARE(dialog->ShowOpen(), 0);
    const QChar nul(0);
    QCOMPARE(dialog->FileName,
             QStringLiteral("/d") + nul + "a.txt" + nul + "b c.txt" + nul + "&.txt");
}

void tst_CommonDialog::font()
{
    backend->fontAnswers.append(DialogBackend::FontChoice{QStringLiteral("Courier"), 12, true});
    dialog->FontName = QStringLiteral("Arial");
    dialog->FontSize = 9;
    QCOMPARE(dialog->ShowFont(), 0);
    QCOMPARE(backend->fontRequests.first().name, QStringLiteral("Arial"));
    QCOMPARE(dialog->FontName, QStringLiteral("Courier"));
    QCOMPARE(dialog->FontSize, 12.0);
    QVERIFY(dialog->FontBold);
}

QTEST_MAIN(tst_CommonDialog)
#include "tst_commondialog.moc"
