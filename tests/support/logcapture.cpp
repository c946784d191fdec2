/*
 * Captures Qt log lines into one list shared by every LogCapture, guarded by a mutex since
 * messages may come from any thread.
 */
#include "support/logcapture.h"

#include <QLoggingCategory>
#include <QMutex>

namespace {
QMutex linesLock;
QStringList capturedLines;

void Keep(QtMsgType, const QMessageLogContext& context, const QString& message) {
    QMutexLocker lock(&linesLock);
    capturedLines.append(QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") +
                         message);
}
}  // namespace

LogCapture::LogCapture(const QString& rules) {
    {
        QMutexLocker lock(&linesLock);
        // Clearing here means each capture holds only the lines logged since it began.
        capturedLines.clear();
    }
    previous_ = qInstallMessageHandler(Keep);
    QLoggingCategory::setFilterRules(rules);
}

LogCapture::~LogCapture() {
    // Rules go back to none, not to whatever was set before.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous_);
}

QStringList LogCapture::Lines() const {
    QMutexLocker lock(&linesLock);
    return capturedLines;
}

bool LogCapture::Has(const QStringList& parts) const {
    for (const QString& line : Lines()) {
        bool all = true;
        // An empty parts list matches any line, so Has is then true once anything was logged.
        for (const QString& part : parts) all = all && line.contains(part);
        if (all) return true;
    }
    return false;
}
