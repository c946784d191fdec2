#pragma once
#include <QLoggingCategory>

// Why the settings failed, for whoever needs to find out. Off by default; turned on with
// QT_LOGGING_RULES="tarn.*=true" (or "tarn.settings=true").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
