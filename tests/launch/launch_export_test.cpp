// SPDX-License-Identifier: MIT
// The export LvLaunchAndConnect of the shared library, for its ways out before any
// connect attempt, and called inside a callback.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/running_viewer.h"
#include "launch/viewer_copy.h"
#include "lvbridge.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/raw_socket.h"
#include "support/wait.h"

namespace lv::test {
namespace {

class LaunchExport : public ::testing::Test {
protected:
    void TearDown() override {
        KillProcessesOf(viewer_);
        ClearProductsKey();
    }

    void Register(const std::string& records) {
        std::string key = kProductsRegKey;
        std::string error;
        ASSERT_TRUE(ImportRegistryText(
            "REGEDIT4\n[-" + key + "]\n[" + key + "]\n\"Total\"=dword:00000002\n" + records, error))
            << error;
    }

    std::string Record(int index, const std::string& path) {
        return "[" + std::string(kProductsRegKey) + "\\" + std::to_string(index) +
               "]\n\"AppName\"=\"Compact\"\n\"Version\"=\"2.0.0.0\"\n\"Path\"=" + RegString(path) +
               "\n\"Language\"=\"en\"\n";
    }

    TempDir dir_{"lvexport"};
    std::string viewer_ = CopyViewerSim(dir_, "Lumarra/Lumarra3D");
};

// Product ids other than 1001 and 1002 end the call before the registry is read (the
// duplicate is not pruned) and start nothing.
TEST_F(LaunchExport, UnknownProductTouchesNothing) {
    Register(Record(0, viewer_) + Record(1, viewer_));
    const std::string record0 = std::string("SOFTWARE\\Quorvane\\Lumarra\\0");
    for (std::int32_t id : {1000, 1003}) {
        EXPECT_EQ(LvLaunchAndConnect(id, "127.0.0.1", 3333, nullptr, nullptr), LV_UNKNOWN_PRODUCT);
        EXPECT_TRUE(MachineKeyExists(record0));
        EXPECT_EQ(CountProcessesOf(viewer_), 0);
    }
}

TEST_F(LaunchExport, NoInstallationOfTheEdition) {
    ClearProductsKey();
    EXPECT_EQ(LvLaunchAndConnect(1001, "127.0.0.1", 3333, nullptr, nullptr),
              LV_VIEWER_NOT_INSTALLED);
    Register(Record(0, viewer_));
    EXPECT_EQ(LvLaunchAndConnect(1002, "127.0.0.1", 3333, nullptr, nullptr),
              LV_VIEWER_NOT_INSTALLED);
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
}

TEST_F(LaunchExport, MissingExecutable) {
    std::string missing = (dir_.Path() / "Missing" / "Lumarra3D.exe").make_preferred().string();
    Register(Record(1, missing));
    EXPECT_EQ(LvLaunchAndConnect(1001, "127.0.0.1", 3333, nullptr, nullptr),
              LV_CANNOT_CREATE_PROCESS);
}

// ---- inside a callback ----

struct InsideCall {
    std::mutex mutex;
    std::vector<LvResult>
        command;                   // LvLaunchAndConnect(1001), then (1003), in the command callback
    std::vector<LvResult> broken;  // the same in the broken-link callback
    std::uint16_t port = 0;
} inside;

int32_t LVAPI LaunchInsideCommand(const char*, const char*, LvCommandReply*) {
    LvResult a = LvLaunchAndConnect(1001, "127.0.0.1", inside.port, nullptr, nullptr);
    LvResult b = LvLaunchAndConnect(1003, "127.0.0.1", inside.port, nullptr, nullptr);
    std::lock_guard<std::mutex> g(inside.mutex);
    inside.command = {a, b};
    return 0;
}

void LVAPI LaunchInsideBroken() {
    LvResult a = LvLaunchAndConnect(1001, "127.0.0.1", inside.port, nullptr, nullptr);
    LvResult b = LvLaunchAndConnect(1003, "127.0.0.1", inside.port, nullptr, nullptr);
    std::lock_guard<std::mutex> g(inside.mutex);
    inside.broken = {a, b};
}

// The library is connected to `peer`'s listener; the peer sends one command and
// the link then ends. Gives what the launches inside the two callbacks returned.
void LaunchInsideBothCallbacks(RawPeerServer& listener) {
    {
        std::lock_guard<std::mutex> g(inside.mutex);
        inside.command.clear();
        inside.broken.clear();
    }
    inside.port = listener.Port();
    ASSERT_EQ(
        LvConnectA("127.0.0.1", listener.Port(), 0, &LaunchInsideCommand, &LaunchInsideBroken),
        LV_OK);
    RawConnection peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(peer.SendFrame("EXE LAUNCH()\n"));
    // The connection was neither closed nor replaced by the launches inside.
    ASSERT_EQ(peer.ReadFrame(), std::optional<std::string>("RET 0,2,OK"));
    peer.Close();
    ASSERT_TRUE(WaitUntil([] {
        std::lock_guard<std::mutex> g(inside.mutex);
        return !inside.broken.empty();
    }));
    EXPECT_EQ(LvDisconnect(), LV_OK);
    while (LvIsConnectionBroken() != 0) {
    }
    // No attempt reached the listener.
    EXPECT_FALSE(listener.Accept(std::chrono::milliseconds(0)).Valid());
}

// The product and the records are checked as always; a connect the launch would
// need is refused (-4) before anything is closed or started for it.
TEST_F(LaunchExport, InsideACallbackWithTheViewerNotRunningOnlyTheConnectIsRefused) {
    Register(Record(0, viewer_));
    RawPeerServer listener;
    ASSERT_TRUE(listener.Listen(0));
    LaunchInsideBothCallbacks(listener);
    std::lock_guard<std::mutex> g(inside.mutex);
    EXPECT_EQ(inside.command, (std::vector<LvResult>{LV_UNSUPPORTED_MODE, LV_UNKNOWN_PRODUCT}));
    EXPECT_EQ(inside.broken, (std::vector<LvResult>{LV_UNSUPPORTED_MODE, LV_UNKNOWN_PRODUCT}));
    EXPECT_EQ(CountProcessesOf(viewer_), 0) << "a viewer was started for a refused connect";
}

// With the viewer running and the library connected, the launch has nothing to do
// and gives 0 without an attempt; once the link has ended, the attempt it needs is
// refused.
TEST_F(LaunchExport, InsideACallbackWithTheViewerRunningAndConnectedGivesOk) {
    Register(Record(0, viewer_));
    RawPeerServer probe;
    ASSERT_TRUE(probe.Listen(0));
    const std::string unusedPort = std::to_string(probe.Port());
    probe.Close();
    ChildProcess running;
    std::string error;
    // Running, never listening: only the process is looked for.
    ASSERT_TRUE(StartViewerCopy(running, viewer_, dir_,
                                {"--port", unusedPort, "--listen-delay-ms", "600000"}, false,
                                error))
        << error;
    RawPeerServer listener;
    ASSERT_TRUE(listener.Listen(0));
    LaunchInsideBothCallbacks(listener);
    std::lock_guard<std::mutex> g(inside.mutex);
    EXPECT_EQ(inside.command, (std::vector<LvResult>{LV_OK, LV_UNKNOWN_PRODUCT}));
    EXPECT_EQ(inside.broken, (std::vector<LvResult>{LV_UNSUPPORTED_MODE, LV_UNKNOWN_PRODUCT}));
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
}

}  // namespace
}  // namespace lv::test
