// SPDX-License-Identifier: MIT
#include "platform/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstring>
#include <string>

namespace lv::platform::net {
namespace {

thread_local NetError lastError = NetError::None;

SRWLOCK usersLock = SRWLOCK_INIT;
int users = 0;  // successful Startup calls not yet matched by Cleanup

NetError MapWsa(int e) {
    switch (e) {
        case 0:
            return NetError::None;
        case WSAENETDOWN:
            return NetError::NetDown;
        case WSAENETRESET:
        case WSAECONNABORTED:
            return NetError::NetReset;
        case WSAECONNRESET:
            return NetError::ConnReset;
        case WSAESHUTDOWN:
            return NetError::Shutdown;
        case WSAETIMEDOUT:
            return NetError::TimedOut;
        case WSAEWOULDBLOCK:
            return NetError::WouldBlock;
        default:
            return NetError::Other;
    }
}

void Fail() { lastError = MapWsa(WSAGetLastError()); }

SOCKET Sock(SocketHandle s) { return static_cast<SOCKET>(s); }

}  // namespace

// Winsock is started once for all its users in the process and cleaned up
// after the last one has gone.
bool Startup() {
    AcquireSRWLockExclusive(&usersLock);
    bool started = users > 0;
    if (!started) {
        WSADATA data;
        started = WSAStartup(0x0101, &data) == 0;
    }
    if (started) ++users;
    ReleaseSRWLockExclusive(&usersLock);
    return started;
}

void Cleanup() {
    AcquireSRWLockExclusive(&usersLock);
    if (users > 0 && --users == 0) WSACleanup();
    ReleaseSRWLockExclusive(&usersLock);
}

namespace {

bool FirstIPv4(const char* name, std::uint8_t out[4]) {
    hostent* h = gethostbyname(name);
    if (h == nullptr || h->h_addrtype != AF_INET || h->h_addr_list == nullptr ||
        h->h_addr_list[0] == nullptr)
        return false;
    std::memcpy(out, h->h_addr_list[0], 4);
    return true;
}

// A look-up on a thread of its own: whoever is last of the two (the thread, the
// one who waits for it) frees it.
struct Lookup {
    std::string name;
    std::uint8_t address[4] = {0, 0, 0, 0};
    bool found = false;
    // Set after found and address; what the waiter reads them through (the
    // pipe or event alone is no ordering that every tool sees).
    std::atomic<bool> finished{false};
    HANDLE done = nullptr;  // set when the thread is through
    std::atomic<int> owners{2};

    void Leave() {
        if (owners.fetch_sub(1) != 1) return;
        CloseHandle(done);
        delete this;
    }
};

DWORD WINAPI RunLookup(void* p) {
    auto* lookup = static_cast<Lookup*>(p);
    lookup->found = FirstIPv4(lookup->name.c_str(), lookup->address);
    lookup->finished.store(true, std::memory_order_release);
    SetEvent(lookup->done);
    lookup->Leave();
    return 0;
}

// A thread is left running this module's code: it must never be unloaded.
void KeepModuleLoaded() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&RunLookup), &module);
}

}  // namespace

bool LookupByName(const char* name, std::uint8_t out[4], const ConnectCancel* cancel) {
    if (name == nullptr) return false;
    if (cancel == nullptr) return FirstIPv4(name, out);
    if (cancel->IsSet() || cancel->WaitHandle() == -1) return false;
    auto* lookup = new Lookup;
    lookup->name = name;
    lookup->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (lookup->done == nullptr) {
        delete lookup;
        return FirstIPv4(name, out);
    }
    HANDLE thread = CreateThread(nullptr, 0, &RunLookup, lookup, 0, nullptr);
    if (thread == nullptr) {
        lookup->owners = 1;
        lookup->Leave();
        return FirstIPv4(name, out);
    }
    CloseHandle(thread);
    HANDLE waits[2] = {lookup->done, reinterpret_cast<HANDLE>(cancel->WaitHandle())};
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    bool found = false;
    if (which == WAIT_OBJECT_0 && lookup->finished.load(std::memory_order_acquire)) {
        found = lookup->found;
        if (found) std::memcpy(out, lookup->address, 4);
    } else {
        KeepModuleLoaded();
    }
    lookup->Leave();
    return found;
}

SocketHandle CreateTcpSocket() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        Fail();
        return kInvalidSocket;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(s);
}

ConnectCancel::ConnectCancel() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event != nullptr) wait_ = reinterpret_cast<std::intptr_t>(event);
}

ConnectCancel::~ConnectCancel() {
    if (wait_ != -1) CloseHandle(reinterpret_cast<HANDLE>(wait_));
}

void ConnectCancel::Set() {
    set_.store(true);
    if (wait_ != -1) SetEvent(reinterpret_cast<HANDLE>(wait_));
}

