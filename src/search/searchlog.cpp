#include "search/searchlog.h"

// Critical is the threshold, so that the warnings and notes below it stay quiet until asked for.
Q_LOGGING_CATEGORY(lcSearch, "tarn.search", QtCriticalMsg)
