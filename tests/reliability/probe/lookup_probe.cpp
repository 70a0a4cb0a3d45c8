// SPDX-License-Identifier: MIT
// A connect whose name look-up never gets an answer, ended by LvDisconnect from
// another thread. Runs in network, mount and user namespaces of its own: the
// look-up asks a name server on its own loopback address that never answers
// (no packet leaves the namespace). Exit 0: a connect to a dotted address that
// no name is recorded for asked no name server and connected; and then, with a
// look-up of a name under way, the disconnect and the connect both ended at
// once (the connect with -5).
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "lvbridge.h"

namespace {

bool WriteFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

int Fail(const char* what) {
    std::fprintf(stderr, "lookup probe: %s: %s\n", what, std::strerror(errno));
    return 2;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lookup-probe <scratch folder>\n");
        return 2;
    }
    // A hang ends the probe (and shows as a failure); no step needs a fraction of it.
    alarm(120);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) return Fail("unshare");
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return Fail("id maps");
    }
    // The name server of this namespace is its own loopback address; each query
    // waits 30 s, five times.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("mount private");
    const std::string resolv = std::string(argv[1]) + "/resolv.conf";
    if (!WriteFile(resolv.c_str(), "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n"))
        return Fail("resolv.conf");
    if (mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return Fail("bind resolv.conf");
    int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(control, SIOCGIFFLAGS, &request) != 0) return Fail("lo flags");
    request.ifr_flags |= IFF_UP;
    if (ioctl(control, SIOCSIFFLAGS, &request) != 0) return Fail("lo up");
    close(control);
    // The name server that never answers.
    int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fail("bind 53");

    // A dotted address is used as it stands: no reverse look-up (which would
    // wait for the silent name server here, and fail the connect after it).
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_port = htons(4444);
    other.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2, in no hosts file
    if (bind(listener, reinterpret_cast<sockaddr*>(&other), sizeof other) != 0 ||
        listen(listener, 1) != 0) {
        return Fail("listen on 127.0.0.2");
    }
    LvResult dotted = LvConnectA("127.0.0.2", 4444, 0, nullptr, nullptr);
    char unasked[512];
    bool asked = recv(server, unasked, sizeof unasked, MSG_DONTWAIT) > 0;
    LvDisconnect();
    close(listener);
    if (dotted != LV_OK || asked) {
        std::fprintf(stderr, "lookup probe: 127.0.0.2 gave %d, %s\n", static_cast<int>(dotted),
                     asked ? "after a query to the name server" : "without a query");
        return 3;
    }

    auto connect = std::async(std::launch::async, [] {
        return LvConnectA("viewer.lookup.invalid", 3333, 0, nullptr, nullptr);
    });
    // The look-up's first query has arrived: the connect waits for its answer.
    char query[512];
    // From here on a thread of the probe may wait for the look-up: the probe ends
    // with _exit, which does not wait for it.
    if (recv(server, query, sizeof query, 0) <= 0) _exit(Fail("no query"));
    const auto start = std::chrono::steady_clock::now();
    auto disconnect = std::async(std::launch::async, [] { return LvDisconnect(); });
    if (disconnect.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "lookup probe: LvDisconnect waits for the look-up\n");
        _exit(1);
    }
    const long long disconnectMs = MsSince(start);
    if (connect.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "lookup probe: the connect waits for the look-up\n");
        _exit(1);
    }
    LvResult r = connect.get();
    // Both calls have returned: their threads are joined here, as _exit would leave
    // them unjoined (ThreadSanitizer reports that as a thread leak and fails the probe).
    disconnect = {};
    connect = {};
    std::printf(
        "[ measured ] LvDisconnect returned after %lld ms, the connect after %lld ms "
        "(result %d)\n",
        disconnectMs, MsSince(start), static_cast<int>(r));
    std::fflush(stdout);
    // The look-up thread goes on waiting for its answer.
    _exit(r == LV_HOST_NOT_FOUND ? 0 : 1);
}
