/* SPDX-License-Identifier: MIT */
// The viewer's version text, asked once per connection and kept in the
// process-wide version cache.
#pragma once

#include <cstdint>
#include <string>

namespace lv::bridge {

// The longest version text the cache keeps; longer answers are cut.
constexpr std::uint32_t kMaxVersionLength = 511;

// Makes sure the cache holds the viewer's version if it can be had: asks the
// viewer with "LvProductVersion" when the cache is empty. 0 with the version in
// `version` (the cached text, or the answer, cut to 511 characters), or the
// result of the command (the cache then stays empty).
std::int32_t FillVersionCache(std::string& version);

}  // namespace lv::bridge
