/*
 * Draws a padlock in a 64 x 64 coordinate space: two shackle legs joined by an arc, a gradient
 * body and a round key button. drawIcon scales that drawing onto a transparent pixmap of any size,
 * and AppIcon collects six such sizes into one QIcon.
 */
#include "app/gui_app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

void DrawAppIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);

    // Shackle.
    p.setPen(QPen(QColor(90, 98, 110), 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the 28 x 30
    // rectangle. The legs at x 18 and 46 are its sides, running from its middle (6 + 15 = 21) down
    // into the body.
    p.drawArc(QRectF(18, 6, 28, 30), 0, 180 * 16);
    p.drawLine(QPointF(18, 21), QPointF(18, 30));
    p.drawLine(QPointF(46, 21), QPointF(46, 30));

    // Body.
    QLinearGradient body(0, 28, 0, 60);
    body.setColorAt(0, QColor(214, 48, 49));
    body.setColorAt(1, QColor(150, 20, 24));
    p.setPen(QPen(QColor(110, 16, 18), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(10, 28, 44, 32), 6, 6);

    // Touch key button on the body.
    QRadialGradient key(QPointF(32, 44), 10);
    key.setColorAt(0, QColor(235, 235, 240));
    key.setColorAt(1, QColor(150, 155, 165));
    p.setPen(QPen(QColor(60, 60, 70), 1.5));
    p.setBrush(key);
    p.drawEllipse(QPointF(32, 44), 9, 9);
}

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // For size 16 the factor is 0.25, so the 64-unit drawing exactly fills the pixmap.
    p.scale(size / 64.0, size / 64.0);
    DrawAppIcon(p);
    return pm;
}

} // namespace

QIcon AppIcon()
{
    // The static is built once, on the first call; later calls return the same icon.
    static const QIcon icon = [] {
        QIcon i;
        for (int s : {16, 24, 32, 48, 64, 128})
            i.addPixmap(drawIcon(s));
        return i;
    }();
    return icon;
}
