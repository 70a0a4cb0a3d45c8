// SPDX-License-Identifier: MIT
// LaunchAndConnect against real processes: the stand-in viewer registered as the Compact
// installation, started by the launch or by the test, on port 3333.
#ifndef _WIN32
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/core/bridge_state.h"
#include "bridge/core/result_code.h"
#include "launch/launch_fixture.h"
#include "launch/start_lock_probe.h"
#include "launch/running_viewer.h"
#include "platform/sync.h"
#include "support/environment.h"
#include "support/raw_socket.h"
#include "support/wait.h"

namespace lv::test {
namespace {

using bridge::Channel;
using Results = std::vector<LvResult>;
using Pauses = std::vector<unsigned>;

// The started viewer listens when the test lets it, during the third pause, and the test
// goes on once it listens: attempts 1 to 3 find nobody, each followed by a pause, and the
// fourth gets through. Asked again while connected, the launch makes no attempt and starts
// nothing.
TEST_F(LaunchTest, StartsTheViewerAndConnectsOnceItListens) {
    RegisterCompact(viewer_);
    ASSERT_EQ(CountProcessesOf(viewer_), 0);
    const std::string gate = dir_.File("listen-now");
    const std::string ready = dir_.File("listening");
    bool listening = false;
    OnPause() = [&](std::size_t pause) {
        if (pause != 3) return;
        listening =
            WriteWholeFile(gate, "") && WaitUntil([&] { return std::filesystem::exists(ready); });
    };

    EXPECT_EQ(Launch(1001, "--listen-when " + gate + " --ready-file " + ready), bridge::Ok);
    EXPECT_TRUE(listening);
    EXPECT_EQ(Recorded().results, (Results{-5, -5, -5, 0}));
    EXPECT_EQ(Recorded().pauses, (Pauses{1000, 1000, 1000}));
    EXPECT_TRUE(Channel().IsConnected());
    EXPECT_EQ(CountProcessesOf(viewer_), 1);

    Recorded() = {};
    EXPECT_EQ(Launch(1001, "--listen-delay-ms 600000"), bridge::Ok);
    EXPECT_TRUE(Recorded().results.empty());
    EXPECT_TRUE(Recorded().pauses.empty());
    EXPECT_TRUE(Channel().IsConnected());
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
}

// A viewer started by the launch would not listen (and so stay): the count shows that none
// was started.
TEST_F(LaunchTest, RunningViewerIsNotStartedAgainAndTheFirstAttemptConnects) {
    RegisterCompact(viewer_);
    std::string error;
    ASSERT_TRUE(
        StartViewerCopy(own_, viewer_, dir_, {"--port", std::to_string(kPort)}, true, error))
        << error;

    EXPECT_EQ(Launch(1001, "--listen-delay-ms 600000"), bridge::Ok);
    EXPECT_EQ(Recorded().results, (Results{0}));
    EXPECT_TRUE(Recorded().pauses.empty());
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
    EXPECT_TRUE(own_.IsRunning());
}

// The viewer is started in the caller's current directory: its log, named without a
// folder, appears there.
TEST_F(LaunchTest, ViewerThatNeverListensGetsSixAttempts) {
    RegisterCompact(viewer_);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    std::int32_t result = Launch(1001, "--listen-delay-ms 600000 --log started-here.log");
    std::filesystem::current_path(before);

    EXPECT_EQ(result, bridge::HostNotFound);
    EXPECT_EQ(Recorded().results, (Results(6, -5)));
    EXPECT_EQ(Recorded().pauses, (Pauses(6, 1000)));
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_EQ(CountProcessesOf(viewer_), 1);  // left running
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "started-here.log"));
}

