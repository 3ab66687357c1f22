/*
 * Draws the program's icon with QPainter on a 32-unit grid scaled to the requested size, and
 * builds a QIcon from five separately drawn pixmaps; paintIcon saves and restores the painter so
 * the caller's state is left as it was.
 */
#include "WindowIcon.h"

#include <QPainter>
#include <QPixmap>

namespace ondiva::shell {

void paintIcon(QPainter& painter, int size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For size 16 the scale is 0.5, so the page at x 3.5, width 20 lands at x 1.75, width 10.
    painter.scale(size / 32.0, size / 32.0);

    // The page, with a coloured band for each kind of entry in the catalogue.
    painter.setPen(QPen(QColor(64, 64, 64), 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3.5, 1.5, 20, 27));
    const QColor bands[] = {{192, 255, 255}, {255, 255, 192}, {192, 255, 192}, {255, 192, 192}};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(bands[i]);
        // Bands step 5.5 from y 5, so the fourth spans 21.5 to 25, inside the page's bottom at
        // 28.5.
        painter.drawRect(QRectF(6, 5 + i * 5.5, 15, 3.5));
    }

    // The magnifying glass.
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.setPen(QPen(QColor(32, 32, 96), 3));
    painter.drawEllipse(QPointF(20, 19), 7, 7);
    painter.setPen(QPen(QColor(32, 32, 96), 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(25.5, 24.5), QPointF(30, 29));
    painter.restore();
}

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared first and everything outside the
    // drawing stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, size);
    return pixmap;
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    // Each size is painted afresh rather than scaled from one bitmap.
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace ondiva::shell
