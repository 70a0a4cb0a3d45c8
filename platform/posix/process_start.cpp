// SPDX-License-Identifier: MIT
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/process.h"

extern char** environ;

namespace lv::platform {
namespace {

// One thread per started process waits for its end, so that it is reaped however long the
// caller lives and without touching SIGCHLD, which belongs to the host program. The threads
// are joined once they have ended, and cancelled (waitpid is a cancellation point) when the
// library is unloaded or the process exits, so that none runs on in unloaded code.
class Reapers {
public:
    ~Reapers() {
        std::lock_guard<std::mutex> guard(lock_);
        for (pthread_t thread : threads_) {
            pthread_cancel(thread);
            pthread_join(thread, nullptr);
        }
    }

    void Watch(pid_t child) {
        std::lock_guard<std::mutex> guard(lock_);
        std::erase_if(threads_, [](pthread_t t) { return pthread_tryjoin_np(t, nullptr) == 0; });
        pthread_t thread;
        void* argument = reinterpret_cast<void*>(static_cast<std::intptr_t>(child));
        if (pthread_create(&thread, nullptr, Reap, argument) == 0) threads_.push_back(thread);
    }

private:
    static void* Reap(void* argument) {
        auto child = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(argument));
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
    }

    std::mutex lock_;
    std::vector<pthread_t> threads_;
};

Reapers& TheReapers() {
    static Reapers reapers;
    return reapers;
}

}  // namespace

bool StartExecutable(const char* path, bool /*quoted: no command line here*/) {
    char* arguments[] = {const_cast<char*>(path), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, path, nullptr, nullptr, arguments, environ) != 0) return false;
    TheReapers().Watch(child);
    return true;
}

}  // namespace lv::platform

namespace lv::platform {

bool IsAbsolutePath(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace lv::platform
