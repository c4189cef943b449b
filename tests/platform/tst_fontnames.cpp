/*
 * Checks that font names the program uses resolve to suitable installed fonts when the system font
 * configuration holds no alias rules, and that the editor keeps such a name. initMain runs before
 * the application exists and points FONTCONFIG_FILE at a minimal configuration in a per-process
 * temporary directory; initTestCase then installs the program's substitutes, and cleanupTestCase
 * deletes the directory. Each resolve row checks the matched family against a list of
 * metric-compatible families, against monospacing, and for "Sans" in its name.
 */
#include "platform/font_names.h"
#include "platform/text_editor.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

// Runs with a font configuration that knows nothing of the program's font names (no
// aliases at all), as on a machine whose desktop was set up without such rules: every
// name must then find its font through the program's own substitutes.
class tst_FontNames : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesResolve_data();
    void namesResolve();
    void editorKeepsTheName();

private:
    static bool monospaced(const QFont &font);
    static QString configDirectory();
};

QString tst_FontNames::configDirectory()
{
    // The process id keeps runs started at the same time apart; initMain and cleanupTestCase each
    // rebuild this same path.
    return QDir::tempPath() + QStringLiteral("/quillix-fontnames-")
           + QString::number(QCoreApplication::applicationPid());
}

// Called by QTEST_MAIN before the application is built, so fontconfig reads this file when fonts
// are first used.
void tst_FontNames::initMain()
{
    const QString dir = configDirectory();
    QDir().mkpath(dir);
    QFile config(dir + QStringLiteral("/fonts.conf"));
    if (!config.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config.fileName()));
    // Only the system font directory and a private cache: with no alias rules, any substitution
    // must come from FontNames.
    config.write("<?xml version=\"1.0\"?>\n"
                 "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                 "<fontconfig>\n"
                 "  <dir>/usr/share/fonts</dir>\n"
                 "  <cachedir>"
                 + QFile::encodeName(dir)
                 + "/cache</cachedir>\n"
                   "</fontconfig>\n");
    config.close();
    // The variable takes effect only if set before fontconfig first loads its configuration.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
}

void tst_FontNames::initTestCase()
{
    FontNames::InstallSubstitutes();
}

void tst_FontNames::cleanupTestCase()
{
    QDir(configDirectory()).removeRecursively();
}

bool tst_FontNames::monospaced(const QFont &font)
{
    // In a proportional font four narrow letters are narrower than four wide ones; equal advances
    // count as monospaced.
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(QStringLiteral("iiii"))
           == metrics.horizontalAdvance(QStringLiteral("WWWW"));
}

void tst_FontNames::namesResolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("metricCompatible");
    QTest::addColumn<bool>("mono");
    // An empty list asks for no particular family in that row.
    const QStringList any;
    QTest::newRow("Arial") << "Arial" << QStringList{"Liberation Sans", "Arimo"} << false;
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << any << false;
    QTest::newRow("Tahoma") << "Tahoma" << any << false;
    QTest::newRow("Terminal") << "Terminal" << any << true;
}

void tst_FontNames::namesResolve()
{
    QFETCH(QString, name);
    QFETCH(QStringList, metricCompatible);
    QFETCH(bool, mono);
    QFont font(name);
    font.setPointSize(10);
    // QFontInfo gives the family actually matched, while font.family() keeps the requested name.
    const QString family = QFontInfo(font).family();
    QCOMPARE(font.family(), name); // the name itself stays
    // With the real font installed, nothing is substituted and the row would prove nothing.
    if (QFontDatabase::hasFamily(name))
        QSKIP("a font of this very name is installed");
    if (!metricCompatible.isEmpty()) {
        bool installed = false;
        for (const QString &candidate : metricCompatible)
            installed = installed || QFontDatabase::hasFamily(candidate);
        if (!installed)
            QSKIP("no metric-compatible font is installed (fonts-liberation2 has one)");
        // The printed family names the font chosen when the check fails.
        QVERIFY2(metricCompatible.contains(family), qPrintable(family));
    }
    QVERIFY2(monospaced(font) == mono, qPrintable(family));
    // Rows that are not monospaced expect a sans-serif substitute, recognised by "Sans" in its
    // family name.
    if (!mono)
        QVERIFY2(family.contains(QLatin1String("Sans")), qPrintable(family));
}

// The DOS font keeps its name in the editor, and the editor draws it monospaced.
void tst_FontNames::editorKeepsTheName()
{
    TextEditor editor;
    editor.SetFontName(QStringLiteral("Terminal"));
    QCOMPARE(editor.FontName(), QStringLiteral("Terminal"));
    // SCI_STYLEGETFONT copies style 0's font name into this zeroed buffer as a NUL-terminated
    // string.
    char name[64] = {};
    editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, uintptr_t(0), name);
    QCOMPARE(QByteArray(name), QByteArray("Terminal"));
    const auto width = [&editor](const char *text) {
        // SCI_TEXTWIDTH measures in style 0, the style the font name was set on, so equal widths
        // show the drawn substitute is monospaced.
        return editor.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, uintptr_t(0), text);
    };
    QCOMPARE(width("iiii"), width("WWWW"));
}

QTEST_MAIN(tst_FontNames)
#include "tst_fontnames.moc"
