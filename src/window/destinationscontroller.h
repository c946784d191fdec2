#pragma once
#include <QByteArray>
#include <QObject>
#include <optional>
#include <vector>

#include "drives/drives.h"
#include "window/faclayout.h"

class DrivesController;

// Where a copy goes: Outs chooses drives or category folders, List2 shows them, Copen opens the
// current one and Cmd formats the current drive or makes a new category folder.
class DestinationsController : public QObject {
    Q_OBJECT
  public:
    DestinationsController(const FacLayout& ui, DrivesController& drives);

    // Shows the destinations of the kind chosen in Outs (drives at start), none ticked.
    void ShowChosen();
    bool ShowsDrives() const;
    // A copy into the category folder of List2's current row, rather than onto the ticked drives.
    bool ToFolder() const;
    // The category folder of List2's current row; nullopt when no row is current.
    std::optional<QByteArray> CurrentFolder() const;
    // The category folder a copy goes into: List2's current row, where it is. nullopt, the user
    // told why, when there is none to copy into.
    std::optional<QByteArray> FolderToCopyInto();
    std::vector<RemovableDrive> TickedDrives() const;

  private:
    void OnOutsClick(int index);
    void Show(int index, const std::vector<RemovableDrive>& ticked);
    void OnCmdClick();
    void OnCopenClick();
    void MakeFolder();

    const FacLayout& ui_;
    DrivesController& drives_;
    bool showsDrives_ = false;                  // List2 shows drives rather than category folders
    std::vector<RemovableDrive> tickedDrives_;  // the drives ticked when List2 last showed them
};
