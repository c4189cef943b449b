#include "frame_toolbars.h"
#include "platform/text_editor.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QPalette)

namespace {

// A dark palette as a desktop's dark theme gives one: light text on dark grounds.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe0));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    return p;
}

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, QColor(0xff, 0xff, 0xf8));
    p.setColor(QPalette::Text, QColor(0x10, 0x10, 0x20));
    p.setColor(QPalette::Button, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QColor fromScintilla(long colour)
{
    return QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff));
}

int luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The share of a picture's opaque pixels that stand out from the ground they are shown on.
double standingOut(const QImage &picture, const QColor &ground)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, seen = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) < 128)
                continue;
            ++opaque;
            if (std::abs(luminance(c) - luminance(ground.rgb())) >= 80)
                ++seen;
        }
    }
    return opaque == 0 ? 0 : double(seen) / opaque;
}

} // namespace

class tst_Theme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void editorColours_data();
    void editorColours();
    void picturesStandOut_data();
    void picturesStandOut();
    void picturesDrawnAtDeviceResolution_data();
    void picturesDrawnAtDeviceResolution();

private:
    // Every button of both toolbars, with its picture.
    static QList<std::pair<QString, QIcon>> pictures();

    QPalette m_original;
};

void tst_Theme::initTestCase()
{
    m_original = QApplication::palette();
}

void tst_Theme::cleanup()
{
    QApplication::setPalette(m_original);
}

QList<std::pair<QString, QIcon>> tst_Theme::pictures()
{
    QList<std::pair<QString, QIcon>> out;
    const FrameToolbars toolbars;
    for (const auto &[name, button] : toolbars.Buttons())
        out.append({name, button->icon()});
    return out;
}

void tst_Theme::editorColours_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("changedLater");
    QTest::newRow("dark, from the start") << darkPalette() << false;
    QTest::newRow("dark, changed while open") << darkPalette() << true;
    QTest::newRow("light, changed while open") << lightPalette() << true;
}

// Paper, text, caret and selection come from the palette, and follow its changes.
void tst_Theme::editorColours()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, changedLater);
    if (!changedLater)
        QApplication::setPalette(palette);
    QWidget window; // as in a document window
    auto &editor = *new TextEditor(&window);
    editor.resize(400, 200);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (changedLater) {
        QApplication::setPalette(palette);
        // The change reaches the windows' widgets through the event queue.
        QTRY_COMPARE(editor.palette().color(QPalette::Text), palette.color(QPalette::Text));
    }
    const auto colour = [&editor](unsigned int message, long style = 0) {
        return fromScintilla(editor.SendScintilla(message, style));
    };
    const QColor text = palette.color(QPalette::Text);
    const QColor paper = palette.color(QPalette::Base);
    for (const long style : {long(QsciScintillaBase::STYLE_DEFAULT), 0L}) {
        QCOMPARE(colour(QsciScintillaBase::SCI_STYLEGETFORE, style), text);
        QCOMPARE(colour(QsciScintillaBase::SCI_STYLEGETBACK, style), paper);
    }
    QCOMPARE(colour(QsciScintillaBase::SCI_GETCARETFORE), text);

    // A font change keeps the colours.
    editor.SetFontName(QStringLiteral("Terminal"));
    QCOMPARE(colour(QsciScintillaBase::SCI_STYLEGETFORE, 0), text);
    QCOMPARE(colour(QsciScintillaBase::SCI_STYLEGETBACK, 0), paper);

    // The selection as drawn: blanks, so that no letter covers the pixels looked at.
    editor.SetText("                    \r\nx");
    editor.SetSelection(0, 10);
    QWidget *view = editor.viewport();
    const int y = int(editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, 5L))
                  + int(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L)) / 2;
    const auto xAt = [&editor](long pos) {
        return int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    };
    const QImage shown = view->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const auto pixel = [&](int x) { return QColor(shown.pixel(QPoint(x, y) * ratio)); };
    QCOMPARE(pixel((xAt(4) + xAt(5)) / 2), palette.color(QPalette::Highlight));
    QCOMPARE(pixel((xAt(14) + xAt(15)) / 2), paper);
}

void tst_Theme::picturesStandOut_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QIcon>("picture");
    for (const auto &[name, icon] : pictures()) {
        QTest::addRow("dark: %s", qPrintable(name)) << darkPalette() << icon;
        QTest::addRow("light: %s", qPrintable(name)) << lightPalette() << icon;
    }
}

// The toolbar pictures are seen on the toolbar's ground, light or dark.
void tst_Theme::picturesStandOut()
{
    QFETCH(QPalette, palette);
    QFETCH(QIcon, picture);
    QApplication::setPalette(palette);
    const double share
            = standingOut(picture.pixmap(QSize(16, 16)).toImage(), palette.color(QPalette::Window));
    QVERIFY2(share >= 0.25, qPrintable(QString::number(share)));
}

void tst_Theme::picturesDrawnAtDeviceResolution_data()
{
    QTest::addColumn<QIcon>("picture");
    QTest::addColumn<bool>("curved");
    for (const auto &[name, icon] : pictures())
        QTest::newRow(qPrintable(name)) << icon << !name.endsWith(QLatin1String(":HR"));
}

// At twice the pixel density a picture is drawn anew with twice the pixels, not a
// 16-pixel bitmap scaled up.
void tst_Theme::picturesDrawnAtDeviceResolution()
{
    QFETCH(QIcon, picture);
    QFETCH(bool, curved);
    const QPixmap sharp = picture.pixmap(QSize(16, 16), 2.0);
    QCOMPARE(sharp.size(), QSize(32, 32));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(picture.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    if (!curved)
        return; // straight lines on whole pixels look the same either way
    // Finer than the small one blown up: some 2 x 2 block of it is not a single colour.
    const QImage image = sharp.toImage().convertToFormat(QImage::Format_ARGB32);
    bool finer = false;
    for (int y = 0; y < 32 && !finer; y += 2) {
        for (int x = 0; x < 32 && !finer; x += 2) {
            const QRgb c = image.pixel(x, y);
            finer = image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c
                    || image.pixel(x + 1, y + 1) != c;
        }
    }
    QVERIFY(finer);
}

QTEST_MAIN(tst_Theme)
#include "tst_theme.moc"
