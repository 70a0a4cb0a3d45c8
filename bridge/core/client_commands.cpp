// SPDX-License-Identifier: MIT
// Exports of the client side: connect, commands, responses, disconnect.

#include <cstddef>
#include <string_view>

#include "bridge/core/bridge_state.h"
#include "bridge/core/frame_trace.h"
#include "bridge/core/result_code.h"
#include "bridge/core/text_conversion.h"
#include "lvbridge.h"
#include "platform/memory.h"

using namespace lv::bridge;

namespace lv::bridge {

std::int32_t ConnectClient(const char* host, std::uint32_t port, std::uint32_t reserved,
                           LvCommandCallback onCommand, LvBrokenCallback onBroken, PeerCheck keep) {
    // Inside a callback the link's lock is not taken (a disconnect holding it
    // waits for this very thread): the checks are made without it, and the step
    // that joins and starts the threads, which would wait for this thread, is refused.
    if (OnDispatcherThread()) {
        if (Channel().IsConnected()) return SocketAlreadyConnected;
        EmptyVersionCache();
        if (reserved != 0) return InvalidParameter;
        return UnsupportedMode;
    }
    lv::platform::LockGuard serialized(LinkLock());
    if (Channel().IsConnected()) return SocketAlreadyConnected;
    EmptyVersionCache();
    if (reserved != 0) return InvalidParameter;
    LinkBridgeObjects();
    // Threads of a link that ended by itself are still held: they end on their own.
    JoinConnectionThreads();
    std::int32_t r =
        Channel().Open(host, static_cast<std::uint16_t>(port & 0xFFFF), OpenMode::Connect, keep);
    if (r != Ok) return r;
    Dispatcher().SetServerMode(false);
    Dispatcher().SetCommandCallback(onCommand);
    Dispatcher().SetBrokenCallback(onBroken);
    StartConnectionThreads();
    return Ok;
}

}  // namespace lv::bridge

extern "C" {

LVBRIDGE_EXPORT LvResult LVAPI LvConnectA(const char* host, uint32_t port, uint32_t reserved,
                                          LvCommandCallback onCommand, LvBrokenCallback onBroken) {
    return ConnectClient(host, port, reserved, onCommand, onBroken, nullptr);
}

LVBRIDGE_EXPORT LvResult LVAPI LvConnectW(const LvWChar* host, uint32_t port, uint32_t reserved,
                                          LvCommandCallback onCommand, LvBrokenCallback onBroken) {
    char* narrow = WideToNarrow(host);
    if (narrow == nullptr) return NotEnoughMemory;
    LvResult r = LvConnectA(narrow, port, reserved, onCommand, onBroken);
    lv::platform::FreeBlock(narrow);
    return r;
}

LVBRIDGE_EXPORT LvResult LVAPI LvDisconnect(void) {
    // From inside a callback the dispatcher cannot wait for itself: the socket is
    // closed, and the threads are joined by the next connect, a disconnect from
    // another thread, or the unload.
    if (OnDispatcherThread()) {
        Channel().CloseConnection();
        return Ok;
    }
    // A connect in progress holds the link's lock through its TCP connect: it is
    // ended first, so that the disconnect never waits for a peer that does not answer.
    Channel().CancelConnect();
    // Also when the link has ended already: its callbacks may still run, and once
    // this returns none does (the library may be unloaded then).
    lv::platform::LockGuard serialized(LinkLock());
    Channel().AllowConnect();
    CloseAndJoin();
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvSendCmdA(const char* name, const char* args) {
    if (name == nullptr || args == nullptr) {
        Responses().Clear();
        return NotEnoughMemory;
    }
    return RunCommand(name, args);
}

LVBRIDGE_EXPORT LvResult LVAPI LvSendCmdW(const LvWChar* name, const LvWChar* args) {
    char* narrowName = WideToNarrow(name);
    if (narrowName == nullptr) return NotEnoughMemory;
    char* narrowArgs = WideToNarrow(args);
    if (narrowArgs == nullptr) {
        lv::platform::FreeBlock(narrowName);
        return NotEnoughMemory;
    }
    LvResult r = LvSendCmdA(narrowName, narrowArgs);
    lv::platform::FreeBlock(narrowName);
    lv::platform::FreeBlock(narrowArgs);
    return r;
}

LVBRIDGE_EXPORT LvResult LVAPI LvWaitFor(void) { return RunSystemCommand("FLUSH"); }

LVBRIDGE_EXPORT LvResult LVAPI LvCancelAll(void) { return RunSystemCommand("CANCELALL"); }

// The copies are made under the response slot's lock: a command that ends
// meanwhile (a callback's, another thread's) cannot change the text under them.
LVBRIDGE_EXPORT LvResult LVAPI LvGetLastResponseA(uint32_t* length, char** text) {
    return WithLastResponse([&](std::string_view response) -> LvResult {
        *length = static_cast<std::uint32_t>(response.size());
        if (response.empty()) {
            *text = nullptr;
            return Ok;
        }
        char* block = lv::platform::CopyToBlock(response.data(), response.size());
        if (block == nullptr) return NotEnoughMemory;
        *text = block;
        return Ok;
    });
}

LVBRIDGE_EXPORT LvResult LVAPI LvGetLastResponseW(uint32_t* length, LvWChar** text) {
    return WithLastResponse([&](std::string_view response) -> LvResult {
        std::size_t n = response.size();
        *length = static_cast<std::uint32_t>(n);
        if (n == 0) {
            *text = nullptr;
            return Ok;
        }
        auto* block = static_cast<LvWChar*>(lv::platform::AllocBlock((n + 1) * sizeof(LvWChar)));
        if (block == nullptr) return NotEnoughMemory;
        for (std::size_t i = 0; i < n; ++i) block[i] = WidenByte(response[i]);
        block[n] = 0;
        *text = block;
        return Ok;
    });
}

LVBRIDGE_EXPORT uint8_t LVAPI LvIsConnectionBroken(void) { return Dispatcher().TakeBroken(); }

LVBRIDGE_EXPORT LvResult LVAPI LvSendRaw(const void* bytes, uint32_t length) {
    if (bytes == nullptr && length > 0) return InvalidParameter;
    TraceRawBytes(lv::trace::Direction::Out, bytes, length);
    return Channel().Send(bytes, length);
}

}  // extern "C"
