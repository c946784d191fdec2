#pragma once
#include <QLoggingCategory>

// Why a copy failed, for whoever needs to find out. Off by default; turned on with
// QT_LOGGING_RULES="tarn.*=true" (or "tarn.copy=true").
Q_DECLARE_LOGGING_CATEGORY(lcCopy)
