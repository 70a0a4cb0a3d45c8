// SPDX-License-Identifier: MIT
// LvLauncher on a shared Linux machine: a link goes only to a viewer of the user who
// clicked it. As root, in a network namespace of its own, the stand-in viewer listens
// on 3333 as another user (an unused id, through setpriv), then as our own.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/viewer_copy.h"
#include "launch/viewer_of_user.h"
#include "launcher/exit_status.h"
#include "launcher/log_file.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/private_network.h"
#include "support/program_path.h"

namespace lv::test {
namespace {

::testing::Environment* const kPrivateNetwork =
    ::testing::AddGlobalTestEnvironment(new PrivateNetworkEnvironment);

const char* const kLink = "lwtp://demo/harbour.lws?x=100&y=200&targetx=200&targety=300";
const std::vector<ViewerCommand> kBothCommands = {
    {"OPEN_SCENARIO", "'lvtp://demo/harbour.lws'"},
    {"MOVE_TO", "33, 'L', 100.000, 10000200.000, 1, 1000.000, 45.000, 15.000, 0.000, 0"}};

class LauncherOwnerTest : public testing::Test {
protected:
    void SetUp() override {
        viewer_ = CopyViewerSim(dir_, "Lumarra/Lumarra3D");
        ASSERT_FALSE(viewer_.empty());
        running_.emplace(dir_, viewer_);
        const std::string key = kProductsRegKey;
        std::string error;
        ASSERT_TRUE(ImportRegistryText(
            "REGEDIT4\n\n[-" + key + "]\n\n[" + key + "]\n\"Total\"=dword:00000001\n\n[" + key +
                "\\0]\n\"AppName\"=\"Compact\"\n\"Version\"=\"1.0.0.0\"\n\"Path\"=" +
                RegString(viewer_) + "\n\"Language\"=\"en\"\n",
            error))
            << error;
    }

    void TearDown() override {
        running_.reset();
        EXPECT_TRUE(KillProcessesOf(viewer_));
        ClearProductsKey();
    }

    // LvLauncher with the link and its step log; a viewer it starts never listens.
    std::optional<int> RunLauncher() {
        ChildOptions options;
        options.environment = {{launcher::kLogFileVariable, Log()},
                               {"VIEWER_SIM_ARGS", "--listen-delay-ms 600000"}};
        ChildProcess launcher;
        if (!launcher.Start(ProgramPath("LvLauncher"), {kLink}, options)) {
            ADD_FAILURE() << launcher.Error();
            return std::nullopt;
        }
        return launcher.WaitExit(std::chrono::seconds(120));
    }
    std::string Log() const { return dir_.File("launcher.log"); }
    std::string LogText() const { return ReadWholeFile(Log()).value_or(""); }

    TempDir dir_{"lvowner"};
    std::string viewer_;
    std::optional<ViewerOfUser> running_;
};

TEST_F(LauncherOwnerTest, AnotherUsersViewerReceivesNothingAndTheLogSaysWhy) {
    std::string error;
    ASSERT_TRUE(running_->Start(UnusedUserId(), error)) << error;
    EXPECT_EQ(RunLauncher(), launcher::kCannotConnect) << LogText();
    EXPECT_EQ(running_->Received(), std::vector<std::string>{});
    EXPECT_EQ(running_->Commands(), std::vector<ViewerCommand>{});
    const std::string log = LogText();
    for (const char* line : {"viewer: not running", "launch and connect to 127.0.0.1:3333: -5 (",
                             "the program listening on 127.0.0.1:3333 belongs to another user",
                             "exit status 5 (could not connect)"}) {
        EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line << "\n" << log;
    }
}

TEST_F(LauncherOwnerTest, OurOwnViewerReceivesBothCommands) {
    std::string error;
    ASSERT_TRUE(running_->Start(std::nullopt, error)) << error;
    EXPECT_EQ(RunLauncher(), launcher::kDelivered) << LogText();
    EXPECT_EQ(running_->Commands(), kBothCommands);
    EXPECT_EQ(LogText().find("belongs to another user"), std::string::npos) << LogText();
}

}  // namespace
}  // namespace lv::test
