#include "platform/sync.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace lv::platform {

static_assert(sizeof(std::mutex) <= 64, "Lock storage too small");

Lock::Lock() { new (storage_) std::mutex(); }
Lock::~Lock() { reinterpret_cast<std::mutex*>(storage_)->~mutex(); }
void Lock::Enter() { reinterpret_cast<std::mutex*>(storage_)->lock(); }
void Lock::Leave() { reinterpret_cast<std::mutex*>(storage_)->unlock(); }

namespace {
struct SemaphoreState {
    std::mutex mutex;
    std::condition_variable cv;
    std::int32_t count;
    std::int32_t maximum;
};
}  // namespace

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum)
    : impl_(new SemaphoreState{{}, {}, initial, maximum}) {}

Semaphore::~Semaphore() { delete static_cast<SemaphoreState*>(impl_); }

bool Semaphore::Release() {
    auto* s = static_cast<SemaphoreState*>(impl_);
    {
        std::lock_guard<std::mutex> g(s->mutex);
        if (s->count >= s->maximum) return false;
        ++s->count;
    }
    s->cv.notify_one();
    return true;
}

bool Semaphore::Wait() {
    auto* s = static_cast<SemaphoreState*>(impl_);
    std::unique_lock<std::mutex> g(s->mutex);
    s->cv.wait(g, [s] { return s->count > 0; });
    --s->count;
    return true;
}

bool Semaphore::TryWait() {
    auto* s = static_cast<SemaphoreState*>(impl_);
    std::lock_guard<std::mutex> g(s->mutex);
    if (s->count <= 0) return false;
    --s->count;
    return true;
}

}  // namespace lv::platform
