// SPDX-License-Identifier: MIT
#include "launch/launch_fixture.h"

#include <chrono>

#include "platform/thread.h"
#include "support/raw_socket.h"

namespace lv::test {
namespace {

LvResult LVAPI CountedConnect(const char* host, std::uint32_t port, std::uint32_t reserved,
                              LvCommandCallback onCommand, LvBrokenCallback onBroken) {
    LvResult result = bridge::ConnectToOwnViewer(host, port, reserved, onCommand, onBroken);
    Recorded().results.push_back(result);
    return result;
}

void CountedPause(unsigned milliseconds) {
    Recorded().pauses.push_back(milliseconds);
    if (OnPause()) OnPause()(Recorded().pauses.size());
    platform::SleepMs(milliseconds);
}

}  // namespace

ConnectRecord& Recorded() {
    static ConnectRecord record;
    return record;
}

std::function<void(std::size_t)>& OnPause() {
    static std::function<void(std::size_t)> hook;
    return hook;
}

const bridge::ConnectSteps& CountedSteps() {
    static const bridge::ConnectSteps steps{CountedConnect, CountedPause};
    return steps;
}

void LaunchTest::SetUp() {
    // A program of someone else's on the viewer's port would answer in the viewer's place.
    RawConnection squatter = RawClient::Connect(kPort, std::chrono::milliseconds(0));
    ASSERT_FALSE(squatter.Valid()) << "port " << kPort << " is taken by another program";
    Recorded() = {};
    OnPause() = nullptr;
    viewer_ = Viewer("Lumarra/Lumarra3D");
    ASSERT_FALSE(viewer_.empty());
}

void LaunchTest::TearDown() {
    OnPause() = nullptr;
    LvDisconnect();
    own_.Kill();
    for (const std::string& copy : copies_) EXPECT_TRUE(KillProcessesOf(copy)) << copy;
    ClearProductsKey();
}

std::string LaunchTest::Viewer(const std::string& relative) {
    std::string copy = CopyViewerSim(dir_, relative);
    if (!copy.empty()) copies_.push_back(copy);
    return copy;
}

void LaunchTest::RegisterCompact(const std::string& path) {
    std::string key = kProductsRegKey;
    std::string text =
        "REGEDIT4\n\n[-" + key + "]\n\n[" + key + "]\n\"Total\"=dword:00000001\n\n[" + key +
        "\\0]\n\"AppName\"=\"Compact\"\n\"Version\"=\"1.0.0.0\"\n\"Path\"=" + RegString(path) +
        "\n\"Language\"=\"en\"\n";
    std::string error;
    ASSERT_TRUE(ImportRegistryText(text, error)) << error;
}

std::int32_t LaunchTest::Launch(std::int32_t productId, const std::string& viewerArgs) {
    ScopedEnvironment args("VIEWER_SIM_ARGS", viewerArgs);
    return bridge::LaunchAndConnect(productId, "127.0.0.1", kPort, nullptr, nullptr,
                                    CountedSteps());
}

}  // namespace lv::test
