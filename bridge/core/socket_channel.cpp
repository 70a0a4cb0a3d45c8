// SPDX-License-Identifier: MIT
#include "bridge/core/socket_channel.h"

#include <algorithm>
#include <cstring>

#include "bridge/core/frame_length.h"
#include "bridge/core/result_code.h"
#include "platform/memory.h"

namespace lv::bridge {
namespace {

constexpr int kListenBacklog = 1;
constexpr std::uint32_t kStageCapacity = 64 * 1024;
// Bodies at least this large are received straight into their buffer.
constexpr std::uint32_t kDirectReceive = kStageCapacity / 2;

int ClampToInt(std::uint32_t n) { return static_cast<int>(std::min<std::uint32_t>(n, 1u << 30)); }

}  // namespace

SocketChannel::SocketChannel() : netStarted_(net::Startup()) {}

SocketChannel::~SocketChannel() {
    CloseConnection();
    ReleaseClosedSocket();
    net::SocketHandle l = listeningSocket_.exchange(net::kInvalidSocket);
    net::Close(l);
    if (netStarted_) net::Cleanup();
    for (auto& b : buffers_) {
        platform::FreeBlock(b.data);
        b = ReceiveBuffer{};
    }
    platform::FreeBlock(stage_);
}

bool SocketChannel::IsDottedAddress(const char* text, std::uint8_t out[4]) {
    if (text == nullptr || std::strlen(text) > 15) return false;
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    int group = 0;
    unsigned value = 0;
    bool lastWasDot = false;
    bool digitsInGroup = false;
    const char* p = text;
    while (*p != 0 && group < 4) {
        char c = *p++;
        if (c >= '0' && c <= '9') {
            lastWasDot = false;
            digitsInGroup = true;
            value = value * 10 + static_cast<unsigned>(c - '0');
            bytes[group] = static_cast<std::uint8_t>(value & 0xFF);
        } else if (c == '.' && !lastWasDot) {
            value = 0;
            lastWasDot = true;
            digitsInGroup = false;
            ++group;
        } else {
            return false;
        }
        if (value > 255) return false;
    }
    // Fewer than four groups (such as 10.1 or an empty text) would leave address
    // bytes without a value: such texts are looked up as names instead.
    if (group < 3 || (group == 3 && !digitsInGroup)) return false;
    std::memcpy(out, bytes, 4);
    return true;
}

bool SocketChannel::IsLinkBroken() const {
    switch (net::LastError()) {
        case net::NetError::None:
            return false;
        case net::NetError::NetDown:
        case net::NetError::NetReset:
        case net::NetError::ConnReset:
        case net::NetError::Shutdown:
        case net::NetError::TimedOut:
            return true;
        default:
            return listeningSocket() == net::kInvalidSocket;
    }
}

std::int32_t SocketChannel::EnsureBuffers() {
    CloseConnection();
    ReleaseClosedSocket();
    for (auto& b : buffers_) {
        if (b.data != nullptr) continue;
        b.data = static_cast<char*>(platform::AllocBlock(kMinBufferCapacity));
        if (b.data == nullptr) return NotEnoughMemory;
        b.capacity = kMinBufferCapacity;
        b.used = 0;
    }
    if (stage_ == nullptr) {
        stage_ = static_cast<char*>(platform::AllocBlock(kStageCapacity));
        if (stage_ == nullptr) return NotEnoughMemory;
    }
    return Ok;
}

std::int32_t SocketChannel::GrowBuffer(std::uint32_t newCapacity, int index) {
    if (index != kReturnBuffer && index != kCommandBuffer) return NotEnoughMemory;
    ReceiveBuffer& b = buffers_[index];
    if (newCapacity <= b.capacity) return Ok;
    if (newCapacity < kMinBufferCapacity) return BufferTooSmall;
    if (newCapacity > kMaxBufferCapacity) return BufferTooBig;
    auto* block = static_cast<char*>(platform::AllocBlock(newCapacity));
    if (block == nullptr) return NotEnoughMemory;
    platform::FreeBlock(b.data);
    b.data = block;
    b.capacity = newCapacity;
    b.used = 0;
    return Ok;
}

std::int32_t SocketChannel::Open(const char* host, std::uint16_t port, OpenMode mode,
                                 PeerCheck keep) {
    if (EnsureBuffers() != Ok) return NotEnoughMemory;
    if (mode == OpenMode::Listen) {
        net::SocketHandle l = Listen(port);
        listeningSocket_.store(l);
        connectedSocket_.store(net::kInvalidSocket);
        return l == net::kInvalidSocket ? HostNotFound : Ok;
    }
    // A dotted address is used as it stands: its host entry would carry the same
    // address, and a missing reverse (PTR) record must not stop a connect.
    std::uint8_t address[4];
    if (!IsDottedAddress(host, address) && !net::LookupByName(host, address, &connectCancel_)) {
        return HostNotFound;
    }
    net::SocketHandle s = net::CreateTcpSocket();
    if (s == net::kInvalidSocket) return HostNotFound;
    if (!net::Connect(s, address, port, &connectCancel_) ||
        (keep != nullptr && !keep(s, address))) {
        net::Close(s);
        return HostNotFound;
    }
    net::SetNoDelay(s);
    InstallConnection(s);
    return Ok;
}

void SocketChannel::CancelConnect() {
    ++connectCancels_;
    connectCancel_.Set();
}

net::SocketHandle SocketChannel::Listen(std::uint16_t port) {
    CloseAll();
    net::SocketHandle s = net::CreateTcpSocket();
    if (s == net::kInvalidSocket) return net::kInvalidSocket;
    net::SetNonBlocking(s, true);
    if (!net::BindLoopback(s, port) || !net::Listen(s, kListenBacklog)) {
        net::Close(s);
        return net::kInvalidSocket;
    }
    return s;
}

bool SocketChannel::AcceptPeer() {
    net::SocketHandle l = listeningSocket();
    if (l == net::kInvalidSocket || IsConnected()) return false;
    ReleaseClosedSocket();
    net::SocketHandle s = net::Accept(l);
    if (s == net::kInvalidSocket) return false;
    net::SetNonBlocking(s, false);
    net::SetNoDelay(s);
    InstallConnection(s);
    return true;
}

void SocketChannel::InstallConnection(net::SocketHandle s) {
    // A thread of an earlier link that still holds the turn (a command that
    // waited for its answer) finishes before the stage starts over; it never
    // reads the new link's bytes.
    platform::LockGuard turn(receiveTurn_);
    stageBegin_ = stageEnd_ = 0;
    // A sender sees the socket and its link's number together.
    platform::LockGuard g(sendLock_);
    link_.store(link_.load() + 1);
    connectedSocket_.store(s);
}

void SocketChannel::CloseConnection() {
    net::SocketHandle previous;
    {
        // Taken off and kept for release in one step: a reader that ends in
        // between (the peer closed at the same moment) would otherwise release
        // nothing and leave this socket open until the next link.
        platform::LockGuard g(closeLock_);
        net::SocketHandle s = connectedSocket_.exchange(net::kInvalidSocket);
        if (s == net::kInvalidSocket) return;
        // The reader may be blocked in a receive on this socket, and a sender in a
        // send: shutting it down wakes both, while its handle stays reserved, so
        // that no other socket can take its number under their feet.
        net::Shutdown(s);
        previous = closedSocket_.exchange(s);
    }
    net::Close(previous);
    for (platform::Semaphore* signal : closeSignals_) {
        if (signal != nullptr) signal->Release();
    }
}

void SocketChannel::AddCloseSignal(platform::Semaphore* signal) {
    for (platform::Semaphore*& slot : closeSignals_) {
        if (slot == nullptr || slot == signal) {
            slot = signal;
            return;
        }
    }
}

void SocketChannel::ClearCloseSignals() {
    for (platform::Semaphore*& slot : closeSignals_) slot = nullptr;
}

void SocketChannel::ReleaseClosedSocket() {
    net::SocketHandle s;
    {
        // A receiver or a sender that picked up the handle before it was closed is
        // done once it leaves the turn or the lock.
        platform::LockGuard turn(receiveTurn_);
        platform::LockGuard g(sendLock_);
        platform::LockGuard c(closeLock_);
        s = closedSocket_.exchange(net::kInvalidSocket);
    }
    net::Close(s);
}

void SocketChannel::CloseAll() {
    if (listeningSocket() == net::kInvalidSocket) return;
    CloseConnection();
    net::Close(listeningSocket_.exchange(net::kInvalidSocket));
}

std::int32_t SocketChannel::BrokenOr(std::int32_t intactResult) {
    if (IsLinkBroken()) {
        CloseConnection();
        return CommunicationBroken;
    }
    return intactResult;
}

bool SocketChannel::WholeFrameStaged() const {
    std::uint32_t staged = stageEnd_ - stageBegin_;
    if (staged < 4) return false;
    std::uint64_t length =
        FrameLengthAt(reinterpret_cast<const unsigned char*>(stage_ + stageBegin_));
    return length + 4 <= staged;
}

bool SocketChannel::ReadReady() {
    if (stageEnd_ > stageBegin_ || !IsConnected()) return true;
    stageBegin_ = stageEnd_ = 0;
    int n = net::ReceiveNow(connectedSocket(), stage_, static_cast<int>(kStageCapacity));
    if (n > 0) {
        stageEnd_ = static_cast<std::uint32_t>(n);
        return true;
    }
    // The next receive sees the close or the error again, and ends the link.
    return n == 0 || net::LastError() != net::NetError::WouldBlock;
}

// Takes whatever the socket has (waiting for at least one byte) into the stage.
// False when the link ended or the receive failed; the last error tells which.
bool SocketChannel::FillStage() {
    if (stageBegin_ == stageEnd_) stageBegin_ = stageEnd_ = 0;
    if (stageEnd_ == kStageCapacity) {
        std::memmove(stage_, stage_ + stageBegin_, stageEnd_ - stageBegin_);
        stageEnd_ -= stageBegin_;
        stageBegin_ = 0;
    }
    int n = net::Receive(connectedSocket(), stage_ + stageEnd_,
                         static_cast<int>(kStageCapacity - stageEnd_), false);
    if (n == 0) {
        net::SetLastError(net::NetError::Shutdown);
        return false;
    }
    if (n < 0) return false;
    stageEnd_ += static_cast<std::uint32_t>(n);
    return true;
}

std::int32_t SocketChannel::Poll() {
    if (!IsConnected()) return -1;
    if (stageEnd_ > stageBegin_) return 1;
    if (FillStage()) return 1;
    if (net::LastError() == net::NetError::Shutdown || IsLinkBroken()) {
        CloseConnection();
        return -1;
    }
    return 0;
}

std::int32_t SocketChannel::Peek(void* destination, std::uint32_t& count) {
    if (!IsConnected()) return CommunicationBroken;
    // Wait until all the asked-for bytes are there: a tag that arrives in pieces
    // is still seen whole.
    while (stageEnd_ - stageBegin_ < count) {
        if (!IsConnected()) return CommunicationBroken;
        if (!FillStage()) {
            if (net::LastError() == net::NetError::Shutdown) {
                CloseConnection();
                return CommunicationBroken;
            }
            if (BrokenOr(Ok) != Ok) return CommunicationBroken;
            count = 0;
            return Ok;
        }
    }
    std::memcpy(destination, stage_ + stageBegin_, count);
    return Ok;
}

std::int32_t SocketChannel::ReadExact(void* destination, std::uint32_t count) {
    auto* out = static_cast<char*>(destination);
    std::uint32_t have = 0;
    while (have < count) {
        std::uint32_t staged = stageEnd_ - stageBegin_;
        if (staged > 0) {
            std::uint32_t n = std::min(staged, count - have);
            std::memcpy(out + have, stage_ + stageBegin_, n);
            stageBegin_ += n;
            have += n;
            continue;
        }
        if (!IsConnected()) return CommunicationBroken;
        std::uint32_t missing = count - have;
        if (missing >= kDirectReceive) {
            int n = net::Receive(connectedSocket(), out + have, ClampToInt(missing), false);
            if (n > 0) {
                have += static_cast<std::uint32_t>(n);
                continue;
            }
            if (n == 0) net::SetLastError(net::NetError::Shutdown);
        } else if (FillStage()) {
            continue;
        }
        if (net::LastError() == net::NetError::Shutdown) {
            CloseConnection();
            return CommunicationBroken;
        }
        if (BrokenOr(Ok) != Ok) return CommunicationBroken;
        // An error that does not break the link (server use): receive again.
    }
    return Ok;
}

std::int32_t SocketChannel::ReadLength(std::uint32_t& length) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    std::int32_t r = ReadExact(bytes, 4);
    if (r != Ok) return r;
    length = FrameLengthAt(bytes);
    return Ok;
}

