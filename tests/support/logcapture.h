#pragma once
#include <QStringList>
#include <QtGlobal>

// Turns the program's logging on ("tarn.*=true") for the life of the object and keeps every line
// logged meanwhile, as "category: message", so tests can check that a failure says why.
// Other filter rules turn on less ("tarn.copy=true"); empty ones keep the categories quiet, as
// they ship, to check that nothing is logged unless asked.
class LogCapture {
  public:
    explicit LogCapture(const QString& rules = QStringLiteral("tarn.*=true"));
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Lines() const;
    // Whether one line holds every one of the parts.
    bool Has(const QStringList& parts) const;

  private:
    QtMessageHandler previous_;
};
