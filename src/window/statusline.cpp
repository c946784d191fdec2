/*
 * Draws the label's text cut to its width, and shows the whole text as a tooltip only when it was
 * cut. Shown() does the cutting for both painting and the tooltip, so the two always agree.
 */
#include "window/statusline.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "window/plaintext.h"

QString StatusLine::Shown() const {
    const Qt::TextElideMode mode = text().startsWith('/') ? Qt::ElideMiddle : Qt::ElideRight;
    return fontMetrics().elidedText(text(), mode, contentsRect().width());
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), Shown(),
                          foregroundRole());
}

bool StatusLine::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The whole text goes through PlainAsRichText, so characters that look like markup still show
    // as they are.
    if (Shown() != text())
        QToolTip::showText(help->globalPos(), PlainAsRichText(text()), this);
    else
        QToolTip::hideText();
    return true;
}
