/* SPDX-License-Identifier: MIT */
// The two LvBridge calls the launcher makes, as a pair of function pointers, so
// that the flow can also be driven against a bridge wired up by a test.
#pragma once

#include "launcher/step_log.h"
#include "lvbridge.h"

namespace lv::launcher {

using LaunchAndConnectCall = LvResult(LVAPI*)(int32_t productId, const char* host, uint32_t port,
                                              LvCommandCallback onCommand,
                                              LvBrokenCallback onBroken);
using SendCmdCall = LvResult(LVAPI*)(const char* name, const char* args);
// Writes to the log which installation record a launch would choose and whether its
// viewer runs (read on the launcher's side; the library does not tell).
using ReportInstallationCall = void (*)(std::int32_t productId, StepLog& log);
// Writes to the log why a launch could not connect, when the launcher can tell (a
// program of another user on the viewer's port).
using ReportListenerCall = void (*)(const char* host, std::uint32_t port, StepLog& log);

struct BridgeCalls {
    LaunchAndConnectCall launchAndConnect;
    SendCmdCall sendCmd;
    ReportInstallationCall reportInstallation = nullptr;  // none: nothing reported
    ReportListenerCall reportListener = nullptr;          // none: nothing reported
};

// LvLaunchAndConnect and LvSendCmdA of the LvBridge the program is linked with,
// and the report of the installation records.
BridgeCalls LinkedBridge();

}  // namespace lv::launcher
