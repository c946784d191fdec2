/*
 * Defines the conversion log category; messages below critical stay off unless enabled.
 */
#include "convert/convertlog.h"

Q_LOGGING_CATEGORY(lcConvert, "tarn.convert", QtCriticalMsg)
