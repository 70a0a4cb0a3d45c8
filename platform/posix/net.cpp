// SPDX-License-Identifier: MIT
#include "platform/net.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lv::platform::net {
namespace {

thread_local NetError lastError = NetError::None;

NetError MapErrno(int e) {
    switch (e) {
        case 0:
            return NetError::None;
        case ENETDOWN:
        case ENETUNREACH:
            return NetError::NetDown;
        case ENETRESET:
        case ECONNABORTED:
            return NetError::NetReset;
        case ECONNRESET:
        case EPIPE:
            return NetError::ConnReset;
        case ESHUTDOWN:
            return NetError::Shutdown;
        case ETIMEDOUT:
            return NetError::TimedOut;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return NetError::WouldBlock;
        default:
            return NetError::Other;
    }
}

void Fail() { lastError = MapErrno(errno); }

int Fd(SocketHandle s) { return static_cast<int>(s); }

bool FirstIPv4(const char* host, std::uint8_t out[4]) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    std::memcpy(out, &in->sin_addr, 4);
    freeaddrinfo(list);
    return true;
}

}  // namespace

// Sockets need no start-up here.
bool Startup() { return true; }
void Cleanup() {}

namespace {

// A look-up on a thread of its own: whoever is last of the two (the thread, the
// one who waits for it) frees it.
struct Lookup {
    std::string name;
    std::uint8_t address[4] = {0, 0, 0, 0};
    bool found = false;
    // Set after found and address; what the waiter reads them through (the
    // pipe or event alone is no ordering that every tool sees).
    std::atomic<bool> finished{false};
    int done[2] = {-1, -1};  // a pipe: the thread writes a byte when it is through
    std::atomic<int> owners{2};

    void Leave() {
        if (owners.fetch_sub(1) != 1) return;
        close(done[0]);
        close(done[1]);
        delete this;
    }
};

void* RunLookup(void* p) {
    auto* lookup = static_cast<Lookup*>(p);
    lookup->found = FirstIPv4(lookup->name.c_str(), lookup->address);
    lookup->finished.store(true, std::memory_order_release);
    char byte = 1;
    if (write(lookup->done[1], &byte, 1) < 0) {
    }
    lookup->Leave();
    return nullptr;
}

// A thread is left running this module's code: it must never be unmapped.
void KeepModuleLoaded() {
    static std::atomic<bool> kept{false};
    if (kept.exchange(true)) return;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RunLookup), &info) != 0 && info.dli_fname != nullptr) {
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace

bool LookupByName(const char* name, std::uint8_t out[4], const ConnectCancel* cancel) {
    if (name == nullptr) return false;
    if (cancel == nullptr) return FirstIPv4(name, out);
    if (cancel->IsSet() || cancel->WaitHandle() < 0) return false;
    auto* lookup = new Lookup;
    lookup->name = name;
    if (pipe2(lookup->done, O_CLOEXEC) != 0) {
        delete lookup;
        return FirstIPv4(name, out);
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, &RunLookup, lookup) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        lookup->owners = 1;
        lookup->Leave();
        return FirstIPv4(name, out);
    }
    pollfd waits[2] = {{lookup->done[0], POLLIN, 0},
                       {static_cast<int>(cancel->WaitHandle()), POLLIN, 0}};
    int n;
    do {
        n = poll(waits, 2, -1);
    } while (n < 0 && errno == EINTR);
    bool found = false;
    if (n > 0 && waits[0].revents != 0 && lookup->finished.load(std::memory_order_acquire)) {
        found = lookup->found;
        if (found) std::memcpy(out, lookup->address, 4);
    } else {
        KeepModuleLoaded();
    }
    lookup->Leave();
    return found;
}

SocketHandle CreateTcpSocket() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        Fail();
        return kInvalidSocket;
    }
    return fd;
}

ConnectCancel::ConnectCancel() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wait_ = fds[0];
        signal_ = fds[1];
    }
}

ConnectCancel::~ConnectCancel() {
    if (wait_ >= 0) close(static_cast<int>(wait_));
    if (signal_ >= 0) close(static_cast<int>(signal_));
}

void ConnectCancel::Set() {
    set_.store(true);
    char byte = 1;
    // A full pipe has a byte waiting already.
    if (signal_ >= 0 && write(static_cast<int>(signal_), &byte, 1) < 0) {
    }
}

