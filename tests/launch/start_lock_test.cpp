// SPDX-License-Identifier: MIT
// The launch lock's scope: processes that set their own (a test run) never meet the
// user's lock or another run's.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "bridge/launch/launch_and_connect.h"
#include "launch/start_lock_probe.h"
#include "platform/sync.h"
#include "support/environment.h"
#include "support/files.h"

namespace lv::test {
namespace {

#ifdef _WIN32
// Each row: the scope the holder had, the scope the other launch has, whether the other
// finds the lock free. (Values without a scope would name the user's own lock, which a
// test never takes.)
struct ScopeCase {
    std::string held;
    std::string other;
    bool free;
};

TEST(StartLock, ScopesKeepLaunchesApart) {
    const ScopeCase cases[] = {
        {"run-1", "run-1", false},
        {"run-1", "run-2", true},
        {"run-1", "RUN-1", true},
        {"v1.2_x-y", "v1.2_x-y", false},
        {std::string(64, 'a'), std::string(64, 'a'), false},
        {std::string(64, 'a'), std::string(63, 'a'), true},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.held + " / " + c.other);
        ScopedEnvironment env(platform::kLockScopeVariable, c.held);
        platform::MachineLock held;
        ASSERT_TRUE(held.Acquire(bridge::kViewerStartLockName, 0));
        env.Set(platform::kLockScopeVariable, c.other);
        EXPECT_EQ(StartLockIsFree(), c.free);
    }
}
#else
// The lock file lives in the runtime directory: another directory is another lock.
TEST(StartLock, RuntimeDirectoriesKeepLaunchesApart) {
    TempDir first("lvrun1");
    TempDir second("lvrun2");
    ScopedEnvironment env("XDG_RUNTIME_DIR", first.Path().string());
    platform::MachineLock held;
    ASSERT_TRUE(held.Acquire(bridge::kViewerStartLockName, 0));
    EXPECT_FALSE(StartLockIsFree());
    env.Set("XDG_RUNTIME_DIR", second.Path().string());
    EXPECT_TRUE(StartLockIsFree());
}
#endif

}  // namespace
}  // namespace lv::test
