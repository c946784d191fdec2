/*
 * Runs the modal format dialog for one or more removable drives and sets up its controls.
 * FormatDrivesDialog blocks in exec() and reports Formatted once any drive's format succeeded. The
 * constructor wraps each drive in a Target, builds the widgets and asks UDisks2 without waiting
 * which of FAT32 and exFAT it can make. Start stays disabled until FillFileSystems has that answer
 * and has filled the file system choice. Each choice of file system then sets the longest volume
 * label the line edit accepts.
 */
#include "window/formatdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "drives/driveformat.h"
#include "window/bytetext.h"
#include "window/drivetexts.h"

namespace {
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
// Drives up to this size get FAT32 by default; larger ones exFAT, which has no 4 GiB file limit.
constexpr uint64_t kFat32DefaultLimit = 32 * kGiB;
// Longest volume label each file system keeps.
constexpr int kFat32LabelLength = 11;
constexpr int kExfatLabelLength = 15;

// Sizes of a GiB or more go through the G branch, smaller ones through M; for example 8 GiB shows
// in GB and 500 MiB in MB.
QString SizeText(uint64_t bytes) {
    if (bytes >= kGiB) return InUnits(double(bytes), ByteUnit::G, 2) + QStringLiteral(" GB");
    return InUnits(double(bytes), ByteUnit::M, 2) + QStringLiteral(" MB");
}
}  // namespace

// The result comes from Formatted(), which turns true once any job has reported success, even if
// others of the batch failed.
FormatDialogResult FormatDrivesDialog(QWidget* owner, const std::vector<RemovableDrive>& drives,
                                      const DriveLetters& letters, int options) {
    FormatDialog dialog(drives, letters, options, owner);
    dialog.exec();
    return dialog.Formatted() ? FormatDialogResult::Formatted : FormatDialogResult::NotFormatted;
}

// A single drive is formatted as a batch of one, so Several() is false and the single-drive texts
// are used.
FormatDialogResult FormatDriveDialog(QWidget* owner, const RemovableDrive& drive, const DriveLetters& letters,
                                     int options) {
    return FormatDrivesDialog(owner, {drive}, letters, options);
}

// drives must not be empty: front() is read straight away. The drives are moved into targets_,
// each starting not done and with no result.
FormatDialog::FormatDialog(std::vector<RemovableDrive> drives, const DriveLetters& letters, int options, QWidget* owner)
    : QDialog(owner), letters_(letters) {
    for (RemovableDrive& drive : drives) targets_.push_back({std::move(drive), false, {}});
    const RemovableDrive& first = targets_.front().drive;
    setWindowTitle(Several() ? tr("格式化 %n 个驱动器", nullptr, int(targets_.size()))
                             : tr("格式化 %1:").arg(first.letter));
    setModal(true);
    BuildControls();
    // Must follow BuildControls, since it disables StartButton and fills FileSystem.
    AskFileSystems();
    // Several sticks keep a label only when they share it.
    const bool oneLabel = std::all_of(targets_.begin(), targets_.end(),
                                      [&](const Target& target) { return target.drive.label == first.label; });
    // For example, labels "MUSIC" and "MUSIC" keep "MUSIC"; "MUSIC" and "CAR" leave the field
    // empty.
    VolumeLabel->setText(oneLabel ? first.label : QString());
    // options 1 (kFormatOptionFull) leaves quick format unticked; 0 ticks it.
    QuickFormat->setChecked((options & kFormatOptionFull) == 0);
}

QString FormatDialog::DriveTitle(const RemovableDrive& drive) const {
    // An empty label is shown as the translated placeholder, so the title never ends in empty
    // brackets.
    const QString label = drive.label.isEmpty() ? tr("无卷标") : drive.label;
    return tr("%1:（%2）").arg(drive.letter).arg(label);
}

// Letter, label, model and size: enough to tell one stick of a batch from the others.
QString FormatDialog::DriveLine(const RemovableDrive& drive) const {
    QStringList parts{DriveTitle(drive)};
    // Trimmed so a missing vendor or model leaves no stray space; when both are empty the part is
    // left out.
    const QString model = QStringList{drive.vendor, drive.model}.join(QLatin1Char(' ')).trimmed();
    if (!model.isEmpty()) parts << model;
    parts << SizeText(drive.size);
    return parts.join(QStringLiteral("  "));
}

