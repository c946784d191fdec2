#include "drives/buserror.h"

#include <QDBusError>

BusError BusErrorOf(const QDBusError& error) { return {error.name(), error.message()}; }
