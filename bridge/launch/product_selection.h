/* SPDX-License-Identifier: MIT */
// Choosing the installation to launch from a product id.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/launch/installed_product.h"
#include "bridge/launch/installed_products.h"

namespace lv::bridge {

constexpr std::int32_t kCompactProductId = 1001;
constexpr std::int32_t kStudioProductId = 1002;

// "Compact" for 1001, "Studio" for 1002; nullptr for any other id.
const char* EditionForProduct(std::int32_t productId);

// The records' names are equal by EqualsNoCase; no other field is compared.
bool SameAppName(const InstalledProduct& a, const InstalledProduct& b);

// Loads the installations from the registry and copies the first one, in order, of the
// product's edition into `chosen`. Returns 0, -16 for an unknown product id (the registry is
// not read) or -14 when no installation of the edition is recorded.
std::int32_t SelectInstallation(std::int32_t productId, InstalledProduct& chosen);

// The executable the record names: its path, without one pair of double quotes around
// the whole of it (some installers write "Path" quoted, as for a command line).
std::string ExecutablePath(const InstalledProduct& record);

// Whether the record's executable (ExecutablePath) is named independently of the current
// directory and holds no double quote. A record with a relative path is never started:
// the path would be found in the caller's current directory, which for a launcher is
// whatever the browser's is; a quote inside the path would end it on a command line.
bool HasAbsolutePath(const InstalledProduct& record);

}  // namespace lv::bridge
