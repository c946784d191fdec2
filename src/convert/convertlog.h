#pragma once
#include <QLoggingCategory>

// Why a file could not be converted, or a cached one could not be kept. Off by default; turned
// on with QT_LOGGING_RULES="tarn.convert=true".
Q_DECLARE_LOGGING_CATEGORY(lcConvert)
