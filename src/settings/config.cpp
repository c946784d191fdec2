#include "settings/config.h"

QString ReadConfig(const QString&) { return {}; }
void WriteConfig(const QString&, const QString&) {}
