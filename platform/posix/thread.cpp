#include "platform/thread.h"

#include <atomic>
#include <ctime>
#include <pthread.h>

namespace lv::platform {
namespace {

struct StartBlock {
    ThreadEntry entry;
    void* argument;
};

void* Trampoline(void* p) {
    StartBlock s = *static_cast<StartBlock*>(p);
    delete static_cast<StartBlock*>(p);
    s.entry(s.argument);
    return nullptr;
}

std::atomic<bool> processExiting{false};

}  // namespace

NativeThread::~NativeThread() { Join(); }

bool NativeThread::Start(ThreadEntry entry, void* argument) {
    if (handle_ != nullptr) {
        pthread_detach(*static_cast<pthread_t*>(handle_));
        delete static_cast<pthread_t*>(handle_);
        handle_ = nullptr;
    }
    auto* id = new pthread_t;
    auto* start = new StartBlock{entry, argument};
    if (pthread_create(id, nullptr, &Trampoline, start) != 0) {
        delete start;
        delete id;
        return false;
    }
    handle_ = id;
    return true;
}

void NativeThread::Join() {
    if (handle_ == nullptr) return;
    auto* id = static_cast<pthread_t*>(handle_);
    handle_ = nullptr;
    if (processExiting.load()) {
        pthread_detach(*id);
    } else {
        pthread_join(*id, nullptr);
    }
    delete id;
}

bool NativeThread::IsCurrent() const {
    return handle_ != nullptr && pthread_equal(*static_cast<pthread_t*>(handle_), pthread_self());
}

void SleepMs(unsigned milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void SetProcessExiting(bool exiting) { processExiting.store(exiting); }
bool ProcessExiting() { return processExiting.load(); }

// dlclose runs our destructors without anything that a joined thread needs to exit.
void SetUnloadingLibrary(bool) {}
bool UnloadingLibrary() { return false; }

}  // namespace lv::platform
