#include "settings/settingslog.h"

// Critical is the threshold, so that the warnings and notes below it stay quiet until asked for.
Q_LOGGING_CATEGORY(lcSettings, "tarn.settings", QtCriticalMsg)
