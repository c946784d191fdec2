#pragma once
#include <QString>

class QWidget;

// The program's message boxes: caption "Tarn", no icon, the text always as plain text, since it
// may hold names from a stick, labels or a service's words.

// One OK button.
void ShowMessage(QWidget* owner, const QString& text);

// 是(&Y) / 否(&N), 否 the default and the answer to Esc; whether 是 was chosen.
bool AskYesNo(QWidget* owner, const QString& text);
