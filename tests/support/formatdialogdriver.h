#pragma once
// Drives the format dialog from a test the way a user would. Header only: it needs the
// window library, which only the tests that include it link before the test support.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <optional>

#include "support/modal.h"
#include "window/formatdialog.h"

// What the user does in the dialog. Unset fields keep what the dialog offered.
struct FormatAnswers {
    QString type = {};  // item data of the file system to choose ("vfat", "exfat")
    std::optional<QString> label = {};
    std::optional<bool> quick = {};
    std::function<void()> beforeStart = {};  // runs after the fields are set, before Start is clicked
    bool start = true;                       // false: close the dialog without starting
    bool confirm = true;                     // the answer to the erase confirmation
};

// What the test saw of the dialog.
struct FormatDialogSeen {
    bool shown = false;
    QString title;
    QString driveName;
    QStringList offeredTypes;  // item data, in order
    QString defaultType;
    QString note;  // the line under the file system choice
    QString defaultLabel;
    bool defaultQuick = false;
    QString confirmation;  // text of the erase confirmation, "" when none showed
    bool confirmationDefaultsToNo = false;
    QString status;                  // the dialog's status text once any format has finished
    bool startEnabledAfter = false;  // Start can be clicked again afterwards
};

namespace formatdriver {
inline void WaitWhileBusy(const FormatDialog* dialog) {
    QElapsedTimer clock;
    clock.start();
    while (dialog->Busy() && clock.elapsed() < 20000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_FALSE(dialog->Busy()) << "the format did not finish";
}

// The dialog asks UDisks2 what it can make without waiting: until it has heard, nothing is offered.
inline void WaitForTypes(const FormatDialog* dialog) {
    QElapsedTimer clock;
    clock.start();
    while (dialog->FileSystem->count() == 0 && dialog->Status->text().isEmpty() && clock.elapsed() < 20000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

inline void AnswerConfirmation(QWidget* modal, bool confirm, FormatDialogSeen& seen) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;  // the format dialog itself, until the box shows
    seen.confirmation = box->text();
    seen.confirmationDefaultsToNo = box->defaultButton() == box->button(QMessageBox::No);
    box->button(confirm ? QMessageBox::Yes : QMessageBox::No)->click();
}

inline void Answer(FormatDialog* dialog, const FormatAnswers& answers, FormatDialogSeen& seen) {
    seen.shown = true;
    WaitForTypes(dialog);
    seen.title = dialog->windowTitle();
    seen.driveName = dialog->DriveName->text();
    for (int i = 0; i < dialog->FileSystem->count(); ++i)
        seen.offeredTypes << dialog->FileSystem->itemData(i).toString();
    seen.defaultType = dialog->FileSystem->currentData().toString();
    seen.note = dialog->FileSystemNote->text();
    seen.defaultLabel = dialog->VolumeLabel->text();
    seen.defaultQuick = dialog->QuickFormat->isChecked();
    if (!answers.type.isEmpty()) dialog->FileSystem->setCurrentIndex(dialog->FileSystem->findData(answers.type));
    if (answers.label) dialog->VolumeLabel->setText(*answers.label);
    if (answers.quick) dialog->QuickFormat->setChecked(*answers.quick);
    if (answers.beforeStart) answers.beforeStart();
    if (answers.start) {
        RespondToModals([dialog] { dialog->StartButton->click(); },
                        [&](QWidget* modal) { AnswerConfirmation(modal, answers.confirm, seen); });
        WaitWhileBusy(dialog);
    }
    seen.status = dialog->Status->text();
    seen.startEnabledAfter = dialog->StartButton->isEnabled();
    dialog->CloseButton->click();
}
}  // namespace formatdriver

// Runs action, which is expected to open the format dialog, and answers it.
inline FormatDialogSeen RunFormatDialog(const std::function<void()>& action, const FormatAnswers& answers = {}) {
    FormatDialogSeen seen;
    RespondToModals(action, [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<FormatDialog*>(modal)) {
            formatdriver::Answer(dialog, answers, seen);
            return;
        }
        ADD_FAILURE() << "expected the format dialog, got " << modal->metaObject()->className();
        modal->close();
    });
    return seen;
}
