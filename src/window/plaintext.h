#pragma once
#include <QString>

// Qt takes a tooltip for rich text when it looks like markup, so a name from a stick such as
// `<img src="...">` would draw a picture. This gives rich text that shows the text exactly as
// it is: every character escaped, spaces and line breaks kept.
QString PlainAsRichText(const QString& text);
