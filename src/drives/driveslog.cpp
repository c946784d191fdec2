#include "drives/driveslog.h"

// Critical is the threshold, so that the warnings and notes below it stay quiet until asked for.
Q_LOGGING_CATEGORY(lcDrives, "tarn.drives", QtCriticalMsg)
