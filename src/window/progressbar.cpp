/*
 * Paints the bar as a fill in the highlight colour, framed by a one-pixel outline in the inactive
 * Mid colour.
 */
#include "window/progressbar.h"

#include <QPainter>

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Inactive, QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
