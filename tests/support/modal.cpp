#include "support/modal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "support/waituntil.h"

namespace {
constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 5000;

void CloseLeftOpen(QWidget* modal) {
    ADD_FAILURE() << "a modal " << modal->metaObject()->className() << " was left open";
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}
}  // namespace

void RespondToModals(const std::function<void()>& action, const std::function<void(QWidget*)>& respond) {
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    QPointer<QWidget> seen;
    QElapsedTimer openFor;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (modal != seen) {
            seen = modal;
            openFor.start();
            // What the window posted as the box opened (a paint, a look at it) is done before the
            // answer, as it is before a user's click.
            QCoreApplication::sendPostedEvents();
            if (modal != QApplication::activeModalWidget()) return;
            respond(modal);
        } else if (openFor.elapsed() > kGiveUpMs) {
            CloseLeftOpen(modal);
        }
    });
    poll.start();
    action();
    // A box opened modal to its window (QDialog::open) is still open when the action returns: it
    // is answered here, and so is each box its answer opens.
    // A box that was open before (the dialog a nested call answers) is not waited for.
    const auto settled = [&] {
        const QWidget* modal = QApplication::activeModalWidget();
        return !modal || !modal->isVisible() || modal == before.data();
    };
    // An answer run queued, once its box has closed, may open a box of its own: it is run here
    // and its box answered too.
    for (;;) {
        WaitUntil(settled);
        QCoreApplication::sendPostedEvents();
        if (settled()) break;
    }
    poll.stop();
}

QStringList ExpectMessage(const std::function<void()>& action) {
    QStringList texts;
    RespondToModals(action, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            texts.append(QStringLiteral("<%1>").arg(QString::fromLatin1(modal->metaObject()->className())));
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        texts.append(box->text());
        const QList<QAbstractButton*> buttons = box->buttons();
        if (buttons.isEmpty())
            box->reject();
        else
            buttons.first()->click();
    });
    return texts;
}

std::function<void(QWidget*)> AnswerInput(const QString& text) {
    return [text](QWidget* modal) {
        auto* input = qobject_cast<QInputDialog*>(modal);
        if (!input) {
            ADD_FAILURE() << "expected an input dialog, got " << modal->metaObject()->className();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        auto* line = input->findChild<QLineEdit*>();
        if (!line) {
            ADD_FAILURE() << "the input dialog has no line to type into";
            return input->reject();
        }
        // As a user types: what the line offers selected and typed over, then Enter.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Delete);
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, line, Qt::Key(c.toUpper().unicode()), c, {});
        QTest::keyClick(line, Qt::Key_Return);
    };
}
