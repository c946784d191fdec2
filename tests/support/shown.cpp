/*
 * Turns a label's or tooltip's text into what the user reads, rendering it through a QTextDocument
 * whenever Qt would take it for markup.
 */
#include "support/shown.h"

#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace {
QString Rendered(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}
}  // namespace

QString ShownText(const QString& text) { return Qt::mightBeRichText(text) ? Rendered(text) : text; }

QString ShownText(const QLabel* label) {
    switch (label->textFormat()) {
        case Qt::PlainText:
            return label->text();
        case Qt::RichText:
            return Rendered(label->text());
        // Qt::AutoText and any other format: Qt guesses from the text itself.
        default:
            return ShownText(label->text());
    }
}

QString ShownToolTip() { return QToolTip::isVisible() ? ShownText(QToolTip::text()) : QString(); }
