#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fs/fdlimit.h"

namespace {

// Started with a low soft limit on open files (as `ulimit -S -n 256` leaves it), Tarn raises
// it to the hard one, so many sticks at once never run short of descriptors.
TEST(OpenFileLimit, SoftLimitIsRaisedToTheHardOne) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_max <= 256) _exit(2);
        limit.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &limit);
        RaiseOpenFileLimit();
        rlimit now;
        getrlimit(RLIMIT_NOFILE, &now);
        _exit(now.rlim_cur == limit.rlim_max ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the hard limit here is too low to show it";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
