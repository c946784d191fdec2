/*
 * Builds what automatic copying says in the status line and on each stick's line, under the
 * "AutoCopy" translation context, with counts and sizes filled in through arg. The one exception
 * is the pulled-out text of AutoStickGoneText, which is taken from the "StickRow" context, so it
 * is translated once together with the stick rows.
 */
#include "window/autotexts.h"

#include <QCoreApplication>

#include "window/bytetext.h"
#include "window/drivetexts.h"

QString AutoCopySwitchText() { return QCoreApplication::translate("AutoCopy", "插入U盘后自动复制(&U)"); }
QString AutoCopyOnText() { return QCoreApplication::translate("AutoCopy", "自动复制已开启，请插入U盘"); }
QString AutoCopyNothingTickedText() {
    return QCoreApplication::translate("AutoCopy", "自动复制：请先搜索并勾选要复制的文件");
}
QString AutoCopyBusyText() { return QCoreApplication::translate("AutoCopy", "自动复制：请等搜索或复制结束后再开启"); }

// The failed part is added only when failed > 0: (12, 3, 0) gives just the finished and running
// counts.
QString AutoCopyCountsText(int filled, int running, int failed) {
    QString text =
        QCoreApplication::translate("AutoCopy", "自动复制：已完成 %1 个，正在复制 %2 个").arg(filled).arg(running);
    if (failed > 0) text += QCoreApplication::translate("AutoCopy", "，失败 %1 个").arg(failed);
    return text;
}

QString AutoStickNoRoomText() { return QCoreApplication::translate("AutoCopy", "空间不足，未复制"); }

QString AutoStickNoRoomTip(qint64 needed, qint64 available) {
    // trimmed() drops the padding FormatSize adds (right-justified to nine characters, then three
    // spaces), so the sizes sit tightly inside the sentence.
    return QCoreApplication::translate("AutoCopy", "需要 %1，可用 %2")
        .arg(FormatSize(double(needed)).trimmed(), FormatSize(double(available)).trimmed());
}

// stillListed true means the drive is still listed unchanged but its checks did not reach it, so
// it reads as not answering; false means it is no longer there.
QString AutoStickGoneText(bool stillListed) {
    return stillListed ? QCoreApplication::translate("AutoCopy", "U盘没有响应，未复制")
                       : QCoreApplication::translate("StickRow", "已拔出");
}

QString AutoStickEjectingText() { return QCoreApplication::translate("AutoCopy", "完成，正在弹出…"); }
QString AutoStickEjectedText() { return QCoreApplication::translate("AutoCopy", "完成，已弹出，可以拔出"); }

QString AutoStickNotEjectedText(const EjectFailure& failure) {
    return QCoreApplication::translate("AutoCopy", "完成，但无法弹出：%1").arg(EjectFailureText(failure));
}
