// SPDX-License-Identifier: MIT
#include "launcher/run_link.h"

#include <string>

#include "launcher/callbacks.h"
#include "launcher/move_to.h"
#include "launcher/viewer_watch.h"

namespace lv::launcher {
namespace {

// One command to the viewer; the watch knows that an answer is awaited meanwhile.
LvResult Send(const BridgeCalls& bridge, const char* name, const std::string& args) {
    ViewerWatch* watch = CurrentViewerWatch();
    if (watch != nullptr) watch->Waiting();
    const LvResult result = bridge.sendCmd(name, args.c_str());
    if (watch != nullptr) watch->Answered();
    return result;
}

std::string SendLine(const char* name, const std::string& args, LvResult result) {
    return std::string("send ") + name + "(" + Printable(args) + "): " + CodeAndText(result);
}

}  // namespace

std::optional<LvResult> SendOpenScenario(const BridgeCalls& bridge, std::string_view path) {
    if (const auto argument = OpenScenarioArgument(path)) {
        return Send(bridge, "OPEN_SCENARIO", *argument);
    }
    return std::nullopt;
}

LvResult SendMoveTo(const BridgeCalls& bridge, const CameraRequest& request) {
    const std::string argument = MoveToArgument(CompleteHeading(request));
    return Send(bridge, "MOVE_TO", argument);
}

ExitStatus RunLink(int argc, const char* const* argv, const BridgeCalls& bridge,
                   LeadByteTest isLeadByte, StepLog* log) {
    if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') {
        Note(log, "no link given: nothing to send");
        return kDelivered;
    }
    Note(log, "link: " + Printable(argv[1]));
    const LinkParts parts = SplitLink(argv[1], isLeadByte);
    const std::string path = TurnScheme(parts.path, isLeadByte);
    const bool quotable = IsQuotable(path);
    if (!quotable) {
        Note(log,
             "path " + Printable(path) + " holds a quote or a line feed: no OPEN_SCENARIO for it");
    }

    if (log != nullptr && bridge.reportInstallation != nullptr) {
        bridge.reportInstallation(kProductId, *log);
    }
    const LvResult connected = bridge.launchAndConnect(kProductId, kViewerHost, kViewerPort,
                                                       &OnViewerCommand, &OnConnectionLost);
    Note(log, "launch and connect to " + std::string(kViewerHost) + ":" +
                  std::to_string(kViewerPort) + ": " + CodeAndText(connected));
    if (connected != LV_OK && log != nullptr && bridge.reportListener != nullptr) {
        bridge.reportListener(kViewerHost, kViewerPort, *log);
    }

    bool allDelivered = true;
    if (connected == LV_OK && quotable) {
        const LvResult sent = *SendOpenScenario(bridge, path);
        Note(log, SendLine("OPEN_SCENARIO", *OpenScenarioArgument(path), sent));
        allDelivered = sent == LV_OK;
    }
    if (!parts.query.empty()) {
        const CameraRequest request = ParseQuery(parts.query);
        const LvResult sent = SendMoveTo(bridge, request);
        Note(log, SendLine("MOVE_TO", MoveToArgument(CompleteHeading(request)), sent));
        allDelivered = allDelivered && sent == LV_OK;
    }

    ExitStatus status = kDelivered;
    if (connected != LV_OK) {
        status = StatusOfFailedLaunch(connected);
    } else if (!quotable) {
        status = kBadLink;
    } else if (!allDelivered) {
        status = kNotDelivered;
    }
    Note(log, "exit status " + std::to_string(status) + " (" + StatusName(status) + ")");
    return status;
}

}  // namespace lv::launcher
