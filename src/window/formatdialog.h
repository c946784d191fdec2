#pragma once
#include <QDialog>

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
// How the format dialog was left: the drive formatted, or closed without a format that worked.
enum class FormatDialogResult { Formatted, NotFormatted };

// Shows the format dialog for a removable drive, owned by `owner`, until the user closes it.
FormatDialogResult FormatDriveDialog(QWidget* owner, const RemovableDrive& drive, int options);

// The modal dialog itself: names the drive, lets the user choose file system, volume label
// and quick format, and formats only after a second confirmation.
class FormatDialog : public QDialog {
    Q_OBJECT
  public:
    FormatDialog(const RemovableDrive& drive, int options, QWidget* owner);

    QLabel* DriveName = nullptr;
    QLabel* Capacity = nullptr;
    QComboBox* FileSystem = nullptr;   // item data: the UDisks2 type name
    QLabel* FileSystemNote = nullptr;  // under the choice: what car stereos read
    QLineEdit* VolumeLabel = nullptr;
    QCheckBox* QuickFormat = nullptr;
    QLabel* Status = nullptr;
    QProgressBar* Working = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* CloseButton = nullptr;

    bool Formatted() const { return formatted_; }
    bool Busy() const { return busy_; }

    // Closing is refused while a format runs: the drive would be left half made.
    void reject() override;

  private:
    void BuildControls();
    void AskFileSystems();
    void FillFileSystems(const QStringList& available, const BusError& unanswered);
    void OnFileSystemChanged();
    void OnStart();
    bool ConfirmErase();
    void SetBusy(bool busy);
    void OnFinished(const FormatResult& result);
    void ShowStatus(const QString& text, bool error);
    QString DriveTitle() const;

    RemovableDrive drive_;
    bool formatted_ = false;
    bool busy_ = false;
};
