/*
 * Turns a QDBusError into a plain BusError. NoAnswer decides, from the D-Bus name alone, whether
 * the failure means no reply came.
 */
#include "drives/buserror.h"

#include <QDBusError>
#include <QStringList>

BusError BusErrorOf(const QDBusError& error) { return {error.name(), error.message()}; }

bool BusError::NoAnswer() const {
    static const QStringList kNoAnswer = {
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
    };
    // Exact, case-sensitive match on the name. The message is ignored, and an empty name gives
    // false.
    return kNoAnswer.contains(name);
}
