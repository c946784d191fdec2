// What the details of a copy say of a file that could not be read: the reason as the system
// words it where the file itself is not to blame.
#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <cstring>

#include "fs/copyfailure.h"
#include "support/qtprint.h"
#include "window/copytexts.h"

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
        // Tarn ran short, not the file: the system's own words.
        {EMFILE, QString::fromLocal8Bit(strerror(EMFILE))},
        {ENFILE, QString::fromLocal8Bit(strerror(ENFILE))},
        {ENOMEM, QString::fromLocal8Bit(strerror(ENOMEM))},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureText(SourceFailure(c.error)), c.text) << strerror(c.error);
}

}  // namespace
