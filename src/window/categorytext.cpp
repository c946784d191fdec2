/*
 * Turns category failures and states into the texts the window shows. Each failure kind maps to
 * its own sentence; the kinds with no sentence of their own fall through to a general text that
 * adds a reason made from the errno. Row and unavailability texts decode the stored byte names
 * with QFile::decodeName.
 */
#include "window/categorytext.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>

#include "window/errnotext.h"

namespace {
// The context of these texts in the translations.
struct CategoryText {
    // Gives the struct a static tr with the "CategoryText" context, so these texts are translated
    // without a QObject.
    Q_DECLARE_TR_FUNCTIONS(CategoryText)
};

// A few errno values get a plain-language reason; any other value falls back to ErrnoText. Both
// creating and adding folders use this.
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
            return ErrnoText(error);
    }
}
}  // namespace

QString CategoryFailureText(const CategoryFailure& failure, const QString& name) {
    // Each refusal kind returns its own sentence; NotMade breaks out to the general text below,
    // which carries the system error.
    switch (failure.kind) {
        case CategoryRefusal::Blank:
            return CategoryText::tr("目录名称不能只有空格。");
        case CategoryRefusal::DotName:
            return CategoryText::tr("目录名称不能是“.”或“..”。");
        case CategoryRefusal::HoldsSlash:
            return CategoryText::tr("目录名称不能含有“/”。");
        case CategoryRefusal::TooLong:
            // The limit counts bytes, not characters: with 3 bytes per Chinese character, a limit
            // of 255 bytes holds at most 85 of them.
            return CategoryText::tr("目录名称太长：最多%1个字节（一个汉字占3个字节）。").arg(kMaxCategoryNameBytes);
        case CategoryRefusal::Exists:
            return CategoryText::tr("程序目录中已有名为“%1”的目录或文件。").arg(name);
        case CategoryRefusal::NotMade:
            break;
    }
    return CategoryText::tr("无法新建目录“%1”：%2。").arg(name, SystemReason(failure.error));
}

QString AddFailureText(const AddFailure& failure, const QString& path) {
    switch (failure.kind) {
        case AddRefusal::NotAFolder:
            return CategoryText::tr("无法添加“%1”：这不是一个能打开的文件夹。").arg(path);
        case AddRefusal::NoName:
            return CategoryText::tr("无法添加“%1”：请选择其中的某个文件夹。").arg(path);
        case AddRefusal::ProgramFolder:
            return CategoryText::tr("“%1”是存放分类目录的程序目录本身，不能作为分类添加。").arg(path);
        case AddRefusal::AlreadyListed:
            // listedAs holds the name the folder is already listed under, decoded for display.
            return CategoryText::tr("“%1”已在列表中，名为“%2”。").arg(path, QFile::decodeName(failure.listedAs));
        case AddRefusal::NotAnswering:
            return CategoryText::tr("无法添加“%1”：它所在的磁盘没有响应。").arg(path);
        case AddRefusal::InsideProgram:
            return CategoryText::tr("无法添加“%1”：它在存放分类目录的程序目录里面。").arg(path);
        case AddRefusal::HoldsProgram:
            return CategoryText::tr("无法添加“%1”：它包含存放分类目录的程序目录，其中的文件会被重复搜索。").arg(path);
        case AddRefusal::InsideCategory:
            return CategoryText::tr("无法添加“%1”：它在分类“%2”里面，其中的文件会被重复搜索。")
                .arg(path, QFile::decodeName(failure.listedAs));
        case AddRefusal::HoldsCategory:
            return CategoryText::tr("无法添加“%1”：它包含分类“%2”，其中的文件会被重复搜索。")
                .arg(path, QFile::decodeName(failure.listedAs));
        case AddRefusal::NotMade:
            break;
    }
    // Reached only through NotMade, with failure.error turned into the reason.
    return CategoryText::tr("无法添加“%1”：%2。").arg(path, SystemReason(failure.error));
}

QString RemoveFailureText(const RemoveFailure& failure, const QString& name) {
    // Every other removal failure is explained through its errno.
    if (failure.kind == RemoveRefusal::NotAnAddedFolder)
        return CategoryText::tr("“%1”不是添加的文件夹，没有从列表中移除。").arg(name);
    return CategoryText::tr("无法从列表中移除“%1”：%2。").arg(name, SystemReason(failure.error));
}

QString RemovedText(const QString& name, const QString& target) {
    // Both the category name and the folder it pointed to are named, to show that only the list
    // entry went.
    return CategoryText::tr("已从列表中移除“%1”。只去掉了列表中的这一项，文件夹 %2 和其中的音乐都还在原处，没有删除。")
        .arg(name, target);
}

QString NoCategoriesText() {
    // 新建 shows on the format-or-new button only while 本地目录 is the output, so the right click, which works at
    // once, comes first.
    return CategoryText::tr(
        "还没有分类目录。右击这里添加已有的音乐文件夹，或在\"输出选择\"中选\"本地目录\"，再点击\"新建\"建立一个。");
}

QString CategoryRowText(const Category& category) {
    const QString name = QFile::decodeName(category.name);
    // Ready returns the bare name; the other states append a marker to it.
    switch (category.state) {
        case CategoryState::Ready:
            break;
        case CategoryState::Elsewhere:
            return name + CategoryText::tr("（不可用）");
        case CategoryState::NotAnswering:
            return name + CategoryText::tr("（无响应）");
    }
    return name;
}

QString UnavailableCategoryText(const Category& category, bool copy) {
    const QString name = QFile::decodeName(category.name);
    const QString folder = QFile::decodeName(category.folder);
    // copy chooses between the not-copied and the not-searched ending of the same sentence.
    return copy
               ? CategoryText::tr("“%1”不可用：文件夹 %2 所在的磁盘已不在（可能已拔出），没有复制。").arg(name, folder)
               : CategoryText::tr("“%1”不可用：文件夹 %2 所在的磁盘已不在（可能已拔出），没有搜索。").arg(name, folder);
}

QString NotAnsweringCategoryText(const Category& category) {
    // Only the category name is shown here, not its folder.
    return CategoryText::tr("“%1”所在的磁盘没有响应，没有复制。").arg(QFile::decodeName(category.name));
}
