// SPDX-License-Identifier: MIT
#include "bridge/launch/product_selection.h"

#include "bridge/core/result_code.h"
#include "platform/process.h"

namespace lv::bridge {

const char* EditionForProduct(std::int32_t productId) {
    switch (productId) {
        case kCompactProductId:
            return "Compact";
        case kStudioProductId:
            return "Studio";
        default:
            return nullptr;
    }
}

bool SameAppName(const InstalledProduct& a, const InstalledProduct& b) {
    return EqualsNoCase(a.appName, b.appName);
}

std::int32_t SelectInstallation(std::int32_t productId, InstalledProduct& chosen) {
    InstalledProduct wanted;
    const char* edition = EditionForProduct(productId);
    if (edition == nullptr) return UnknownProduct;
    wanted.appName = edition;
    InstalledProducts products;
    products.Load();
    if (!products.FindFirst(wanted, SameAppName)) return ViewerNotInstalled;
    chosen = wanted;
    return Ok;
}

std::string ExecutablePath(const InstalledProduct& record) {
    const std::string& path = record.path;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
        return path.substr(1, path.size() - 2);
    }
    return path;
}

bool HasAbsolutePath(const InstalledProduct& record) {
    const std::string path = ExecutablePath(record);
    return platform::IsAbsolutePath(path.c_str()) && path.find('"') == std::string::npos;
}

}  // namespace lv::bridge
