#pragma once
#include <QObject>
#include <QPointer>
#include <memory>

#include "copy/copyplan.h"
#include "drives/driveeject.h"
#include "window/stickrow.h"

class CopyJob;
class DrivesController;
class StickLine;

// One stick that automatic copying fills, in its own copy job beside the others: its space is
// checked first (a stick without room is left alone), then the files are written and read back,
// and once every file is there and verified it is ejected. Its line in the stick panel says how
// far it has come and how it ended; the job adds its line to the copy record.
class AutoStick : public QObject {
    Q_OBJECT
  public:
    // plan: the files onto this one drive.
    AutoStick(CopyPlan plan, StickLine* line, DrivesController& drives, QObject* parent = nullptr);
    ~AutoStick() override;  // stops the job and waits for its writer

    void Start();
    // No file more is begun; what is half-written is removed. The stick is not ejected.
    void Stop();
    // The line shows how far the writing has come.
    void ShowProgress();
    const RemovableDrive& Drive() const { return drive_; }
    StickLine* Line() const { return line_; }
    bool Ended() const { return ended_; }

  signals:
    // filled: every file is on the stick and verified (whether or not the eject went).
    void Finished(bool filled);
    void RecordFailed(int error);

  private:
    void OnChecksEnded();
    void OnWritersEnded();
    void OnEjected(const EjectResult& result);
    void End(bool filled);

    RemovableDrive drive_;
    std::unique_ptr<CopyJob> job_;
    QPointer<StickLine> line_;
    DrivesController& drives_;
    StickRate rate_;
    bool ended_ = false;
};
