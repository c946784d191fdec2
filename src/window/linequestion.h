#pragma once
#include <QString>
#include <functional>

class QInputDialog;
class QObject;
class QWidget;

// A question answered with one line of text: its caption, its prompt, and the text it offers.
struct LineQuestion {
    QString title;
    QString label;
    QString text;
};

// Opens the question modal to owner's window with open() and returns at once, so nothing waits
// in a loop of its own. `answered` runs with the text once 确定 is chosen, and only while context
// lives; 取消 or Esc closes it unanswered. The dialog is deleted once closed.
QInputDialog* OpenLineQuestion(QWidget* owner, const LineQuestion& question, const QObject* context,
                               std::function<void(const QString& text)> answered);
