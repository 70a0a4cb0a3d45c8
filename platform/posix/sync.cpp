// SPDX-License-Identifier: MIT
#include "platform/sync.h"

#include <chrono>

namespace lv::platform {

Lock::Lock() = default;
Lock::~Lock() = default;
void Lock::Enter() { native_.mutex.lock(); }
bool Lock::TryEnter() { return native_.mutex.try_lock(); }
void Lock::Leave() { native_.mutex.unlock(); }

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum) {
    native_.count = initial;
    native_.maximum = maximum;
}

Semaphore::~Semaphore() = default;

bool Semaphore::Release() {
    {
        std::lock_guard<std::mutex> g(native_.mutex);
        if (native_.count >= native_.maximum) return false;
        ++native_.count;
    }
    native_.available.notify_one();
    return true;
}

bool Semaphore::Wait() {
    std::unique_lock<std::mutex> g(native_.mutex);
    native_.available.wait(g, [this] { return native_.count > 0; });
    --native_.count;
    return true;
}

bool Semaphore::WaitFor(unsigned milliseconds) {
    std::unique_lock<std::mutex> g(native_.mutex);
    if (!native_.available.wait_for(g, std::chrono::milliseconds(milliseconds),
                                    [this] { return native_.count > 0; })) {
        return false;
    }
    --native_.count;
    return true;
}

bool Semaphore::TryWait() {
    std::lock_guard<std::mutex> g(native_.mutex);
    if (native_.count <= 0) return false;
    --native_.count;
    return true;
}

}  // namespace lv::platform
