// Whether a viewer runs from an executable file, against real processes: a private copy of
// the stand-in viewer started by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bridge/launch/viewer_detection.h"
#include "launch/detection_fixture.h"
#include "launch/process_census.h"

namespace lv::bridge {
namespace {

// A process shows its executable among its modules only once its loader has run, a
// moment after it was created (longer for a 32-bit process under WoW64).
bool SeenRunningWithin(const std::string& path, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!IsViewerRunning(path.c_str())) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(RunningViewerDetection, SeesTheRunningExecutableOnly) {
    EXPECT_TRUE(SeenRunningWithin(running_, std::chrono::seconds(60)));
    EXPECT_FALSE(IsViewerRunning(sameNameElsewhere_.c_str()));
    EXPECT_FALSE(IsViewerRunning(missing_.c_str()));
    EXPECT_FALSE(IsViewerRunning(""));

    process_.Kill();
    ASSERT_TRUE(test::WaitForProcessCount(running_, 0));
    EXPECT_FALSE(IsViewerRunning(running_.c_str()));
}

}  // namespace
}  // namespace lv::bridge
