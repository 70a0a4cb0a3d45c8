// From the link on the command line to the viewer commands.
#pragma once

#include <string_view>

#include "launcher/bridge_calls.h"
#include "launcher/camera_request.h"
#include "launcher/link.h"

namespace lv::launcher {

// What the launcher asks LvLaunchAndConnect for.
constexpr int32_t kProductId = 1001;
constexpr const char* kViewerHost = "127.0.0.1";
constexpr uint32_t kViewerPort = 3333;

// Sends OPEN_SCENARIO with the quoted path; a path that cannot be quoted is not sent.
void SendOpenScenario(const BridgeCalls& bridge, std::string_view path);

// Completes the heading and sends MOVE_TO with the request's ten fields.
void SendMoveTo(const BridgeCalls& bridge, const CameraRequest& request);

// The whole flow for argv[1]: with no or an empty argument nothing happens;
// otherwise launch and connect once, open the scenario when connected, and move
// the camera when the link has a query (connected or not: without a connection
// the bridge refuses it). Results of the sends are not looked at.
void RunLink(int argc, const char* const* argv, const BridgeCalls& bridge,
             LeadByteTest isLeadByte = nullptr);

}  // namespace lv::launcher
