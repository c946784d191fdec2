#include "settings/verifysetting.h"

#include "settings/config.h"

// Spaces around "0" are trimmed; any other value keeps checking on.
bool VerifyCopies() { return ReadConfig(QStringLiteral("校验")).trimmed() != QLatin1String("0"); }
