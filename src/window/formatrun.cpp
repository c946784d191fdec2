// The format dialog at work: the confirmation, a format job for each drive side by side, and
// what each said.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "drives/driveformat.h"
#include "window/drivetexts.h"
#include "window/formatdialog.h"
#include "window/messagebox.h"

// The formats start in the answer to the erase question, which holds the dialog meanwhile.
void FormatDialog::OnStart() {
    if (Busy() || asking_ || FileSystem->count() == 0) return;
    asking_ = true;
    AskErase([this](bool yes) {
        asking_ = false;
        if (yes) StartFormats();
    });
}

// Each drive is checked by its own job just before it is formatted: one swapped meanwhile is
// refused, and the others go on.
void FormatDialog::StartFormats() {
    anyFailed_ = false;
    std::vector<DriveFormatJob*> jobs;
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i].done) continue;
        FormatRequest request{targets_[i].drive, FileSystem->currentData().toString(), VolumeLabel->text(),
                              !QuickFormat->isChecked()};
        auto* job = new DriveFormatJob(std::move(request), letters_, this);
        connect(job, &DriveFormatJob::Finished, this, [this, i](const FormatResult& result) { OnFinished(i, result); });
        connect(job, &DriveFormatJob::Finished, job, &QObject::deleteLater);
        targets_[i].result = tr("正在格式化……");
        jobs.push_back(job);
    }
    // Busy before the first starts: a job that fails at once finishes inside Start.
    running_ = int(jobs.size());
    SetBusy(true);
    ShowStatus(tr("正在格式化，请勿拔出驱动器……"), false);
    for (DriveFormatJob* job : jobs) job->Start();
}

void FormatDialog::AskErase(std::function<void(bool yes)> answered) {
    QString text;
    if (Several()) {
        QStringList lines;
        for (const Target& target : targets_)
            if (!target.done) lines << DriveLine(target.drive);
        text = tr("格式化将删除以下驱动器上的所有数据，且无法恢复：\n\n%1\n\n确定要格式化吗？").arg(lines.join('\n'));
    } else {
        text = tr("格式化将删除驱动器 %1 上的所有数据，且无法恢复。\n\n确定要格式化吗？")
                   .arg(DriveTitle(targets_.front().drive));
    }
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Yes)->setText(tr("是(&Y)"));
    box->button(QMessageBox::No)->setText(tr("否(&N)"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    OpenBox(box, this, [answered = std::move(answered)](QMessageBox* closed) {
        answered(closed->clickedButton() == closed->button(QMessageBox::Yes));
    });
}

void FormatDialog::SetBusy(bool busy) {
    for (QWidget* control :
         {static_cast<QWidget*>(FileSystem), static_cast<QWidget*>(VolumeLabel), static_cast<QWidget*>(QuickFormat),
          static_cast<QWidget*>(StartButton), static_cast<QWidget*>(CloseButton)})
        control->setEnabled(!busy);
    Working->setVisible(busy);
}

void FormatDialog::OnFinished(size_t i, const FormatResult& result) {
    Target& target = targets_[i];
    const bool formatted = ::Formatted(result);
    if (formatted) {
        formatted_ = true;
        target.drive.label = VolumeLabel->text();
    }
    // A new file system, or another stick: the drive is no longer the one this dialog was opened
    // for, and is chosen again from the list before it is formatted again.
    target.done =
        formatted || (!result && result.error().step == FormatStep::CheckDrive && !result.error().error.NoAnswer());
    anyFailed_ = anyFailed_ || !result;
    target.result = FormatResultText(result, target.drive.letter);
    if (--running_ > 0) return ShowResults();
    SetBusy(false);
    if (!Several()) DriveName->setText(DriveTitle(target.drive));
    const bool left = std::any_of(targets_.begin(), targets_.end(), [](const Target& t) { return !t.done; });
    StartButton->setEnabled(left && FileSystem->count() > 0);
    ShowResults();
}

// One drive: its result alone. Several: a line each, under its letter.
void FormatDialog::ShowResults() {
    if (!Several()) return ShowStatus(targets_.front().result, anyFailed_);
    QStringList lines;
    for (const Target& target : targets_)
        if (!target.result.isEmpty()) lines << tr("%1:  %2").arg(target.drive.letter).arg(target.result);
    ShowStatus(lines.join('\n'), anyFailed_);
}

void FormatDialog::ShowStatus(const QString& text, bool error) {
    Status->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
    Status->setText(text);
}

void FormatDialog::reject() {
    if (!Busy()) QDialog::reject();
}
