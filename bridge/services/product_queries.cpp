// SPDX-License-Identifier: MIT
// Exports that ask the viewer which product it is and which version it runs.
// The version is asked once per connection; every connect empties the cache.
#include "bridge/services/product_queries.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "bridge/core/bridge_state.h"
#include "bridge/core/leading_number.h"
#include "bridge/core/result_code.h"
#include "bridge/core/text_conversion.h"
#include "lvbridge.h"
#include "platform/memory.h"

namespace lv::bridge {

static_assert(kMaxVersionLength + 1 == kVersionCacheSize);

std::int32_t FillVersionCache(std::string& version) {
    std::uint64_t generation = 0;
    if (ReadVersionCache(version, generation)) return Ok;
    std::int32_t r = RunCommand("LvProductVersion", "");
    if (r != Ok) return r;
    // An empty answer leaves the cache empty: the next query asks again. The
    // text stays a C string: it is cut at a NUL byte, as the cache keeps it.
    std::string response = LastResponse();
    version.assign(response.c_str(),
                   std::min<std::size_t>(std::strlen(response.c_str()), kMaxVersionLength));
    if (!version.empty()) StoreVersionCache(version, generation);
    return Ok;
}

}  // namespace lv::bridge

using namespace lv::bridge;

extern "C" {

LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductId(int32_t* id) {
    if (!Channel().IsConnected()) return NotConnected;
    // Only the missing connection is an error: any other failure gives kind 0.
    *id = 0;
    if (RunCommand("LvGetTypeViewer", "") != Ok) return Ok;
    *id = LeadingNumber(LastResponse());
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionA(char** version) {
    std::string text;
    std::int32_t r = FillVersionCache(text);
    if (r != Ok) {
        *version = nullptr;
        return r;
    }
    char* block = lv::platform::CopyToBlock(text.data(), text.size());
    if (block == nullptr) return NotEnoughMemory;
    *version = block;
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionW(LvWChar** version) {
    std::string text;
    std::int32_t r = FillVersionCache(text);
    if (r != Ok) {
        *version = nullptr;
        return r;
    }
    LvWChar* block = NarrowToWide(text.c_str());
    if (block == nullptr) return NotEnoughMemory;
    *version = block;
    return Ok;
}

}  // extern "C"
