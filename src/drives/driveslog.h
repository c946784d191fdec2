#pragma once
#include <QLoggingCategory>

// Why a drive failed, for whoever needs to find out. Off by default; turned on with
// QT_LOGGING_RULES="tarn.*=true" (or "tarn.drives=true").
Q_DECLARE_LOGGING_CATEGORY(lcDrives)
