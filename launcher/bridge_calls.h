// The two LvBridge calls the launcher makes, as a pair of function pointers, so
// that the flow can also be driven against a bridge wired up by a test.
#pragma once

#include "lvbridge.h"

namespace lv::launcher {

using LaunchAndConnectCall = LvResult(LVAPI*)(int32_t productId, const char* host, uint32_t port,
                                              LvCommandCallback onCommand,
                                              LvBrokenCallback onBroken);
using SendCmdCall = LvResult(LVAPI*)(const char* name, const char* args);

struct BridgeCalls {
    LaunchAndConnectCall launchAndConnect;
    SendCmdCall sendCmd;
};

// LvLaunchAndConnect and LvSendCmdA of the LvBridge the program is linked with.
BridgeCalls LinkedBridge();

}  // namespace lv::launcher
