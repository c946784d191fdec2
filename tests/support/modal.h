#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Runs action; every modal box it opens (QMessageBox::exec or open, QInputDialog, any modal dialog)
// is handed to respond, which may fill it in and must close it. A box still open when action
// returns (opened modal to its window) is waited for and answered before this returns. A box still open five seconds
// after respond saw it is rejected and the test fails, so a forgotten box never hangs a test.
void RespondToModals(const std::function<void()>& action, const std::function<void(QWidget*)>& respond);

// Runs action and closes each message box it shows with that box's first button.
// Returns the texts shown, in order (an unexpected modal of another kind adds "<ClassName>").
QStringList ExpectMessage(const std::function<void()>& action);

// A responder for RespondToModals: types text over what a QInputDialog offers, key by key, and
// presses Enter.
std::function<void(QWidget*)> AnswerInput(const QString& text);
