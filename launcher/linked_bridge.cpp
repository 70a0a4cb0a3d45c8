#include "launcher/bridge_calls.h"

namespace lv::launcher {

BridgeCalls LinkedBridge() { return {&LvLaunchAndConnect, &LvSendCmdA}; }

}  // namespace lv::launcher
