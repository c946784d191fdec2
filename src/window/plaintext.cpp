/*
 * Escapes the text as HTML inside a paragraph that keeps white space, so rich-text widgets show it
 * literally.
 */
#include "window/plaintext.h"

QString PlainAsRichText(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
