/*
 * Turns copy progress into a progress-bar width in twips, and words the final message with a
 * plural form for failed files.
 */
#include "window/copyprogress.h"

#include <QCoreApplication>

#include <algorithm>

double ProgressTwips(double copiedBytes, double totalBytes, int filesDone, int fileCount) {
    double share = 0;
    if (totalBytes > 0)
        share = copiedBytes / totalBytes;
    else if (fileCount > 0)
        share = double(filesDone) / fileCount;
    // For example, 3 of 4 files done with no bytes in total gives 0.75 × 10095 = 7571.25 twips.
    return std::clamp(share, 0.0, 1.0) * kProgressAreaTwips;
}

QString CopyDoneText(int failed) {
    if (failed == 0) return QCoreApplication::translate("CopyProgress", "复制完成！");
    return QCoreApplication::translate("CopyProgress", "复制完成，其中%n个文件复制失败！", nullptr, failed);
}
