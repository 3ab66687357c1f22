/*
 * Draws a count label's text whole by shrinking the label's font until the text's width fits the
 * contents rectangle less the margins; paintEvent paints the frame and the text itself, so that
 * smaller font is the one used.
 */
#include "CountLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace ondiva::shell {

namespace {

constexpr qreal kSmallestPoints = 4.0;

} // namespace

QFont CountLabel::drawnFont() const
{
    QFont shown = font();
    const qreal room = contentsRect().width() - 2 * margin();
    // A font set in pixels reports -1 points, so it shrinks by whole pixels instead of quarter
    // points.
    const bool inPoints = shown.pointSizeF() > 0;
    while (QFontMetricsF(shown).horizontalAdvance(text()) > room) {
        if (inPoints && shown.pointSizeF() > kSmallestPoints)
            shown.setPointSizeF(shown.pointSizeF() - 0.25);
        else if (!inPoints && shown.pixelSize() > 5)
            shown.setPixelSize(shown.pixelSize() - 1);
        else
            break;
    }
    return shown;
}

void CountLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(drawnFont());
    painter.setPen(palette().color(foregroundRole()));
    const int edge = margin();
    painter.drawText(contentsRect().adjusted(edge, edge, -edge, -edge), int(alignment()), text());
}

} // namespace ondiva::shell
