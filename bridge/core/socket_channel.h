/* SPDX-License-Identifier: MIT */
// The one TCP endpoint of the library: client connection, or listening socket
// plus one accepted peer. Only the reader thread receives; any thread sends.
#pragma once

#include <atomic>
#include <cstdint>

#include "bridge/core/receive_buffer.h"
#include "platform/net.h"
#include "platform/sync.h"

namespace lv::bridge {

namespace net = platform::net;

enum class OpenMode { Connect, Listen };

// Whether a client connection just made to `address` may be kept; asked before
// anything is sent or read on it. A connection it refuses is closed, and the open
// fails as when nobody accepts (-5).
using PeerCheck = bool (*)(net::SocketHandle connected, const std::uint8_t address[4]);

constexpr int kReturnBuffer = 0;
constexpr int kCommandBuffer = 1;

class SocketChannel {
public:
    SocketChannel();
    ~SocketChannel();
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    std::int32_t Open(const char* host, std::uint16_t port, OpenMode mode,
                      PeerCheck keep = nullptr);
    net::SocketHandle Listen(std::uint16_t port);
    bool AcceptPeer();
    // Ends the connection at once; the socket itself is released by
    // ReleaseClosedSocket, once no thread can be inside a call on it.
    void CloseConnection();
    void CloseAll();
    // Releases a socket that CloseConnection ended. Called by the reader as it
    // ends, and before a new connection is opened or accepted.
    void ReleaseClosedSocket();
    // Ends a connect in progress on another thread at once (its Open gives -5),
    // and every one begun until AllowConnect: LvDisconnect and the unload.
    void CancelConnect();
    void AllowConnect() { connectCancel_.Reset(); }
    // How many times CancelConnect was called: a run of attempts ends when it changes.
    std::uint64_t ConnectCancels() const { return connectCancels_.load(); }
    // Released by every close of the connection (a reader waiting for room in
    // the dispatcher's queue wakes up to it).
    void SetCloseSignal(platform::Semaphore* signal) { closeSignal_ = signal; }
    static bool IsDottedAddress(const char* text, std::uint8_t out[4]);
    bool IsLinkBroken() const;
    std::int32_t EnsureBuffers();
    std::int32_t GrowBuffer(std::uint32_t newCapacity, int index);

    // Receive side (reader thread only).
    std::int32_t Poll();
    std::int32_t Peek(void* destination, std::uint32_t& count);
    std::int32_t ReadLength(std::uint32_t& length);
    std::int32_t ReadBody(char*& data, std::uint32_t count, int index);

    // Sends the ranges back to back under the send lock; every byte of each range.
    // 0; -6 when a send failed (also part-way, with an error that leaves the
    // link open: the peer's stream is then out of step); with no connection
    // open, 0 on a listening channel (server mode without a peer; nothing is
    // sent) and -6 otherwise. sentOnLink, when given, receives the number of
    // the link the bytes went out on (left alone when nothing went out).
    std::int32_t Send(const void* first, std::uint32_t firstLength, const void* second = nullptr,
                      std::uint32_t secondLength = 0, std::uint64_t* sentOnLink = nullptr);

    char* BufferData(int index) const;
    // The return buffer, for the reader to hand a RET text over by swapping blocks.
    ReceiveBuffer& ReturnBufferForHandOff() { return buffers_[kReturnBuffer]; }
    const ReceiveBuffer& Buffer(int index) const { return buffers_[index]; }

    net::SocketHandle connectedSocket() const { return connectedSocket_.load(); }
    net::SocketHandle listeningSocket() const { return listeningSocket_.load(); }
    bool IsConnected() const { return connectedSocket() != net::kInvalidSocket; }
    // Each connection opened or accepted gets the next number, from 1; 0 before
    // the first. What a peer sent belongs to the link it came on.
    std::uint64_t Link() const { return link_.load(); }

private:
    void InstallConnection(net::SocketHandle s);
    bool FillStage();
    std::int32_t ReadExact(void* destination, std::uint32_t count);
    std::int32_t BrokenOr(std::int32_t intactResult);

    std::atomic<net::SocketHandle> connectedSocket_{net::kInvalidSocket};
    std::atomic<net::SocketHandle> listeningSocket_{net::kInvalidSocket};
    std::atomic<net::SocketHandle> closedSocket_{net::kInvalidSocket};
    std::atomic<std::uint64_t> link_{0};  // written with connectedSocket_, under sendLock_
    ReceiveBuffer buffers_[2];
    platform::Lock sendLock_;
    platform::Lock closeLock_;  // taken after sendLock_ when both are held
    platform::Semaphore* closeSignal_ = nullptr;
    bool netStarted_ = false;
    net::ConnectCancel connectCancel_;
    std::atomic<std::uint64_t> connectCancels_{0};

    // Bytes taken off the socket ahead of the frame reader, so that one receive
    // call usually brings a whole frame (or several).
    char* stage_ = nullptr;
    std::uint32_t stageBegin_ = 0;
    std::uint32_t stageEnd_ = 0;
};

}  // namespace lv::bridge
