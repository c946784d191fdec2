#pragma once
#include <QLoggingCategory>

// Why things failed, for whoever needs to find out. All off by default; turned on with
// QT_LOGGING_RULES="tarn.*=true" (or one of them, "tarn.copy=true").
Q_DECLARE_LOGGING_CATEGORY(lcCopy)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcDrives)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
