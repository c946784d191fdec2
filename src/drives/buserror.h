#pragma once
#include <QString>

class QDBusError;

// An error as UDisks2 or the bus sent it: its D-Bus name and its message, as plain values for
// the window to word. Both empty when there was none.
struct BusError {
    QString name;     // "org.freedesktop.UDisks2.Error.DeviceBusy", ...
    QString message;  // the service's own words, in whatever language it speaks

    bool operator==(const BusError&) const = default;
    // UDisks2 did not answer: not in time, or not at all (not on the bus, or no bus to reach it).
    bool NoAnswer() const;
};

BusError BusErrorOf(const QDBusError& error);
