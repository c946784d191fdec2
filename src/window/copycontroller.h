#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "copy/copyplan.h"
#include "window/mainwindowlayout.h"
#include "window/stickrow.h"

class CopyJob;
class DestinationsController;
class DrivesController;
class SearchController;
class SourcesController;
class StickPanel;

// The copy: the copy button copies the ticked files to the chosen destinations (and is the copy's stop
// meanwhile), the bar shows how far it has come, and during a copy onto drives the status line
// shows the file being written. What could change the copy is held until it ends.
class CopyController : public QObject {
    Q_OBJECT
  public:
    CopyController(const MainWindowLayout& ui, SourcesController& sources, SearchController& search,
                   DestinationsController& destinations, DrivesController& drives);
    ~CopyController() override;

    // From the click on the copy button until the final message is closed.
    bool Running() const { return running_; }
    // Asks whether to stop the running copy (the copy button, Esc); whether the answer was 是.
    bool AskStop();
    // Whether the window may close now: with a copy running it asks first, and on 是 closes
    // the window once the writers have ended.
    bool MayClose();
    // Every stick's line, in the found files' place; automatic copying adds its sticks there too.
    StickPanel* Panel() const { return stickPanel_; }

  signals:
    void RunningChanged(bool running);

  private:
    void OnCopyClick();
    void Hold(bool toDrives);
    void Check(CopyPlan plan, bool stopped = false);
    void OnChecksEnded();
    void StartWriting();
    void OnWritersEnded();
    void ShowProgress();
    void ShowStickProgress();
    void OnDestinationEnded(int destination);
    void ShowStick(const QString& blockObject, const StickStatus& status);
    void Finish();
    void End();
    void EndUnwritten();
    void SetIdleBar();
    bool Written() const;

    const MainWindowLayout& ui_;
    SourcesController& sources_;
    SearchController& search_;
    DestinationsController& destinations_;
    DrivesController& drives_;
    std::optional<CopyPlan> confirming_;  // a copy onto drives while UDisks2 is asked about them
    std::unique_ptr<CopyJob> job_;
    StickPanel* stickPanel_ = nullptr;  // every stick's line, in the found files' place
    bool running_ = false;
    bool toDrives_ = false;  // the status line shows targets only for a copy onto drives
    QTimer progress_;
    std::vector<StickRate> rates_;  // per destination
    QList<QWidget*> paused_;        // controls the copy disabled, to enable again
    QString copyCaption_;
    bool askingStop_ = false;
    bool askingSpace_ = false;
    bool closeAfter_ = false;
};
