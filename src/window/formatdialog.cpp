#include "window/formatdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "drives/driveformat.h"
#include "window/drivetexts.h"

namespace {
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
// Drives up to this size get FAT32 by default; larger ones exFAT, which has no 4 GiB file limit.
constexpr uint64_t kFat32DefaultLimit = 32 * kGiB;
// Longest volume label each file system keeps.
constexpr int kFat32LabelLength = 11;
constexpr int kExfatLabelLength = 15;

QString SizeText(uint64_t bytes) {
    if (bytes >= kGiB) return QStringLiteral("%1 GB").arg(double(bytes) / double(kGiB), 0, 'f', 2);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 2);
}
}  // namespace

FormatDialogResult FormatDriveDialog(QWidget* owner, const RemovableDrive& drive, int options) {
    FormatDialog dialog(drive, options, owner);
    dialog.exec();
    return dialog.Formatted() ? FormatDialogResult::Formatted : FormatDialogResult::NotFormatted;
}

FormatDialog::FormatDialog(const RemovableDrive& drive, int options, QWidget* owner) : QDialog(owner), drive_(drive) {
    setWindowTitle(tr("格式化 %1:").arg(drive_.letter));
    setModal(true);
    BuildControls();
    AskFileSystems();
    VolumeLabel->setText(drive_.label);
    QuickFormat->setChecked((options & kFormatOptionFull) == 0);
}

QString FormatDialog::DriveTitle() const {
    const QString label = drive_.label.isEmpty() ? tr("无卷标") : drive_.label;
    return tr("%1:（%2）").arg(drive_.letter).arg(label);
}

void FormatDialog::BuildControls() {
    // The label and the service's words come from outside: shown as they are, never as markup.
    DriveName = new QLabel(DriveTitle());
    DriveName->setTextFormat(Qt::PlainText);
    Capacity = new QLabel(SizeText(drive_.size));
    FileSystem = new QComboBox;
    VolumeLabel = new QLineEdit;
    QuickFormat = new QCheckBox(tr("快速格式化(&Q)"));
    Status = new QLabel;
    Status->setTextFormat(Qt::PlainText);
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Working = new QProgressBar;
    Working->setRange(0, 0);  // no figures from the service: a busy bar only
    Working->setTextVisible(false);
    Working->hide();
    StartButton = new QPushButton(tr("开始(&S)"));
    CloseButton = new QPushButton(tr("关闭(&C)"));
    CloseButton->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(tr("驱动器："), DriveName);
    auto* device = new QLabel(drive_.device);
    device->setTextFormat(Qt::PlainText);
    form->addRow(tr("设备："), device);
    form->addRow(tr("容量："), Capacity);
    auto* fileSystemLabel = new QLabel(tr("文件系统(&F)："));
    fileSystemLabel->setBuddy(FileSystem);
    form->addRow(fileSystemLabel, FileSystem);
    // Sticks of any size are made FAT32 for a car: one line says what that costs.
    FileSystemNote = new QLabel(tr("大多数车载音响只能读取 FAT32；FAT32 不能存放 4 GB 及以上的文件。"));
    form->addRow(QString(), FileSystemNote);
    auto* volumeLabel = new QLabel(tr("卷标(&L)："));
    volumeLabel->setBuddy(VolumeLabel);
    form->addRow(volumeLabel, VolumeLabel);
    form->addRow(QString(), QuickFormat);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StartButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("格式化将删除该驱动器上的所有数据。")));
    layout->addWidget(Status);
    layout->addWidget(Working);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(FileSystem, &QComboBox::currentIndexChanged, this, &FormatDialog::OnFileSystemChanged);
    connect(StartButton, &QPushButton::clicked, this, &FormatDialog::OnStart);
    connect(CloseButton, &QPushButton::clicked, this, &FormatDialog::reject);
}

// Asked without waiting: until UDisks2 answers nothing can be started.
void FormatDialog::AskFileSystems() {
    StartButton->setEnabled(false);
    auto* query = new FormatTypesQuery({kFat32Type, kExfatType}, this);
    connect(query, &FormatTypesQuery::Answered, this, &FormatDialog::FillFileSystems);
    connect(query, &FormatTypesQuery::Answered, query, &QObject::deleteLater);
    query->Start();
}

void FormatDialog::FillFileSystems(const QStringList& available, const BusError& unanswered) {
    if (unanswered.NoAnswer()) return ShowStatus(tr("UDisks2 没有响应，无法格式化。请关闭后重试。"), true);
    if (available.contains(kFat32Type)) FileSystem->addItem(QStringLiteral("FAT32"), kFat32Type);
    if (available.contains(kExfatType)) FileSystem->addItem(QStringLiteral("exFAT"), kExfatType);
    if (FileSystem->count() == 0) {
        StartButton->setEnabled(false);
        ShowStatus(tr("系统缺少制作 FAT32 和 exFAT 文件系统的工具，无法格式化。"), true);
        return;
    }
    const QString preferred = drive_.size > kFat32DefaultLimit ? kExfatType : kFat32Type;
    FileSystem->setCurrentIndex(std::max(0, FileSystem->findData(preferred)));
    OnFileSystemChanged();
    StartButton->setEnabled(!busy_);
}

void FormatDialog::OnFileSystemChanged() {
    const bool fat32 = FileSystem->currentData().toString() == kFat32Type;
    VolumeLabel->setMaxLength(fat32 ? kFat32LabelLength : kExfatLabelLength);
}

void FormatDialog::OnStart() {
    if (busy_ || FileSystem->count() == 0 || !ConfirmErase()) return;
    FormatRequest request{drive_, FileSystem->currentData().toString(), VolumeLabel->text(), !QuickFormat->isChecked()};
    auto* job = new DriveFormatJob(std::move(request), this);
    connect(job, &DriveFormatJob::Finished, this, &FormatDialog::OnFinished);
    connect(job, &DriveFormatJob::Finished, job, &QObject::deleteLater);
    SetBusy(true);
    ShowStatus(tr("正在格式化，请勿拔出驱动器……"), false);
    job->Start();
}

bool FormatDialog::ConfirmErase() {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("格式化将删除驱动器 %1 上的所有数据，且无法恢复。\n\n确定要格式化吗？").arg(DriveTitle()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(tr("是(&Y)"));
    box.button(QMessageBox::No)->setText(tr("否(&N)"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void FormatDialog::SetBusy(bool busy) {
    busy_ = busy;
    for (QWidget* control :
         {static_cast<QWidget*>(FileSystem), static_cast<QWidget*>(VolumeLabel), static_cast<QWidget*>(QuickFormat),
          static_cast<QWidget*>(StartButton), static_cast<QWidget*>(CloseButton)})
        control->setEnabled(!busy);
    Working->setVisible(busy);
}

void FormatDialog::OnFinished(const FormatResult& result) {
    SetBusy(false);
    if (result.formatted) {
        formatted_ = true;
        drive_.label = VolumeLabel->text();
        DriveName->setText(DriveTitle());
    }
    // A new file system, or another stick: the drive is no longer the one this dialog was opened
    // for, and is chosen again from the list before it is formatted again.
    const bool changed = result.formatted || (result.failedAt == FormatStep::CheckDrive && !result.error.NoAnswer());
    if (changed) StartButton->setEnabled(false);
    ShowStatus(FormatResultText(result, drive_.letter), result.failedAt != FormatStep::None);
}

void FormatDialog::ShowStatus(const QString& text, bool error) {
    Status->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
    Status->setText(text);
}

void FormatDialog::reject() {
    if (!busy_) QDialog::reject();
}