void ConnectCancel::Reset() {
    set_.store(false);
    char bytes[64];
    while (wait_ >= 0 && read(static_cast<int>(wait_), bytes, sizeof bytes) > 0) {
    }
}

bool Connect(SocketHandle s, const std::uint8_t address[4], std::uint16_t port,
             const ConnectCancel* cancel) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr, address, 4);
    if (cancel != nullptr) {
        if (cancel->IsSet() || cancel->WaitHandle() < 0) {
            lastError = NetError::Other;
            return false;
        }
        // Waited for beside the cancel pipe, not inside connect().
        SetNonBlocking(s, true);
    }
    int r;
    do {
        r = connect(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (r != 0 && errno == EINTR && cancel == nullptr);
    bool connected = r == 0;
    if (!connected && cancel != nullptr && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd waits[2] = {{Fd(s), POLLOUT, 0},
                           {static_cast<int>(cancel->WaitHandle()), POLLIN, 0}};
        int n;
        do {
            n = poll(waits, 2, -1);
        } while (n < 0 && errno == EINTR);
        if (n > 0 && waits[1].revents == 0 && !cancel->IsSet()) {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            connected = error == 0;
            errno = error;
        } else {
            errno = ECANCELED;
        }
    }
    if (!connected) Fail();
    if (cancel != nullptr) SetNonBlocking(s, false);
    return connected;
}

bool BindLoopback(SocketHandle s, std::uint16_t port) {
    int one = 1;
    setsockopt(Fd(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        Fail();
        return false;
    }
    return true;
}

std::uint16_t LocalPort(SocketHandle s) {
    sockaddr_in sa{};
    socklen_t size = sizeof sa;
    if (getsockname(Fd(s), reinterpret_cast<sockaddr*>(&sa), &size) != 0) {
        Fail();
        return 0;
    }
    return ntohs(sa.sin_port);
}

bool Listen(SocketHandle s, int backlog) {
    if (listen(Fd(s), backlog) != 0) {
        Fail();
        return false;
    }
    return true;
}

SocketHandle Accept(SocketHandle listening) {
    int fd;
    do {
        fd = accept4(Fd(listening), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail();
        return kInvalidSocket;
    }
    return fd;
}

bool SetNonBlocking(SocketHandle s, bool on) {
    int flags = fcntl(Fd(s), F_GETFL, 0);
    if (flags < 0) return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(Fd(s), F_SETFL, flags) == 0;
}

bool SetNoDelay(SocketHandle s) {
    int one = 1;
    return setsockopt(Fd(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

void Shutdown(SocketHandle s) {
    if (s != kInvalidSocket) shutdown(Fd(s), SHUT_RDWR);
}

void Close(SocketHandle s) {
    if (s == kInvalidSocket) return;
    // close() alone does not wake a thread blocked in recv() on Linux.
    shutdown(Fd(s), SHUT_RDWR);
    close(Fd(s));
}

int Send(SocketHandle s, const void* data, int length) {
    if (s == kInvalidSocket) {
        lastError = NetError::Other;  // as for a call on a handle that is not a socket
        return -1;
    }
    ssize_t n;
    do {
        n = send(Fd(s), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        Fail();
        return -1;
    }
    return static_cast<int>(n);
}

NetError ReceiveError(int systemCode) {
    switch (systemCode) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return NetError::WouldBlock;
        case EINTR:
            return NetError::Other;
        default: {
            // Any other failure would fail again on every receive: the link cannot go on.
            NetError e = MapErrno(systemCode);
            return e == NetError::Other || e == NetError::None ? NetError::NetReset : e;
        }
    }
}

int Receive(SocketHandle s, void* data, int length, bool peek) {
    if (s == kInvalidSocket) {
        lastError = NetError::Other;  // as for a call on a handle that is not a socket
        return -1;
    }
    ssize_t n;
    do {
        n = recv(Fd(s), data, static_cast<size_t>(length), peek ? MSG_PEEK : 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        lastError = ReceiveError(errno);
        return -1;
    }
    return static_cast<int>(n);
}

NetError LastError() { return lastError; }
void SetLastError(NetError e) { lastError = e; }

}  // namespace lv::platform::net
