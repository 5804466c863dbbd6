#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace domira::test {

// Runs `check` as a user without privileges, so permission checks mean what they mean for a
// user: directly when the tests do not run as root; as root (CI) in a child that hands the given
// folders to nobody and gives up root for good. Assertions failing in the child are reported
// there and fail the test here.
inline void AsUnprivilegedUser(const std::vector<std::string>& folders,
                               const std::function<void()>& check) {
    if (::geteuid() != 0) {
        check();
        return;
    }
    constexpr uid_t Nobody = 65534;
    for (const auto& folder : folders) {
        std::error_code ec;
        ASSERT_EQ(::chown(folder.c_str(), Nobody, Nobody), 0) << folder;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            ASSERT_EQ(::lchown(it->path().c_str(), Nobody, Nobody), 0) << it->path();
    }
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        check();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed as an unprivileged user (see above)";
}

} // namespace domira::test
