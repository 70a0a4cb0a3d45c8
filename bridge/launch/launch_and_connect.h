/* SPDX-License-Identifier: MIT */
// Making sure a viewer of the wanted edition runs and the library is connected to it.
#pragma once

#include <cstdint>

#include "lvbridge.h"

namespace lv::bridge {

constexpr int kConnectAttempts = 6;
constexpr unsigned kConnectPauseMs = 1000;
// The machine-wide lock under which a launch looks for a running viewer and starts one.
constexpr const char* kViewerStartLockName = "Lumarra3D.ViewerStart";
// Looking, starting and the attempts after a start take at most some seconds; a holder
// that keeps the lock longer is stuck.
constexpr unsigned kViewerStartLockWaitMs = 15000;

// The two steps of the connect loop; tests wrap them to count the attempts and pauses.
struct ConnectSteps {
    LvResult(LVAPI* connect)(const char* host, std::uint32_t port, std::uint32_t reserved,
                             LvCommandCallback onCommand, LvBrokenCallback onBroken);
    void (*pause)(unsigned milliseconds);
};

// LvConnectA that keeps a connection to a loopback address only when the other end is
// the user's own process (platform/peer_owner.h); another user's is closed before
// anything is sent and the attempt fails as a refused connect (-5).
LvResult LVAPI ConnectToOwnViewer(const char* host, std::uint32_t port, std::uint32_t reserved,
                                  LvCommandCallback onCommand, LvBrokenCallback onBroken);

// ConnectToOwnViewer and the platform's sleep.
ConnectSteps DefaultConnectSteps();

// Chooses the installation of the product (1001 "Compact", 1002 "Studio"), refuses a record
// whose path is not absolute (-17; one pair of quotes around it is dropped), starts its executable
// unless a process of it runs already (closing a connected socket first; both under the
// machine-wide start lock, which a launch that started the viewer keeps while its attempts run),
// then connects unless connected already: at most six attempts, each failed one followed by a pause
// of 1000 ms. Returns 0, -16, -14, -17 or the code of the last failed attempt.
std::int32_t LaunchAndConnect(std::int32_t productId, const char* host, std::uint32_t port,
                              LvCommandCallback onCommand, LvBrokenCallback onBroken,
                              const ConnectSteps& steps);

}  // namespace lv::bridge
