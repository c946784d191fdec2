#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "copy/copyplan.h"
#include "window/mainwindowlayout.h"
#include "window/messagebox.h"
#include "window/stickrow.h"
#include "window/windowmode.h"

class CopyJob;
class QMessageBox;
class DestinationsController;
class DrivesController;
class SearchController;
class SourcesController;
class StickPanel;

// The copy: the copy button copies the ticked files to the chosen destinations (and is the copy's stop
// meanwhile), the bar shows how far it has come, and during a copy onto drives the status line
// shows the file being written. What could change the copy is held until it ends.
//
// A copy goes through these phases:
//
//   Idle ──click, onto drives──► Confirming ──UDisks2: the drives are still those listed──► Checking
//   Idle ──click, into a folder──────────────────────────────────────────────────────────► Checking
//   Checking ──checks done──► Writing
//   Checking ──checks done, something to ask (space, FAT32, car stereos)──► Asking ──skip, anyway, a folder
//       limit──► Writing
//   Writing ──writers ended──► Reporting ──final message closed──► Idle
//   Confirming, Checking, Asking ──a drive gone, no answer, 取消, nothing left to write──► Idle
//
// 是 to the stop question in Confirming goes on to Checking with the copy stopped; in Checking or
// Writing it stops the job, whose end is shown (Reporting) as any copy's.
//
// No question waits in a loop of its own: each opens modal to the window and the copy goes on in its
// answer. The stop question may stand open over Confirming, Checking and Writing; what ends while
// it is open (the checks, the writers) goes on once it is answered.
class CopyController : public QObject {
    Q_OBJECT
  public:
    CopyController(const MainWindowLayout& ui, WindowMode& mode, SourcesController& sources, SearchController& search,
                   DestinationsController& destinations, DrivesController& drives);
    ~CopyController() override;

    // From the click on the copy button until the final message is closed.
    bool Running() const { return phase_ != Phase::Idle; }
    // Asks whether to stop the running copy (the copy button, Esc); on 是 it stops.
    void AskStop() { AskStop(false); }
    // Whether the window may close now: with a copy running it asks first, and on 是 closes
    // the window once the writers have ended.
    bool MayClose();
    // Every stick's line, in the found files' place; automatic copying adds its sticks there too.
    StickPanel* Panel() const { return stickPanel_; }

  private:
    enum class Phase {
        Idle,
        Confirming,  // onto drives: UDisks2 is asked whether they are still those listed
        Checking,    // the copy's checks run beside the window
        Asking,      // the question before writing is open
        Writing,     // the writers run
        Reporting,   // the final message is open
    };

    void OnCopyClick();
    void Refuse(const QString& text, QWidget* focus);
    void Hold(bool toDrives);
    void Check(CopyPlan plan, bool stopped = false);
    void OnChecksEnded();
    void StartWriting();
    void OnAskedBeforeWriting(SpaceAnswer answer);
    void Write();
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
    void AskStop(bool closing);
    void OnStopAnswer(bool stop, bool closing);

    const MainWindowLayout& ui_;
    WindowMode& mode_;
    SourcesController& sources_;
    SearchController& search_;
    DestinationsController& destinations_;
    DrivesController& drives_;
    Phase phase_ = Phase::Idle;
    std::optional<CopyPlan> confirming_;  // while Confirming: what the click chose to copy
    std::unique_ptr<CopyJob> job_;        // from Checking until the final message is closed
    StickPanel* stickPanel_ = nullptr;    // every stick's line, in the found files' place
    QPointer<QMessageBox> stopQuestion_;
    bool toDrives_ = false;  // the status line shows targets only for a copy onto drives
    QTimer progress_;
    std::vector<StickRate> rates_;  // per destination
    QString copyCaption_;
    bool closeAfter_ = false;  // the window closes once the copy has ended
};
