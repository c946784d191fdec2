#pragma once
#include <QString>

class QLabel;

// What the user reads where Qt decides by itself whether a text is markup (tooltips, and labels
// and message boxes left to guess): the rendered text when it takes it for markup, else the text.
QString ShownText(const QString& text);

// What a label shows, by the format it was told to use.
QString ShownText(const QLabel* label);

// The tooltip Qt shows now, as the user reads it; "" when none shows.
QString ShownToolTip();
