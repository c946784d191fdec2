#pragma once
#include <QLoggingCategory>

// Why a search failed, for whoever needs to find out. Off by default; turned on with
// QT_LOGGING_RULES="tarn.*=true" (or "tarn.search=true").
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
