// SPDX-License-Identifier: MIT
#include "launcher/installation_report.h"

#include <string>

#include "bridge/core/result_code.h"
#include "bridge/launch/installed_product.h"
#include "bridge/launch/installed_products.h"
#include "bridge/launch/product_selection.h"
#include "bridge/launch/viewer_detection.h"
#include "platform/peer_owner.h"

namespace lv::launcher {
namespace {

std::string VersionText(const bridge::InstalledProduct& record) {
    std::string text;
    for (std::uint8_t part : record.version) {
        if (!text.empty()) text += '.';
        text += std::to_string(part);
    }
    return text;
}

}  // namespace

void ReportInstallation(std::int32_t productId, StepLog& log) {
    log.Line("records: " + Printable(bridge::DescribeRecordsSource()));
    const char* edition = bridge::EditionForProduct(productId);
    bridge::InstalledProduct chosen;
    const std::int32_t selected = bridge::SelectInstallation(productId, chosen);
    if (selected != bridge::Ok) {
        log.Line(std::string("installation of ") + (edition != nullptr ? edition : "?") +
                 ": none usable, " + CodeAndText(selected));
        return;
    }
    log.Line("installation: record " + std::to_string(chosen.index) + ", " +
             Printable(chosen.appName) + " " + VersionText(chosen) + ", path " +
             Printable(chosen.path));
    if (!bridge::HasAbsolutePath(chosen)) {
        log.Line("the record's path is not absolute: it is not started, " +
                 CodeAndText(bridge::CannotCreateProcess));
        return;
    }
    log.Line(bridge::IsViewerRunning(bridge::ExecutablePath(chosen).c_str())
                 ? "viewer: running"
                 : "viewer: not running; the launch starts it (unless another launch just did)");
}

}  // namespace lv::launcher

namespace lv::launcher {

void ReportListener(const char* host, std::uint32_t port, StepLog& log) {
    if (platform::net::ListenerOfAnotherUser(static_cast<std::uint16_t>(port))) {
        log.Line(std::string("the program listening on ") + host + ":" + std::to_string(port) +
                 " belongs to another user: nothing was sent to it");
    }
}

}  // namespace lv::launcher
