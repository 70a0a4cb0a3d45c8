// SPDX-License-Identifier: MIT
// Exports of server mode: listen on the loopback address, accept one peer at a
// time, hand its commands to the caller as petitions (their raw frame text) and
// send the caller's return frames.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/core/bridge_state.h"
#include "bridge/core/frames.h"
#include "bridge/core/result_code.h"
#include "bridge/core/text_conversion.h"
#include "bridge/services/petition.h"
#include "lvbridge.h"
#include "platform/memory.h"

using namespace lv::bridge;

namespace {

// The listening socket is bound to the loopback address only, whatever this names.
constexpr char kListenHost[] = "localhost";
constexpr char kAckText[] = "OK_ACK";

// A field of LvReceivedCommand as text: up to its first NUL, never past its width.
std::string_view FieldText(const char* field, std::size_t width) {
    return std::string_view(field, strnlen(field, width));
}

// The frame text the command came in, rebuilt from the record (so bounded by its fields).
std::string PetitionOf(const LvReceivedCommand& record) {
    std::string_view name = FieldText(record.name, sizeof record.name);
    std::string_view args = FieldText(record.arguments, sizeof record.arguments);
    return name == "SYS" ? BuildSysText(args) : BuildExeText(name, args);
}

}  // namespace

extern "C" {

LVBRIDGE_EXPORT LvResult LVAPI LvConnectAsServer(uint32_t port, uint32_t flags) {
    // Inside a callback: it would wait for the threads of the connection it
    // ends, the callback's own among them (and the link's lock is not taken there).
    if (OnDispatcherThread()) {
        EmptyVersionCache();
        return flags != 0 ? InvalidParameter : UnsupportedMode;
    }
    lv::platform::LockGuard serialized(LinkLock());
    EmptyVersionCache();
    if (flags != 0) return InvalidParameter;
    LinkBridgeObjects();
    // An open connection ends as with LvDisconnect; threads of a link that ended
    // by itself are joined as well.
    CloseAndJoin();
    std::int32_t r =
        Channel().Open(kListenHost, static_cast<std::uint16_t>(port & 0xFFFF), OpenMode::Listen);
    if (r != Ok) return r;
    Dispatcher().SetServerMode(true);
    Dispatcher().SetCommandCallback(nullptr);
    Dispatcher().SetBrokenCallback(nullptr);
    // Kept commands of earlier links would become petitions answered to the next client.
    Dispatcher().DropReceived();
    return Ok;
}

LVBRIDGE_EXPORT LvResult LVAPI LvAccept(void) {
    if (OnDispatcherThread()) {
        if (Channel().listeningSocket() == lv::platform::net::kInvalidSocket) return HostNotFound;
        return UnsupportedMode;
    }
    lv::platform::LockGuard serialized(LinkLock());
    if (Channel().listeningSocket() == lv::platform::net::kInvalidSocket) return HostNotFound;
    // A connected peer is replaced: close it and wait for its threads.
    CloseAndJoin();
    if (!Channel().AcceptPeer()) return NotConnected;
    ServerPetition().Forget();
    StartConnectionThreads();
    return Ok;
}

LVBRIDGE_EXPORT uint8_t LVAPI LvRecvCmd(LvReceivedCommand* record) {
    std::uint64_t link = 0;
    if (Dispatcher().TakeReceived(record, &link) == 0) return 0;
    if (!Dispatcher().inServerMode()) return 1;
    // Tagged with its link: taken while another thread accepts the next peer, it
    // never becomes that peer's petition.
    ServerPetition().Store(PetitionOf(*record), link);
    return 1;
}

LVBRIDGE_EXPORT int32_t LVAPI LvAvailableBytes(void) {
    Petition& petition = ServerPetition();
    if (!Channel().IsConnected()) {
        petition.Forget();
        return -1;
    }
    const std::uint64_t link = Channel().Link();
    if (std::optional<std::uint32_t> n = petition.WaitingLength(link)) {
        return static_cast<int32_t>(*n);
    }
    // Outside server mode the command taken here is dropped.
    LvReceivedCommand record;
    if (LvRecvCmd(&record) == 1) {
        if (std::optional<std::uint32_t> n = petition.WaitingLength(link)) {
            return static_cast<int32_t>(*n);
        }
    }
    return 0;
}

LVBRIDGE_EXPORT LvResult LVAPI LvReadRawPetition(char** text, uint32_t* length) {
    // The buffer's own block: valid until the next petition is stored.
    return ServerPetition().Take(text, length, Channel().Link()) ? Ok : NoData;
}

LVBRIDGE_EXPORT LvResult LVAPI LvSendRetCmd(int32_t code, const void* data, uint32_t length) {
    return SendRetFrame(Channel(), code, static_cast<const char*>(data), length);
}

LVBRIDGE_EXPORT LvResult LVAPI LvSendRetStrA(int32_t code, const char* text) {
    // Like the "W" form, an absent text is refused.
    if (text == nullptr) return NotEnoughMemory;
    // Measured whole: a text of 4 GiB or more does not fit a frame and is refused
    // (its length cut to 32 bits would send a piece of it as the whole answer).
    std::size_t n = std::strlen(text);
    if (n > kMaxFrameLength) return InvalidParameter;
    return LvSendRetCmd(code, text, static_cast<uint32_t>(n));
}

LVBRIDGE_EXPORT LvResult LVAPI LvSendRetStrW(int32_t code, const LvWChar* text) {
    char* narrow = WideToNarrow(text);
    if (narrow == nullptr) return NotEnoughMemory;
    LvResult r = LvSendRetStrA(code, narrow);
    lv::platform::FreeBlock(narrow);
    return r;
}

LVBRIDGE_EXPORT LvResult LVAPI LvSendAck(void) { return LvSendRetStrA(0, kAckText); }

}  // extern "C"