// The record names a file that cannot be started: a connection the library held is closed
// first, then the launch fails without any attempt.
TEST_F(LaunchTest, ExecutableThatCannotStartClosesTheConnectionAndFails) {
    std::string notAProgram = dir_.File("notes.exe");
    ASSERT_TRUE(WriteWholeFile(notAProgram, "not a program\n"));
    const std::string separator(1, std::filesystem::path::preferred_separator);
    for (const std::string& path :
         {dir_.File("Missing") + separator + "Lumarra3D.exe", notAProgram}) {
        SCOPED_TRACE(path);
        RegisterCompact(path);
        RawPeerServer peer;
        ASSERT_TRUE(peer.Listen());
        ASSERT_EQ(LvConnectA("127.0.0.1", peer.Port(), 0, nullptr, nullptr), bridge::Ok);
        RawConnection link = peer.Accept();
        ASSERT_TRUE(link.Valid());

        Recorded() = {};
        EXPECT_EQ(Launch(1001, ""), bridge::CannotCreateProcess);
        EXPECT_TRUE(Recorded().results.empty());
        EXPECT_FALSE(Channel().IsConnected());
        EXPECT_TRUE(link.WaitClosed());
    }
}

// The record's path has spaces in its folder names, and a program sits where the first
// word of the path, read as a command line without quotes, would name one: the launch
// starts the recorded file and nothing else.
TEST_F(LaunchTest, PathWithSpacesStartsTheRecordedFile) {
    std::string inSpaces = Viewer("Program Files/Lumarra 3D/Lumarra3D");
    std::string decoy = Viewer("Program");
    ASSERT_FALSE(inSpaces.empty());
    ASSERT_FALSE(decoy.empty());
    RegisterCompact(inSpaces);

    EXPECT_EQ(Launch(1001, ""), bridge::Ok);
    ASSERT_FALSE(Recorded().results.empty());
    EXPECT_EQ(Recorded().results.back(), 0);
    EXPECT_EQ(CountProcessesOf(inSpaces), 1);
    EXPECT_EQ(CountProcessesOf(decoy), 0);
}

// A port nobody listens on now, for a viewer that the launch starts to listen on.
std::uint16_t FreePort() {
    RawPeerServer probe;
    return probe.Listen() ? probe.Port() : 0;
}

// Some installers write "Path" in double quotes, as for a command line: the quotes around
// it are dropped and the recorded file is started (its folders have spaces; nothing else
// is started). A quote anywhere else, or a relative path in quotes, is still refused
// without a start or an attempt. (A port of its own: the viewer started listens there.)
TEST_F(LaunchTest, PathInQuotesStartsTheRecordedFile) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir_.Path().string());  // own start lock
    const std::string inSpaces = Viewer("Program Files/Lumarra 3D/Lumarra3D");
    const std::string decoy = Viewer("Program");
    ASSERT_FALSE(inSpaces.empty());
    ASSERT_FALSE(decoy.empty());
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);

    RegisterCompact("\"" + inSpaces + "\"");
    {
        ScopedEnvironment args("VIEWER_SIM_ARGS", "--port " + std::to_string(port));
        EXPECT_EQ(
            bridge::LaunchAndConnect(1001, "127.0.0.1", port, nullptr, nullptr, CountedSteps()),
            bridge::Ok);
    }
    EXPECT_EQ(CountProcessesOf(inSpaces), 1);
    EXPECT_EQ(CountProcessesOf(decoy), 0);
    LvDisconnect();

    const std::string separator(1, std::filesystem::path::preferred_separator);
    const std::string quoteInside = dir_.File("Lumarra") + separator + "Lu\"marra3D";
    for (const std::string& path : {std::string("\"Lumarra3D\""), "\"" + inSpaces, inSpaces + "\"",
                                    "\"\"" + inSpaces + "\"\"", quoteInside}) {
        SCOPED_TRACE(path);
        RegisterCompact(path);
        Recorded() = {};
        EXPECT_EQ(
            bridge::LaunchAndConnect(1001, "127.0.0.1", port, nullptr, nullptr, CountedSteps()),
            bridge::CannotCreateProcess);
        EXPECT_TRUE(Recorded().results.empty());
    }
    EXPECT_EQ(CountProcessesOf(inSpaces), 1);
    EXPECT_EQ(CountProcessesOf(decoy), 0);
}