std::int32_t SocketChannel::ReadBody(char*& data, std::uint32_t count, int index) {
    if (index != kReturnBuffer && index != kCommandBuffer) return NotEnoughMemory;
    ReceiveBuffer& b = buffers_[index];
    b.used = 0;
    if (b.data != nullptr) b.data[0] = 0;
    if (count < 1) return Ok;
    std::uint64_t needed = static_cast<std::uint64_t>(count) + 1;
    if (needed > b.capacity) {
        // A buffer handed over to the response slot may come back smaller than
        // the minimum (or empty): it then grows to at least the minimum.
        if (needed < kMinBufferCapacity) needed = kMinBufferCapacity;
        std::int32_t r = needed > kMaxBufferCapacity
                             ? static_cast<std::int32_t>(BufferTooBig)
                             : GrowBuffer(static_cast<std::uint32_t>(needed), index);
        if (r != Ok) return r;
    }
    data = b.data;
    std::int32_t r = ReadExact(b.data, count);
    if (r != Ok) return r;
    b.data[count] = 0;
    b.used = count;
    return Ok;
}

std::int32_t SocketChannel::Send(const void* first, std::uint32_t firstLength, const void* second,
                                 std::uint32_t secondLength, std::uint64_t* sentOnLink) {
    auto sendAll = [](net::SocketHandle s, const void* bytes, std::uint32_t length) {
        const char* p = static_cast<const char*>(bytes);
        do {
            int n = net::Send(s, p, ClampToInt(length));
            if (n < 0) return false;
            p += n;
            length -= static_cast<std::uint32_t>(n);
        } while (length > 0);
        return true;
    };
    bool failed = false;
    {
        platform::LockGuard g(sendLock_);
        // One handle for the whole frame: a close meanwhile makes the sends
        // fail on it (it stays reserved while the lock is held).
        net::SocketHandle s = connectedSocket();
        // No peer: nothing goes out. Server use does not count that as a broken
        // link (0); a client channel without its connection reports it broken. A
        // command's frame is looked after by its caller (its wait ends at once,
        // as no link took the frame).
        if (s == net::kInvalidSocket) {
            return listeningSocket() != net::kInvalidSocket ? Ok : CommunicationBroken;
        }
        if (sentOnLink != nullptr) *sentOnLink = link_.load();
        failed = !sendAll(s, first, firstLength) ||
                 (second != nullptr && !sendAll(s, second, secondLength));
    }
    if (!failed) return Ok;
    // A frame that did not go out whole is a failure, also when the error
    // itself does not end the link.
    return BrokenOr(CommunicationBroken);
}

char* SocketChannel::BufferData(int index) const {
    if (index != kReturnBuffer && index != kCommandBuffer) return nullptr;
    return buffers_[index].data;
}

}  // namespace lv::bridge
