/*
 * Words a system errno for the user. The common codes get Tarn's own translated text, and any
 * other is left to the C library's strerror.
 */
#include "window/errnotext.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

QString ErrnoText(int error) {
    switch (error) {
        case ENOENT:
            return QCoreApplication::translate("ErrnoText", "文件或文件夹不存在");
        case EACCES:
            return QCoreApplication::translate("ErrnoText", "没有访问权限");
        case EPERM:
            return QCoreApplication::translate("ErrnoText", "不允许此操作");
        case EROFS:
            return QCoreApplication::translate("ErrnoText", "文件系统是只读的");
        case EIO:
            return QCoreApplication::translate("ErrnoText", "读写设备时出错");
        case ENOSPC:
            return QCoreApplication::translate("ErrnoText", "设备上没有剩余空间");
        case ENAMETOOLONG:
            return QCoreApplication::translate("ErrnoText", "文件名过长");
        case ENOTDIR:
            return QCoreApplication::translate("ErrnoText", "路径中的某一项不是文件夹");
        case EISDIR:
            return QCoreApplication::translate("ErrnoText", "这是一个文件夹，不是文件");
        case EMFILE:
            // EMFILE is the limit on one process's open files and ENFILE the limit for the whole
            // system, hence the two texts.
            return QCoreApplication::translate("ErrnoText", "Tarn打开的文件过多");
        case ENFILE:
            return QCoreApplication::translate("ErrnoText", "系统打开的文件过多");
        case ENODEV:
            return QCoreApplication::translate("ErrnoText", "设备不存在");
        case ENXIO:
            return QCoreApplication::translate("ErrnoText", "设备不存在或已断开");
        case ETIMEDOUT:
            return QCoreApplication::translate("ErrnoText", "操作超时");
        default:
            break;
    }
    // Any other: the system's own text, whatever its language.
    return QString::fromLocal8Bit(strerror(error));
}