#ifndef _WIN32
// Whether thread `tid` of this process waits on a lock (in the futex call).
bool WaitsOnALock(pid_t tid) {
    std::ifstream state("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    return (state >> call) && call == SYS_futex;
}

// A launch that does not find the viewer closes the link before it starts one, and does
// so as every close of the link: under the link's lock, not beside a connect or a
// disconnect of another thread. While the lock is held elsewhere the launch waits, and
// the link stays open until the lock is free.
TEST_F(LaunchTest, CloseBeforeAStartTakesTheLinksLock) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir_.Path().string());  // own start lock
    RegisterCompact(dir_.File("Missing") + "/Lumarra3D");  // not running, cannot start
    RawPeerServer peer;
    ASSERT_TRUE(peer.Listen());
    ASSERT_EQ(LvConnectA("127.0.0.1", peer.Port(), 0, nullptr, nullptr), bridge::Ok);
    RawConnection link = peer.Accept();
    ASSERT_TRUE(link.Valid());

    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::int32_t result = 0;
    bridge::LinkLock().Enter();
    std::thread launch([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        result = Launch(1001, "");
        done = true;
    });
    // The launch either ends (it closed the link without the lock) or waits for the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && !(tid != 0 && WaitsOnALock(tid)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(done) << "the launch closed the link while another thread held its lock";
    EXPECT_TRUE(Channel().IsConnected());
    bridge::LinkLock().Leave();
    launch.join();
    EXPECT_EQ(result, bridge::CannotCreateProcess);
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_TRUE(link.WaitClosed());
}
#endif

std::vector<bool>& LockFreeAtAttempts() {
    static std::vector<bool> seen;
    return seen;
}

LvResult LVAPI ProbingConnect(const char* host, std::uint32_t port, std::uint32_t reserved,
                              LvCommandCallback onCommand, LvBrokenCallback onBroken) {
    LockFreeAtAttempts().push_back(StartLockIsFree());
    return CountedSteps().connect(host, port, reserved, onCommand, onBroken);
}

// A launch that started the viewer makes its first attempt at once and keeps the start
// lock while its attempts run, so that a second launch waiting for the lock finds the
// viewer listening rather than starting another (a record's path may be a stub that
// hands over to the real viewer and never shows in the scan itself). A launch that
// found the viewer running holds no lock while it connects.
TEST_F(LaunchTest, StartLockIsKeptWhileTheAttemptsAfterAStartRun) {
    RegisterCompact(viewer_);
    const bridge::ConnectSteps probing{ProbingConnect, CountedSteps().pause};
    LockFreeAtAttempts().clear();
    const std::string gate = dir_.File("listen-now");
    const std::string ready = dir_.File("listening");
    OnPause() = [&](std::size_t) {
        WriteWholeFile(gate, "");
        WaitUntil([&] { return std::filesystem::exists(ready); });
    };
    {
        ScopedEnvironment args("VIEWER_SIM_ARGS",
                               "--listen-when " + gate + " --ready-file " + ready);
        EXPECT_EQ(bridge::LaunchAndConnect(1001, "127.0.0.1", kPort, nullptr, nullptr, probing),
                  bridge::Ok);
    }
    OnPause() = nullptr;
    EXPECT_EQ(Recorded().results, (Results{-5, 0}));
    EXPECT_EQ(LockFreeAtAttempts(), std::vector<bool>(Recorded().results.size(), false));
    EXPECT_TRUE(StartLockIsFree());

    LvDisconnect();
    Recorded() = {};
    LockFreeAtAttempts().clear();
    EXPECT_EQ(bridge::LaunchAndConnect(1001, "127.0.0.1", kPort, nullptr, nullptr, probing),
              bridge::Ok);
    EXPECT_EQ(Recorded().results, (Results{0}));
    EXPECT_EQ(LockFreeAtAttempts(), std::vector<bool>{true});
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
}

}  // namespace
}  // namespace lv::test
