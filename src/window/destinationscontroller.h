#pragma once
#include <QByteArray>
#include <QObject>
#include <optional>
#include <vector>

#include "drives/drives.h"
#include "window/mainwindowlayout.h"

class DrivesController;

// Where a copy goes: the destination kind chooses drives or category folders, the destination list shows them, the open
// button opens the current one and the format-or-new button formats the current drive or makes a new category folder.
class DestinationsController : public QObject {
    Q_OBJECT
  public:
    DestinationsController(const MainWindowLayout& ui, DrivesController& drives);

    // Shows the destinations of the kind the destination-kind options choose (drives at start), none ticked.
    void ShowChosen();
    bool ShowsDrives() const;
    // A copy into the category folder of the destination list's current row, rather than onto the ticked drives.
    bool ToFolder() const;
    // The category folder of the destination list's current row; nullopt when no row is current.
    std::optional<QByteArray> CurrentFolder() const;
    // The category folder a copy goes into: the destination list's current row, where it is. nullopt, the user
    // told why, when there is none to copy into.
    std::optional<QByteArray> FolderToCopyInto();
    std::vector<RemovableDrive> TickedDrives() const;

  private:
    void OnOutsClick(int index);
    void Show(int index, const std::vector<RemovableDrive>& ticked);
    void OnFormatOrNewClick();
    void OnOpenClick();
    void MakeFolder();  // asks for its name, and makes it in the answer
    void MakeFolderNamed(const QString& name);

    const MainWindowLayout& ui_;
    DrivesController& drives_;
    bool showsDrives_ = false;                  // the destination list shows drives rather than category folders
    std::vector<RemovableDrive> tickedDrives_;  // the drives ticked when the destination list last showed them
};
