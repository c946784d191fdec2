/*
 * Turns UDisks2 outcomes on drives into the sentences the window shows, all translated under the
 * one context DriveTexts. The format and eject texts fall back on BusErrorText, so a service that
 * did not answer reads alike everywhere.
 */
#include "window/drivetexts.h"

#include <QCoreApplication>

namespace {
// The context of these texts in the translations.
struct DriveTexts {
    Q_DECLARE_TR_FUNCTIONS(DriveTexts)
};
}  // namespace

QString DriveGoneText(QChar letter) { return DriveTexts::tr("驱动器%1:已拔出或已更换，请重新选择。").arg(letter); }

QString NoAnswerText() { return DriveTexts::tr("UDisks2 没有响应，请稍后再试。"); }

QString NotRespondingText(QChar letter) { return DriveTexts::tr("驱动器%1:无响应，请检查后重试。").arg(letter); }

QString BusErrorText(const BusError& error) {
    // No answer is tested first, so it wins over any message or name the error carries.
    if (error.NoAnswer()) return DriveTexts::tr("UDisks2 没有响应。");
    return error.message.isEmpty() ? error.name : error.message;
}

QString FormatResultText(const FormatResult& result, QChar letter) {
    if (result) return DriveTexts::tr("格式化完毕。");
    const BusError& error = result.error().error;
    const QString why = BusErrorText(error);
    // The step where the format stopped picks the wording. At CheckDrive, any error other than no
    // answer is told as the drive having been pulled or changed.
    switch (result.error().step) {
        case FormatStep::CheckDrive:
            if (error.NoAnswer()) return DriveTexts::tr("UDisks2 没有响应，未进行格式化。");
            return DriveGoneText(letter);
        case FormatStep::ReadMounts:
            if (error.NoAnswer()) return DriveTexts::tr("UDisks2 没有响应，未进行格式化。");
            return DriveTexts::tr("无法读取驱动器 %1: 的挂载信息，未进行格式化。").arg(letter);
        case FormatStep::Unmount:
            // An unmount error with neither message nor name gets the sentence without its
            // trailing reason.
            if (why.isEmpty()) return DriveTexts::tr("无法卸载驱动器 %1:，未进行格式化。").arg(letter);
            return DriveTexts::tr("无法卸载驱动器 %1:，未进行格式化：%2").arg(letter).arg(why);
        case FormatStep::Format:
            return DriveTexts::tr("格式化失败：%1").arg(why);
        case FormatStep::MountAgain:
            return DriveTexts::tr("格式化已完成，但未能重新挂载驱动器：%1").arg(why);
    }
    return why;
}

QString EjectFailureText(const EjectFailure& failure) {
    switch (failure.step) {
        case EjectStep::NotListed:
            return DriveTexts::tr("UDisks2 不再列出这个驱动器。");
        case EjectStep::StillMounted:
            return DriveTexts::tr("卸载后仍有挂载点。");
        case EjectStep::Look:
        case EjectStep::Unmount:
            break;
    }
    return BusErrorText(failure.error);
}
