#pragma once
#include <QList>
#include <QObject>
#include <QString>

#include "drives/driveeject.h"
#include "drives/drives.h"

// How the eject of one drive ended.
struct EjectOutcome {
    QChar letter;
    EjectResult result;
};

// Ejects several drives at once (each stick on its own, so one slow stick does not hold the
// others up) and says when all have ended.
class EjectRun : public QObject {
    Q_OBJECT
  public:
    EjectRun(const QList<RemovableDrive>& drives, QObject* parent = nullptr);
    void Start();
    // The drives being ejected, by their drive object: a drive with two filesystems is one stick.
    bool Ejects(const RemovableDrive& drive) const;

  signals:
    // One outcome per drive, in the order given.
    void Done(const QList<EjectOutcome>& outcomes);

  private:
    QList<RemovableDrive> drives_;
    QList<EjectOutcome> outcomes_;
    int left_ = 0;
};

// The one box that tells how an eject went: "现在可以安全地拔出驱动器E:了。" for the drives that
// went (several joined in one sentence), and "驱动器E:无法弹出：" with the reason for each refused.
QString EjectMessage(const QList<EjectOutcome>& outcomes);
