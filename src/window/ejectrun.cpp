/*
 * Runs one DriveEjectJob per drive at the same time and gathers their results into a list kept in
 * the drives' order. EjectMessage then turns that list into the one box text.
 */
#include "window/ejectrun.h"

#include <QCoreApplication>
#include <QStringList>

#include "drives/driveeject.h"
#include "window/drivetexts.h"

EjectRun::EjectRun(const QList<RemovableDrive>& drives, QObject* parent) : QObject(parent), drives_(drives) {}

void EjectRun::Start() {
    outcomes_.clear();
    // Outcomes are laid out before any job starts, so each job fills its own slot by index, and
    // Done keeps the given order whatever finishes first.
    for (const RemovableDrive& drive : drives_) outcomes_.append({drive.letter, {}});
    left_ = int(drives_.size());
    if (left_ == 0) {
        // With no drives, Done is emitted from within Start itself.
        emit Done(outcomes_);
        return;
    }
    for (int i = 0; i < drives_.size(); ++i) {
        auto* job = new DriveEjectJob(drives_[i], this);
        connect(job, &DriveEjectJob::Finished, this, [this, job, i](const EjectResult& result) {
            // deleteLater, since the job is still inside its own Finished signal.
            job->deleteLater();
            outcomes_[i].result = result;
            if (--left_ == 0) emit Done(outcomes_);
        });
        job->Start();
    }
}

bool EjectRun::Ejects(const RemovableDrive& drive) const {
    for (const RemovableDrive& d : drives_)
        if (OnOneDrive(d, drive)) return true;
    return false;
}

QString EjectMessage(const QList<EjectOutcome>& outcomes) {
    QStringList gone;
    QStringList lines;
    for (const EjectOutcome& o : outcomes) {
        if (o.result)
            gone << QStringLiteral("%1:").arg(o.letter);
        else
            lines << QCoreApplication::translate("EjectRun", "驱动器%1:无法弹出：%2")
                         .arg(o.letter)
                         .arg(EjectFailureText(o.result.error()));
    }
    // Example: E and F ejected and G refused give one leading sentence naming E: and F: joined by
    // the list separator, then G's line. No outcomes give an empty text.
    if (!gone.isEmpty())
        lines.prepend(QCoreApplication::translate("EjectRun", "现在可以安全地拔出驱动器%1了。")
                          .arg(gone.join(QCoreApplication::translate("EjectRun", "、"))));
    return lines.join(QLatin1Char('\n'));
}
