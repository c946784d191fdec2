#pragma once
#include <QObject>

#include "window/mainwindowlayout.h"

class ExtensionBoxes;
class SourcesController;

// Keeps the user's choices in Tarn.ini as they change, and brings them back at the next start:
// the ticked extensions, the source kind with its ticked category folders, and the output kind.
// What is no longer there (a folder deleted, an extension taken off the list) is passed over.
// Drives are never ticked from an earlier run: the stick in the slot may be another one.
class ChoicesKeeper : public QObject {
    Q_OBJECT
  public:
    ChoicesKeeper(const MainWindowLayout& ui, ExtensionBoxes& extensions, const SourcesController& sources,
                  QObject* parent);

    // Chooses the kinds and ticks as the last run left them (as a fresh start does where nothing
    // was kept), then keeps every change from here on.
    void RestoreAndKeep();

  private:
    void KeepFolders();

    const MainWindowLayout& ui_;
    ExtensionBoxes& extensions_;
    const SourcesController& sources_;
};
