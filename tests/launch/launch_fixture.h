/* SPDX-License-Identifier: MIT */
// Launch tests: a private copy of the stand-in viewer registered as the Compact
// installation, the connect attempts and pauses counted around the real LvConnectA and
// sleep, and every viewer the test or the launch started ended afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/launch/launch_and_connect.h"
#include "support/environment.h"
#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/viewer_copy.h"
#include "lvbridge.h"
#include "support/child_process.h"
#include "support/files.h"

namespace lv::test {

struct ConnectRecord {
    std::vector<LvResult> results;  // of each attempt, in order
    std::vector<unsigned> pauses;   // milliseconds of each pause
};

ConnectRecord& Recorded();
// LvConnectA and the platform's sleep, each call recorded.
const bridge::ConnectSteps& CountedSteps();
// Runs at the start of each recorded pause with its number (1 for the first); a test
// sets it to act between two attempts, and the fixture clears it.
std::function<void(std::size_t)>& OnPause();

class LaunchTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kPort = 3333;

    void SetUp() override;
    void TearDown() override;

    // A copy of the viewer at `relative` in the test's folder, ended after the test.
    std::string Viewer(const std::string& relative);
    // Records the executable at `path` as the one Compact installation.
    void RegisterCompact(const std::string& path);
    // LaunchAndConnect(productId, "127.0.0.1", 3333) with counted steps; a viewer it starts
    // takes its flags from `viewerArgs`.
    std::int32_t Launch(std::int32_t productId, const std::string& viewerArgs);

    TempDir dir_{"lvlaunch"};
    std::string viewer_;  // Lumarra/Lumarra3D(.exe)
    ChildProcess own_;    // a viewer the test starts itself
    std::vector<std::string> copies_;
};

}  // namespace lv::test
