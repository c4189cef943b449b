#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>

#include <functional>

// Toolbar pictures drawn in code, so they show on any machine, with or without an icon
// theme. A picture is drawn on a 16 x 16 grid and painted anew for each size and pixel
// density it is shown at, so it stays sharp on a scaled screen.
//
// On a dark theme (the application palette's window darker than its text) the dark
// colours of a picture show with their lightness mirrored, keeping their hue: black ink
// shows white, dark blue shows light blue. Light colours stay as they are.
namespace Pictures {

QIcon drawn(const std::function<void(QPainter &)> &paint);

struct Lettering
{
    QColor ink = Qt::black;
    bool bold = true;
    bool italic = false;
    bool underline = false;
    int pixelSize = 11;
    QString family = QStringLiteral("DejaVu Sans");
};
// Text centred in the picture.
QIcon lettered(const QString &text, const Lettering &style);
void letter(QPainter &p, const QRectF &area, const QString &text, const Lettering &style);

// The program's own picture, for its windows.
QIcon programIcon();

// Shapes several pictures share.
void page(QPainter &p, const QRectF &area, const QColor &paper = Qt::white);
void grid(QPainter &p,
          int rows,
          int columns,
          const QColor &highlight,
          int highlightRow,
          int highlightColumn);
void lines(QPainter &p, int count, double left, double top, double right, double gap);

} // namespace Pictures
