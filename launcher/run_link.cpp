#include "launcher/run_link.h"

#include "launcher/callbacks.h"
#include "launcher/move_to.h"

namespace lv::launcher {

void SendOpenScenario(const BridgeCalls& bridge, std::string_view path) {
    if (const auto argument = OpenScenarioArgument(path)) {
        bridge.sendCmd("OPEN_SCENARIO", argument->c_str());
    }
}

void SendMoveTo(const BridgeCalls& bridge, const CameraRequest& request) {
    const std::string argument = MoveToArgument(CompleteHeading(request));
    bridge.sendCmd("MOVE_TO", argument.c_str());
}

void RunLink(int argc, const char* const* argv, const BridgeCalls& bridge,
             LeadByteTest isLeadByte) {
    if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') {
        return;
    }
    const LinkParts parts = SplitLink(argv[1], isLeadByte);
    const std::string path = TurnScheme(parts.path, isLeadByte);

    const LvResult connected = bridge.launchAndConnect(kProductId, kViewerHost, kViewerPort,
                                                       &OnViewerCommand, &OnConnectionLost);
    if (connected == LV_OK) {
        SendOpenScenario(bridge, path);
    }
    if (!parts.query.empty()) {
        SendMoveTo(bridge, ParseQuery(parts.query));
    }
}

}  // namespace lv::launcher
