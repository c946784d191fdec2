#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "drives/drives.h"
#include "search/searchjob.h"
#include "search/searchroots.h"

class DriveWatcher;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class CheckRowList;
class CopyJob;
class QTimer;
class ProgressBar;

// The one window: every control, the state the commands share, and start-up.
// Each command's handler lives in the file named after what it does (fac_*.cpp).
// Controls carry the names the layout gives them as object names ("List1", "fm(0)", ...).
class Fac : public QWidget {
    Q_OBJECT
  public:
    explicit Fac(QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;   // fac_copy.cpp
    void keyPressEvent(QKeyEvent* event) override;  // fac_copy.cpp: Esc stops a copy

  private:
    // Controls, named as the layout names them.
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QList<QRadioButton*> fm;
    QList<QCheckBox*> So;
    QList<QRadioButton*> Outs;
    CheckRowList* List1 = nullptr;
    CheckRowList* List2 = nullptr;
    QPushButton* Find = nullptr;
    QPushButton* Sel = nullptr;
    QPushButton* Cop = nullptr;
    QPushButton* Copen = nullptr;
    QPushButton* Cmd = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lmsg = nullptr;
    QWidget* Picture1 = nullptr;
    ProgressBar* Sh1 = nullptr;

    // Shared state.
    bool ListShowsSources = false;
    double SelectedBytes = 0;
    QList<SourceRoot> SourceRoots;  // the ticked sources, each searched as itself
    QString ExtFilter;
    double FoundBytes = 0;
    bool CopyRunning = false;  // Cop is the copy's stop meanwhile
    std::shared_ptr<CopyJob> copyJob_;
    QTimer* copyTimer_ = nullptr;
    QList<QWidget*> pausedForCopy_;  // controls the copy disabled, to enable again
    QString copText_;
    bool askingStop_ = false;
    bool askingSpace_ = false;
    bool closeAfterCopy_ = false;
    bool centred_ = false;

    // Event handlers (also called from code where a programmatic change raises them).
    void OnFmClick(int index);                     // fac_sources.cpp
    void OnOutsClick(int index);                   // fac_sources.cpp
    void OnSoClick();                              // fac_startup.cpp
    void OnFindClick();                            // fac_search.cpp
    void OnList1Click();                           // fac_search.cpp
    void OnSelClick();                             // fac_search.cpp
    void OnCopClick();                             // fac_copy.cpp
    void StartCopy(std::shared_ptr<CopyJob> job);  // fac_copy.cpp
    void StartWriting();                           // fac_copy.cpp
    void ShowCopyProgress();                       // fac_copy.cpp
    void FinishCopy();                             // fac_copy.cpp
    void EndCopy();                                // fac_copy.cpp: the controls as they were
    void EndCopyUnwritten();                       // fac_copy.cpp: and the status line too
    bool AskStopCopy();                            // fac_copy.cpp
    void OnCmdClick();                             // fac_destination.cpp
    void OnCopenClick();                           // fac_destination.cpp

    // Whether every one of drives, taken from rows of list, is still the drive it was; otherwise
    // says which is not, refills list with the drives there now, and the command must do nothing.
    bool DrivesStillThere(CheckRowList* list, const std::vector<RemovableDrive>& drives);  // fac_sources.cpp
    void ShowDriveGone(CheckRowList* list, const RemovableDrive& drive);                   // fac_sources.cpp
    SourceKind ChosenSourceKind() const;                                                   // fac_search.cpp
    void RebuildSourceRoots();                                                             // fac_search.cpp
    void ShowSelectedTotal();                                                              // fac_search.cpp
    // The search runs on threads of its own; these show what it finds and end it.          // fac_search.cpp
    void StartSearch(QList<QByteArray> folders);
    void ShowFoundSoFar();
    void EndSearch(bool stopped);
    void SetSearching(bool searching);

    // Drives as they come and go, their menu and eject (fac_drives.cpp).
    DriveWatcher* driveWatcher_ = nullptr;
    void StartFollowingDrives();
    bool ListShowsDrives(const CheckRowList* list) const;
    void FollowDrives();
    // The space shown in drive rows, read again (after a copy, a format or an eject).
    void ShowDriveSpace();
    // The drives there now, asked for at once rather than waiting for word of a change; the rows
    // of those still there keep their ticks.
    void ShowDrivesNow(CheckRowList* list);
    // A copy or an eject runs on the drive: it is not ejected or formatted meanwhile.
    bool DriveBusy(const RemovableDrive& drive) const;
    void OnDriveMenu(CheckRowList* list, int row, const QPoint& at);
    void EjectDrives(CheckRowList* list, const std::vector<RemovableDrive>& drives);
    void OpenDrive(CheckRowList* list, const RemovableDrive& drive);    // fac_destination.cpp
    void FormatDrive(CheckRowList* list, const RemovableDrive& drive);  // fac_destination.cpp

    // A modal message box with the program's title and one OK button.
    void ShowMessage(const QString& text);
    // Width of the progress bar in twips (15 twips to a pixel), held inside Picture1.
    void SetProgressTwips(double twips);

    void BuildControls();
    void BuildSourceFrame();
    void BuildConditionFrame();
    void BuildOutputFrame();
    void BuildButtons();
    void BuildStatus();
    void SetTabOrder();
    void ConnectHandlers();
    void StartUp();                                // fac_startup.cpp
    void MakeExtensionBoxes(const QString& list);  // fac_startup.cpp

    QTimer* searchPace_ = nullptr;
    // Searches told to stop that have not ended yet; let go of once they have.
    std::vector<std::unique_ptr<SearchJob>> stoppingSearches_;
    // Last, so that it is stopped and its threads joined before anything it reports to goes.
    std::unique_ptr<SearchJob> search_;
};
