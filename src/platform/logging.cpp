#include "platform/logging.h"

// Critical is the threshold, so that the warnings and notes below it stay quiet until asked for.
Q_LOGGING_CATEGORY(lcCopy, "tarn.copy", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSearch, "tarn.search", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcDrives, "tarn.drives", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSettings, "tarn.settings", QtCriticalMsg)
