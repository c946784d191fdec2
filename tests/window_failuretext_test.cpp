// What the details of a copy say of a file that could not be written: the reason in the
// interface's language, Tarn's own words for the common system errors, the system's words
// only for the rare ones.
#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <cstring>

#include "fs/copyfailure.h"
#include "support/qtprint.h"
#include "window/copytexts.h"
#include "window/language.h"

namespace {

TEST(FailureText, ASourceThatCannotBeOpenedSaysWhy) {
    struct Case {
        int error;
        QString text;
    } const cases[] = {
        {ENOENT, QStringLiteral("源文件无法读取")},
        {EACCES, QStringLiteral("源文件无法读取")},
        {EIO, QStringLiteral("源文件无法读取")},
        // A link put where the found file was.
        {ELOOP, QStringLiteral("源文件在复制时被修改")},
        // Tarn ran short, not the file.
        {EMFILE, QStringLiteral("Tarn打开的文件过多")},
        {ENFILE, QStringLiteral("系统打开的文件过多")},
        {ENOMEM, QString::fromLocal8Bit(strerror(ENOMEM))},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureText(SourceFailure(c.error)), c.text) << strerror(c.error);
}

// A failure the copy has no word of its own for reads as the error says, in Chinese, or in
// English for an English desktop: never the C library's English inside the Chinese window.
// Only errors too rare to word fall back to the system's text.
TEST(FailureText, CommonSystemErrorsAreWordedInTheInterfacesLanguage) {
    struct Case {
        int error;
        const char* chinese;
        const char* english;
    } const cases[] = {
        {ENOENT, "文件或文件夹不存在", "no such file or folder"},
        {EACCES, "没有访问权限", "access denied"},
        {EPERM, "不允许此操作", "operation not permitted"},
        {EROFS, "文件系统是只读的", "the file system is read-only"},
        {EIO, "读写设备时出错", "the device failed to read or write"},
        {ENOSPC, "设备上没有剩余空间", "no space left on the device"},
        {ENAMETOOLONG, "文件名过长", "file name too long"},
        {ENOTDIR, "路径中的某一项不是文件夹", "part of the path is not a folder"},
        {EISDIR, "这是一个文件夹，不是文件", "this is a folder, not a file"},
        {EMFILE, "Tarn打开的文件过多", "Tarn has too many files open"},
        {ENFILE, "系统打开的文件过多", "the system has too many files open"},
        {ENODEV, "设备不存在", "no such device"},
        {ENXIO, "设备不存在或已断开", "no such device, or it was disconnected"},
        {ETIMEDOUT, "操作超时", "the operation timed out"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureText({FailKind::Other, c.error}), QString::fromUtf8(c.chinese)) << strerror(c.error);
    EXPECT_EQ(FailureText({FailKind::Other, EXDEV}), QString::fromLocal8Bit(strerror(EXDEV)));

    ASSERT_TRUE(ApplyLanguage({QStringLiteral("en")}));
    for (const Case& c : cases)
        EXPECT_EQ(FailureText({FailKind::Other, c.error}), QString::fromUtf8(c.english)) << strerror(c.error);
    ApplyLanguage({});
}

}  // namespace
