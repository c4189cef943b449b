#include "pictures.h"

#include <QPainterPath>
#include <QPixmap>

namespace Pictures {

QIcon drawn(const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return QIcon(pixmap);
}

void letter(QPainter &p, const QRectF &area, const QString &text, const Lettering &style)
{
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
    return drawn([&](QPainter &p) { letter(p, QRectF(0, 0, 16, 16), text, style); });
}

QIcon programIcon()
{
    // Qt's SVG icon engine draws it afresh for every size and scale, so it stays sharp.
    return QIcon(QStringLiteral(":/icons/quillix.svg"));
}

void page(QPainter &p, const QRectF &area, const QColor &paper)
{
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
    const QRectF outer(1.5, 2.5, 13, 11);
    const double h = outer.height() / rows;
    const double w = outer.width() / columns;
    p.setPen(Qt::NoPen);
    p.setBrush(highlight);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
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
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * gap), QPointF(right, top + i * gap));
}

} // namespace Pictures
