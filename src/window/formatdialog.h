#pragma once
#include <QDialog>

#include <functional>
#include <vector>

#include "drives/driveformat.h"
#include "drives/drives.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Option bit of FormatDriveDialog: a full format (quick format unticked at first).
constexpr int kFormatOptionFull = 1;
// How the format dialog was left: a drive formatted, or closed without a format that worked.
enum class FormatDialogResult { Formatted, NotFormatted };

// Shows the format dialog for a removable drive, owned by `owner`, until the user closes it.
// `letters` are those of the watcher that listed the drive: the drive is checked against them.
FormatDialogResult FormatDriveDialog(QWidget* owner, const RemovableDrive& drive, const DriveLetters& letters,
                                     int options);
// The same for several drives at once: one choice for all of them, one confirmation naming
// each, then every drive formatted side by side, each with its own result.
FormatDialogResult FormatDrivesDialog(QWidget* owner, const std::vector<RemovableDrive>& drives,
                                      const DriveLetters& letters, int options);

// The modal dialog itself: names the drives, lets the user choose file system, volume label
// and quick format, and formats only after a second confirmation.
class FormatDialog : public QDialog {
    Q_OBJECT
  public:
    FormatDialog(std::vector<RemovableDrive> drives, const DriveLetters& letters, int options, QWidget* owner);

    QLabel* DriveName = nullptr;
    QLabel* Capacity = nullptr;
    QComboBox* FileSystem = nullptr;   // item data: the UDisks2 type name
    QLabel* FileSystemNote = nullptr;  // under the choice: what car stereos read
    QLineEdit* VolumeLabel = nullptr;
    QCheckBox* QuickFormat = nullptr;
    QLabel* Status = nullptr;  // one line a drive when there are several
    QProgressBar* Working = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* CloseButton = nullptr;

    bool Formatted() const { return formatted_; }
    bool Busy() const { return running_ > 0; }

    // Closing is refused while a format runs: the drive would be left half made.
    void reject() override;

  private:
    // A drive of the dialog, and what the last format of it said.
    struct Target {
        RemovableDrive drive;
        bool done = false;  // formatted, or no longer the drive named: not formatted again here
        QString result;
    };

    void BuildControls();
    void AskFileSystems();
    void FillFileSystems(const QStringList& available, const BusError& unanswered);
    void OnFileSystemChanged();
    void OnStart();
    // Opens the erase question modal to the dialog; `answered` runs once it is closed.
    void AskErase(std::function<void(bool yes)> answered);
    void StartFormats();
    void SetBusy(bool busy);
    void OnFinished(size_t target, const FormatResult& result);
    void ShowResults();
    void ShowStatus(const QString& text, bool error);
    QString DriveTitle(const RemovableDrive& drive) const;
    QString DriveLine(const RemovableDrive& drive) const;
    bool Several() const { return targets_.size() > 1; }

    std::vector<Target> targets_;
    const DriveLetters& letters_;
    bool formatted_ = false;
    bool anyFailed_ = false;
    bool asking_ = false;  // the erase question is open
    int running_ = 0;
};
