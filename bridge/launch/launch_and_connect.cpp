// SPDX-License-Identifier: MIT
#include "bridge/launch/launch_and_connect.h"

#include "bridge/core/bridge_state.h"
#include "bridge/core/result_code.h"
#include "bridge/launch/product_selection.h"
#include "bridge/launch/viewer_detection.h"
#include "platform/peer_owner.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace lv::bridge {

namespace {

// Another user's program may hold the viewer's port on the shared loopback: it must
// neither receive the link's commands nor answer them. Other hosts are the caller's
// choice and stay as they are.
bool IsOurOwnPeer(platform::net::SocketHandle connected, const std::uint8_t address[4]) {
    return !platform::net::IsLoopbackAddress(address) || platform::net::PeerIsOurOwn(connected);
}

}  // namespace

LvResult LVAPI ConnectToOwnViewer(const char* host, std::uint32_t port, std::uint32_t reserved,
                                  LvCommandCallback onCommand, LvBrokenCallback onBroken) {
    return ConnectClient(host, port, reserved, onCommand, onBroken, IsOurOwnPeer);
}

ConnectSteps DefaultConnectSteps() { return {ConnectToOwnViewer, platform::SleepMs}; }

std::int32_t LaunchAndConnect(std::int32_t productId, const char* host, std::uint32_t port,
                              LvCommandCallback onCommand, LvBrokenCallback onBroken,
                              const ConnectSteps& steps) {
    InstalledProduct chosen;
    std::int32_t selected = SelectInstallation(productId, chosen);
    if (selected != Ok) return selected;

    if (!HasAbsolutePath(chosen)) return CannotCreateProcess;
    const std::string executable = ExecutablePath(chosen);

    // Two links clicked together must not both find the viewer missing and start two:
    // looking and starting happen under one lock for all of the user's processes. A
    // lock that cannot be had in time (a stuck holder) does not stop the launch.
    platform::MachineLock starting;
    starting.Acquire(kViewerStartLockName, kViewerStartLockWaitMs);
    // Inside a callback no connect can be made (it would start threads beside the
    // one it runs on): once one is needed, nothing is closed or started for it
    // (nor is the link's lock taken there).
    const bool inCallback = OnDispatcherThread();
    if (IsViewerRunning(executable.c_str())) {
        starting.Release();
    } else {
        if (inCallback) return UnsupportedMode;
        {
            // As every other close of the link: not beside a connect or disconnect.
            platform::LockGuard serialized(LinkLock());
            Channel().CloseConnection();
        }
        if (!platform::StartExecutable(executable.c_str(), executable != chosen.path)) {
            return CannotCreateProcess;
        }
        // The lock stays while the attempts run: a launch waiting for it then finds the
        // viewer listening (or at least running), not a process that may not show in the
        // scan yet or a stub that has handed over to the real viewer. The attempts
        // themselves begin at once.
    }

    std::int32_t result = Ok;
    // A disconnect (or the unload) meanwhile ends the attempts: it ends the one
    // that runs, and no other follows.
    const std::uint64_t cancels = Channel().ConnectCancels();
    bool established = Channel().IsConnected();
    if (!established && inCallback) return UnsupportedMode;
    for (int attempt = 1; !established && attempt <= kConnectAttempts; ++attempt) {
        if (attempt > 1 && Channel().ConnectCancels() != cancels) break;
        result = steps.connect(host, port, 0, onCommand, onBroken);
        established = result == Ok;
        if (!established && Channel().ConnectCancels() != cancels) break;
        if (!established) steps.pause(kConnectPauseMs);
    }
    return result;
}

}  // namespace lv::bridge

extern "C" LVBRIDGE_EXPORT LvResult LVAPI LvLaunchAndConnect(int32_t productId, const char* host,
                                                             uint32_t port,
                                                             LvCommandCallback onCommand,
                                                             LvBrokenCallback onBroken) {
    return lv::bridge::LaunchAndConnect(productId, host, port, onCommand, onBroken,
                                        lv::bridge::DefaultConnectSteps());
}