void FormatDialog::BuildControls() {
    // The label and the service's words come from outside: shown as they are, never as markup.
    const RemovableDrive& first = targets_.front().drive;
    QStringList lines;
    for (const Target& target : targets_) lines << DriveLine(target.drive);
    // Several drives get one line each; a single drive gets just its title, since its device has a
    // row of its own.
    DriveName = new QLabel(Several() ? lines.join(QLatin1Char('\n')) : DriveTitle(first));
    DriveName->setTextFormat(Qt::PlainText);
    uint64_t total = 0;
    // Summed over all targets; for several drives it fills the total capacity row.
    for (const Target& target : targets_) total += target.drive.size;
    Capacity = new QLabel(SizeText(total));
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
    // Enter presses Close rather than Start, so a format is never begun by the default button.
    CloseButton->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(tr("驱动器："), DriveName);
    if (!Several()) {
        auto* device = new QLabel(first.device);
        device->setTextFormat(Qt::PlainText);
        form->addRow(tr("设备："), device);
    }
    form->addRow(Several() ? tr("总容量：") : tr("容量："), Capacity);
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
    layout->addWidget(
        new QLabel(Several() ? tr("格式化将删除这些驱动器上的所有数据。") : tr("格式化将删除该驱动器上的所有数据。")));
    layout->addWidget(Status);
    layout->addWidget(Working);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(FileSystem, &QComboBox::currentIndexChanged, this, &FormatDialog::OnFileSystemChanged);
    connect(StartButton, &QPushButton::clicked, this, &FormatDialog::OnStart);
    // Close goes through reject(), which refuses to close while a format runs.
    connect(CloseButton, &QPushButton::clicked, this, &FormatDialog::reject);
}

// Asked without waiting: until UDisks2 answers nothing can be started.
void FormatDialog::AskFileSystems() {
    // Stays disabled until FillFileSystems sets it from the answer.
    StartButton->setEnabled(false);
    auto* query = new FormatTypesQuery({kFat32Type, kExfatType}, this);
    connect(query, &FormatTypesQuery::Answered, this, &FormatDialog::FillFileSystems);
    // The query deletes itself once it has answered.
    connect(query, &FormatTypesQuery::Answered, query, &QObject::deleteLater);
    query->Start();
}

void FormatDialog::FillFileSystems(const QStringList& available, const BusError& unanswered) {
    // With no answer the combo stays empty and Start stays disabled from AskFileSystems, so
    // nothing can be started.
    if (unanswered.NoAnswer()) return ShowStatus(tr("UDisks2 没有响应，无法格式化。请关闭后重试。"), true);
    if (available.contains(kFat32Type)) FileSystem->addItem(QStringLiteral("FAT32"), kFat32Type);
    if (available.contains(kExfatType)) FileSystem->addItem(QStringLiteral("exFAT"), kExfatType);
    if (FileSystem->count() == 0) {
        StartButton->setEnabled(false);
        ShowStatus(tr("系统缺少制作 FAT32 和 exFAT 文件系统的工具，无法格式化。"), true);
        return;
    }
    // One large drive makes exFAT the default for the whole batch; for example, sticks of 16 GiB
    // and 64 GiB get exFAT.
    const bool large = std::any_of(targets_.begin(), targets_.end(),
                                   [](const Target& target) { return target.drive.size > kFat32DefaultLimit; });
    // findData gives -1 when the preferred type is missing; max with 0 then picks the first item,
    // e.g. FAT32 when exFAT is wanted but only FAT32 is available.
    FileSystem->setCurrentIndex(std::max(0, FileSystem->findData(large ? kExfatType : kFat32Type)));
    // Called directly because setCurrentIndex emits nothing when the index is already the chosen
    // one, as after the first addItem.
    OnFileSystemChanged();
    StartButton->setEnabled(!Busy());
}

void FormatDialog::OnFileSystemChanged() {
    // Any type other than FAT32 gets the exFAT label length.
    const bool fat32 = FileSystem->currentData().toString() == kFat32Type;
    VolumeLabel->setMaxLength(fat32 ? kFat32LabelLength : kExfatLabelLength);
}