void ConnectCancel::Reset() {
    set_.store(false);
    if (wait_ != -1) ResetEvent(reinterpret_cast<HANDLE>(wait_));
}

bool Connect(SocketHandle s, const std::uint8_t address[4], std::uint16_t port,
             const ConnectCancel* cancel) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr, address, 4);
    if (cancel == nullptr) {
        if (connect(Sock(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            Fail();
            return false;
        }
        return true;
    }
    if (cancel->IsSet() || cancel->WaitHandle() == -1) {
        lastError = NetError::Other;
        return false;
    }
    // The socket signals its connect on an event (which makes it non-blocking),
    // waited for beside the cancel event.
    WSAEVENT connected = WSACreateEvent();
    if (connected == WSA_INVALID_EVENT) {
        Fail();
        return false;
    }
    bool ok = false;
    int error = 0;
    if (WSAEventSelect(Sock(s), connected, FD_CONNECT) != 0) {
        error = WSAGetLastError();
    } else if (connect(Sock(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        ok = true;
    } else if ((error = WSAGetLastError()) == WSAEWOULDBLOCK) {
        HANDLE waits[2] = {connected, reinterpret_cast<HANDLE>(cancel->WaitHandle())};
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        WSANETWORKEVENTS events{};
        if (which == WAIT_OBJECT_0 && !cancel->IsSet() &&
            WSAEnumNetworkEvents(Sock(s), connected, &events) == 0 &&
            (events.lNetworkEvents & FD_CONNECT) != 0) {
            error = events.iErrorCode[FD_CONNECT_BIT];
            ok = error == 0;
        } else {
            error = WSAECONNABORTED;
        }
    }
    // Back to a plain blocking socket.
    WSAEventSelect(Sock(s), nullptr, 0);
    u_long blocking = 0;
    ioctlsocket(Sock(s), FIONBIO, &blocking);
    WSACloseEvent(connected);
    if (!ok) lastError = MapWsa(error);
    return ok;
}

bool BindLoopback(SocketHandle s, std::uint16_t port) {
    // Exclusive use of the port: nobody else may bind it while we listen.
    BOOL one = TRUE;
    setsockopt(Sock(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&one), sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Sock(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        Fail();
        return false;
    }
    return true;
}

std::uint16_t LocalPort(SocketHandle s) {
    sockaddr_in sa{};
    int size = sizeof sa;
    if (getsockname(Sock(s), reinterpret_cast<sockaddr*>(&sa), &size) != 0) {
        Fail();
        return 0;
    }
    return ntohs(sa.sin_port);
}

bool Listen(SocketHandle s, int backlog) {
    if (listen(Sock(s), backlog) != 0) {
        Fail();
        return false;
    }
    return true;
}

SocketHandle Accept(SocketHandle listening) {
    SOCKET s = accept(Sock(listening), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        Fail();
        return kInvalidSocket;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(s);
}

bool SetNonBlocking(SocketHandle s, bool on) {
    u_long mode = on ? 1 : 0;
    return ioctlsocket(Sock(s), FIONBIO, &mode) == 0;
}

bool SetNoDelay(SocketHandle s) {
    BOOL one = TRUE;
    return setsockopt(Sock(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&one),
                      sizeof one) == 0;
}

void Shutdown(SocketHandle s) {
    if (s == kInvalidSocket) return;
    shutdown(Sock(s), SD_BOTH);
    // shutdown alone does not end a receive that another thread is blocked in
    // (Wine leaves it waiting); cancelling the socket's pending calls does,
    // and the handle stays valid.
    CancelIoEx(reinterpret_cast<HANDLE>(Sock(s)), nullptr);
}

void Close(SocketHandle s) {
    if (s == kInvalidSocket) return;
    shutdown(Sock(s), SD_BOTH);
    closesocket(Sock(s));
}

int Send(SocketHandle s, const void* data, int length) {
    int n = send(Sock(s), static_cast<const char*>(data), length, 0);
    if (n == SOCKET_ERROR) {
        Fail();
        return -1;
    }
    return n;
}

NetError ReceiveError(int systemCode) {
    switch (systemCode) {
        case WSAEWOULDBLOCK:
            return NetError::WouldBlock;
        case WSAEINTR:
            return NetError::Other;
        default: {
            // Any other failure (10053 and the like) would fail again on every
            // receive: the link cannot go on.
            NetError e = MapWsa(systemCode);
            return e == NetError::Other || e == NetError::None ? NetError::NetReset : e;
        }
    }
}

int Receive(SocketHandle s, void* data, int length, bool peek) {
    int n = recv(Sock(s), static_cast<char*>(data), length, peek ? MSG_PEEK : 0);
    if (n == SOCKET_ERROR) {
        lastError = ReceiveError(WSAGetLastError());
        return -1;
    }
    return n;
}

NetError LastError() { return lastError; }
void SetLastError(NetError e) { lastError = e; }

}  // namespace lv::platform::net
