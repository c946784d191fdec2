#pragma once
#include <QDialog>

#include "drives/drives.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Option bit of FormatDriveDialog: a full format (quick format unticked at first).
constexpr int kFormatOptionFull = 1;
// What FormatDriveDialog returns when no format was done.
constexpr int kFormatCancelled = -2;

// Shows the format dialog for a removable drive, owned by `owner`. Returns 0 when the drive was
// formatted, kFormatCancelled when the user closed the dialog without a successful format.
int FormatDriveDialog(QWidget* owner, const RemovableDrive& drive, int options);

// The modal dialog itself: names the drive, lets the user choose file system, volume label
// and quick format, and formats only after a second confirmation.
class FormatDialog : public QDialog {
    Q_OBJECT
  public:
    FormatDialog(const RemovableDrive& drive, int options, QWidget* owner);

    QLabel* DriveName = nullptr;
    QLabel* Capacity = nullptr;
    QComboBox* FileSystem = nullptr;  // item data: the UDisks2 type name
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
    void FillFileSystems();
    void OnFileSystemChanged();
    void OnStart();
    bool ConfirmErase();
    void SetBusy(bool busy);
    void OnFinished(bool formatted, const QString& error);
    void ShowStatus(const QString& text, bool error);
    QString DriveTitle() const;

    RemovableDrive drive_;
    bool formatted_ = false;
    bool busy_ = false;
};
