// Exports that ask the viewer which product it is and which version it runs.
// The version is asked once per connection; every connect empties the cache.
#include "bridge/services/product_queries.h"

#include <algorithm>
#include <cstring>

#include "bridge/core/bridge_state.h"
#include "bridge/core/result_code.h"
#include "bridge/core/text_conversion.h"
#include "bridge/services/leading_number.h"
#include "lvbridge.h"
#include "platform/memory.h"

namespace lv::bridge {

static_assert(kMaxVersionLength + 1 == kVersionCacheSize);

std::int32_t FillVersionCache() {
    char* cache = ProductVersionCache();
    if (cache[0] != 0) return Ok;
    std::int32_t r = LvSendCmdA("LvProductVersion", "");
    if (r != Ok) return r;
    std::uint32_t length = 0;
    char* response = nullptr;
    if (LvGetLastResponseA(&length, &response) == Ok && response != nullptr) {
        // An empty answer leaves the cache empty: the next query asks again.
        std::uint32_t n = std::min(length, kMaxVersionLength);
        std::memcpy(cache, response, n);
        cache[n] = 0;
        LvFreeA(response);
    }
    return Ok;
}

}  // namespace lv::bridge

using namespace lv::bridge;

extern "C" {

LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductId(int32_t* id) {
    if (!Channel().IsConnected()) return NotConnected;
    // Only the missing connection is an error: any other failure gives kind 0.
    *id = 0;
    if (LvSendCmdA("LvGetTypeViewer", "") != Ok) return Ok;
    std::uint32_t length = 0;
    char* response = nullptr;
    if (LvGetLastResponseA(&length, &response) != Ok || response == nullptr) return Ok;
    *id = LeadingNumber(response);
    LvFreeA(response);
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionA(char** version) {
    std::int32_t r = FillVersionCache();
    if (r != Ok) {
        *version = nullptr;
        return r;
    }
    const char* cache = ProductVersionCache();
    std::size_t length = std::strlen(cache);
    auto* block = static_cast<char*>(lv::platform::AllocBlock(length + 1));
    if (block == nullptr) return NotEnoughMemory;
    std::memcpy(block, cache, length + 1);
    *version = block;
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionW(LvWChar** version) {
    std::int32_t r = FillVersionCache();
    if (r != Ok) {
        *version = nullptr;
        return r;
    }
    LvWChar* block = NarrowToWide(ProductVersionCache());
    if (block == nullptr) return NotEnoughMemory;
    *version = block;
    return Ok;
}

}  // extern "C"
