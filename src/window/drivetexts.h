#pragma once
#include <QChar>
#include <QString>

#include "drives/buserror.h"
#include "drives/driveeject.h"
#include "drives/driveformat.h"

// What the user is told about drives: UDisks2's codes put in words.

// "驱动器E:已拔出或已更换，请重新选择。"
QString DriveGoneText(QChar letter);

// "UDisks2 没有响应，请稍后再试。": a command on drives waited for UDisks2 in vain.
QString NoAnswerText();

// "驱动器E:无响应，请检查后重试。": the stick's file system did not answer a look in time.
QString NotRespondingText(QChar letter);

// The service's own message, or the error's name when it sent none; "UDisks2 没有响应。" when it
// did not answer at all.
QString BusErrorText(const BusError& error);

// The format dialog's status once a format has ended.
QString FormatResultText(const FormatResult& result, QChar letter);

// Why one drive could not be ejected.
QString EjectFailureText(const EjectFailure& failure);
