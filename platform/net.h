/* SPDX-License-Identifier: MIT */
// Thin TCP/IPv4 socket layer: one backend per OS (Winsock 1.1 on Windows, BSD sockets elsewhere).
#pragma once

#include <atomic>
#include <cstdint>

namespace lv::platform::net {

using SocketHandle = std::intptr_t;
constexpr SocketHandle kInvalidSocket = -1;

// Socket errors the bridge tells apart; everything else is Other.
enum class NetError { None, NetDown, NetReset, ConnReset, Shutdown, TimedOut, WouldBlock, Other };

// Every successful Startup is matched by one Cleanup. On Windows the first
// starts Winsock 1.1 and the last Cleanup ends it; elsewhere both do nothing.
bool Startup();
void Cleanup();

SocketHandle CreateTcpSocket();

// Lets one thread end another's Connect at once: set, it makes a Connect that
// waits fail, and every Connect begun while it stays set. A pipe on POSIX, an
// event on Windows.
class ConnectCancel {
public:
    ConnectCancel();
    ~ConnectCancel();
    ConnectCancel(const ConnectCancel&) = delete;
    ConnectCancel& operator=(const ConnectCancel&) = delete;
    void Set();
    void Reset();
    bool IsSet() const { return set_.load(); }
    std::intptr_t WaitHandle() const { return wait_; }

private:
    std::atomic<bool> set_{false};
    std::intptr_t wait_ = -1;    // POSIX: the pipe's read end; Windows: the event
    std::intptr_t signal_ = -1;  // POSIX: the pipe's write end
};

// Host look-up; the result is the first IPv4 address of the host entry. With
// `cancel`, the look-up runs on a thread of its own and the wait for it ends as
// soon as `cancel` is set (the result is then false); the look-up itself goes
// on to its end, and the module that holds this code then stays loaded.
bool LookupByName(const char* name, std::uint8_t out[4], const ConnectCancel* cancel = nullptr);

// Connects; with `cancel`, the wait for the peer ends as soon as it is set (the
// result is then false). The socket is blocking again afterwards.
bool Connect(SocketHandle s, const std::uint8_t address[4], std::uint16_t port,
             const ConnectCancel* cancel = nullptr);
bool BindLoopback(SocketHandle s, std::uint16_t port);
// The local port a bound socket has (the one the OS picked for port 0); 0 on failure.
std::uint16_t LocalPort(SocketHandle s);
bool Listen(SocketHandle s, int backlog);
SocketHandle Accept(SocketHandle listening);
bool SetNonBlocking(SocketHandle s, bool on);
bool SetNoDelay(SocketHandle s);
// Ends both directions: a thread blocked on the socket wakes up; the handle stays valid.
void Shutdown(SocketHandle s);
// Wakes any thread blocked on the socket, then releases it.
void Close(SocketHandle s);

// Bytes sent (possibly fewer than asked), or -1 on error. Never raises SIGPIPE.
int Send(SocketHandle s, const void* data, int length);
// Bytes received, 0 when the peer closed, -1 on error. A failed receive sets
// the last error through ReceiveError.
int Receive(SocketHandle s, void* data, int length, bool peek);
// What a receive that failed with the system's code (errno, WSAGetLastError)
// reports: WouldBlock, Other for an interrupted call (receive again), and for
// every other code one that ends the link (a code without its own value: NetReset).
NetError ReceiveError(int systemCode);

// The error of the last failed call on this thread, and a way to set it (tests).
NetError LastError();
void SetLastError(NetError e);

}  // namespace lv::platform::net
