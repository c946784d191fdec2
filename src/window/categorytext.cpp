#include "window/categorytext.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace {
// The context of these texts in the translations.
struct CategoryText {
    Q_DECLARE_TR_FUNCTIONS(CategoryText)
};

QString SystemReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return CategoryText::tr("没有在程序目录中新建目录的权限");
        case EROFS:
            return CategoryText::tr("程序目录所在的磁盘是只读的");
        case ENOSPC:
        case EDQUOT:
            return CategoryText::tr("磁盘已满");
        case ENOENT:
            return CategoryText::tr("程序目录已不存在");
        default:
            return QString::fromLocal8Bit(strerror(error));
    }
}
}  // namespace

QString CategoryFailureText(const CategoryFailure& failure, const QString& name) {
    switch (failure.kind) {
        case CategoryRefusal::Blank:
            return CategoryText::tr("目录名称不能只有空格。");
        case CategoryRefusal::DotName:
            return CategoryText::tr("目录名称不能是“.”或“..”。");
        case CategoryRefusal::HoldsSlash:
            return CategoryText::tr("目录名称不能含有“/”。");
        case CategoryRefusal::TooLong:
            return CategoryText::tr("目录名称太长：最多%1个字节（一个汉字占3个字节）。").arg(kMaxCategoryNameBytes);
        case CategoryRefusal::Exists:
            return CategoryText::tr("程序目录中已有名为“%1”的目录或文件。").arg(name);
        case CategoryRefusal::NotMade:
            break;
    }
    return CategoryText::tr("无法新建目录“%1”：%2。").arg(name, SystemReason(failure.error));
}
