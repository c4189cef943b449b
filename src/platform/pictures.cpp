/*
 * Draws toolbar pictures in code through a QIconEngine. drawn wraps a paint function in a
 * DrawnPicture, which paints it on a 16-unit grid scaled to the pixel size asked for. On a dark
 * theme it lightens the picture's dark colours, and for any mode but Normal it lets the style grey
 * the result. Each result is kept by size and mode until the application palette changes. letter,
 * page, grid and lines draw in the grid's coordinates.
 */
#include "pictures.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace Pictures {

namespace {

constexpr int kGrid = 16; // the pictures' own coordinates run from 0 to 16

// A dark theme shows light text on a dark window.
bool darkTheme(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness()
           < palette.color(QPalette::WindowText).lightness();
}

// Mirrors the lightness of each colour darker than the middle grey, keeping its hue and
// saturation: ink meant for a light ground becomes ink for a dark one.
void lightenDarkColours(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        // Reading scan lines as QRgb holds because the image is made as Format_ARGB32.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            const QColor colour = QColor::fromRgba(line[x]);
            float hue, saturation, lightness, alpha;
            // Black, lightness 0, becomes white, lightness 1; a grey at 0.3 becomes 0.7.
            // Achromatic colours report hue -1, so it is raised to 0 for fromHslF.
            colour.getHslF(&hue, &saturation, &lightness, &alpha);
            if (lightness >= 0.5f)
                continue;
            line[x] = QColor::fromHslF(std::max(hue, 0.0f), saturation, 1.0f - lightness, alpha)
                              .rgba();
        }
    }
}

// A picture painted at the size and pixel density it is asked for, in the colours of the
// current theme.
class DrawnPicture : public QIconEngine
{
public:
    explicit DrawnPicture(std::function<void(QPainter &)> paint)
        : m_paint(std::move(paint))
    {}

    // The copy shares only the paint function and starts with an empty cache.
    QIconEngine *clone() const override { return new DrawnPicture(m_paint); }
    QString key() const override { return QStringLiteral("QuillixDrawnPicture"); }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(kGrid, kGrid)};
    }
    bool isNull() override { return false; }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // size is in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        if (size.isEmpty())
            return {};
        const QPalette palette = QGuiApplication::palette();
        // cacheKey changes with the application palette, so a theme switch drops every kept
        // pixmap.
        if (palette.cacheKey() != m_paletteKey) {
            m_made.clear();
            m_paletteKey = palette.cacheKey();
        }
        // Width goes above bit 32, height into bits 8 to 31, mode into the low bits: 24 x 24
        // Disabled (1) gives 24 << 32 | 24 << 8 | 1. State takes no part, as the painting ignores
        // it.
        const quint64 key
                = quint64(size.width()) << 32 | quint64(size.height()) << 8 | quint64(mode);
        if (const auto made = m_made.constFind(key); made != m_made.cend())
            return *made;

        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // At 32 x 32 each grid unit spans 2 pixels.
            p.scale(qreal(size.width()) / kGrid, qreal(size.height()) / kGrid);
            m_paint(p);
        }
        // Lightening comes before the style's greying, so disabled pictures grey the
        // theme-adjusted colours.
        if (darkTheme(palette))
            lightenDarkColours(image);
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        if (mode != QIcon::Normal) {
            // Greyed out when disabled, as the style does it for any picture.
            QStyleOption option;
            option.palette = palette;
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        m_made.insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A 16 x 16 rect at ratio 2 asks for a 32 x 32 pixmap, which setDevicePixelRatio draws
        // back into the 16 x 16 rect.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF()
                                              : qApp->devicePixelRatio();
        QPixmap pixmap = scaledPixmap(rect.size() * ratio, mode, state, ratio);
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pixmap);
    }

private:
    std::function<void(QPainter &)> m_paint;
    // What was painted for the current palette, by size and mode.
    qint64 m_paletteKey = 0;
    QHash<quint64, QPixmap> m_made;
};

} // namespace

QIcon drawn(const std::function<void(QPainter &)> &paint)
{
    return QIcon(new DrawnPicture(paint));
}

void letter(QPainter &p, const QRectF &area, const QString &text, const Lettering &style)
{
    // The pixel size counts in the painter's coordinates, so inside a drawn picture 11 means 11 of
    // the 16 grid units.
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    p.setPen(style.ink);
    p.drawText(area, Qt::AlignCenter, text);
}

QIcon lettered(const QString &text, const Lettering &style)
{
    // text and style are captured by value, since the picture is painted again for each new size.
    return drawn(
            [text, style](QPainter &p) { letter(p, QRectF(0, 0, kGrid, kGrid), text, style); });
}

QIcon programIcon()
{
    // Qt's SVG icon engine draws it afresh for every size and scale, so it stays sharp.
    return QIcon(QStringLiteral(":/icons/quillix.svg"));
}

void page(QPainter &p, const QRectF &area, const QColor &paper)
{
    // The path cuts 4 units off the top right corner; the two lines after it outline the folded
    // flap.
    const double fold = 4;
    QPainterPath path;
    path.moveTo(area.left(), area.top());
    path.lineTo(area.right() - fold, area.top());
    path.lineTo(area.right(), area.top() + fold);
    path.lineTo(area.right(), area.bottom());
    path.lineTo(area.left(), area.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(paper);
    p.drawPath(path);
    p.drawLine(QPointF(area.right() - fold, area.top()),
               QPointF(area.right() - fold, area.top() + fold));
    p.drawLine(QPointF(area.right() - fold, area.top() + fold),
               QPointF(area.right(), area.top() + fold));
}

void grid(QPainter &p,
          int rows,
          int columns,
          const QColor &highlight,
          int highlightRow,
          int highlightColumn)
{
    // The half units put 1-unit lines on pixel centres at 16 x 16. With 3 rows and 4 columns,
    // cells are 3.25 wide and 11/3 high.
    const QRectF outer(1.5, 2.5, 13, 11);
    const double h = outer.height() / rows;
    const double w = outer.width() / columns;
    p.setPen(Qt::NoPen);
    p.setBrush(highlight);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // A negative row or column stands for all of them: row 1 with column -1 lights the
            // whole second row, and -1 for both lights every cell.
            const bool lit = (highlightRow < 0 || r == highlightRow)
                             && (highlightColumn < 0 || c == highlightColumn);
            if (lit)
                p.drawRect(QRectF(outer.left() + c * w, outer.top() + r * h, w, h));
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x33, 0x33, 0x66), 1));
    p.drawRect(outer);
    for (int r = 1; r < rows; ++r)
        p.drawLine(QPointF(outer.left(), outer.top() + r * h),
                   QPointF(outer.right(), outer.top() + r * h));
    for (int c = 1; c < columns; ++c)
        p.drawLine(QPointF(outer.left() + c * w, outer.top()),
                   QPointF(outer.left() + c * w, outer.bottom()));
}

void lines(QPainter &p, int count, double left, double top, double right, double gap)
{
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.4));
    // Line i lies i * gap below top: count 3, top 4, gap 3 draws at 4, 7 and 10.
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * gap), QPointF(right, top + i * gap));
}

} // namespace Pictures
