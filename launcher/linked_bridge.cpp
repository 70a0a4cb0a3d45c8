// SPDX-License-Identifier: MIT
#include "launcher/bridge_calls.h"
#include "launcher/installation_report.h"

namespace lv::launcher {

BridgeCalls LinkedBridge() {
    return {&LvLaunchAndConnect, &LvSendCmdA, &ReportInstallation, &ReportListener};
}

}  // namespace lv::launcher
