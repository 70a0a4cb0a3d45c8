// SPDX-License-Identifier: MIT
#include "bridge/core/response_slot.h"

#include <utility>

#include "bridge/core/frames.h"
#include "bridge/core/quick_wait.h"
#include "bridge/core/result_code.h"
#include "platform/memory.h"

namespace lv::bridge {

ResponseSlot::ResponseSlot() : responseSemaphore_(0, kResponseSemaphoreMax) {}

ResponseSlot::~ResponseSlot() {
    platform::FreeBlock(latest_.data);
    platform::FreeBlock(held_.data);
}

void ResponseSlot::WakeWaiters() {
    // One wake-up each: a command that wakes looks at the counts, and one that
    // finds nothing for itself waits again. Released under the lock, so that a
    // command that sees the change also finds its wake-up. At the semaphore's
    // maximum the release fails, but then a wake-up is pending anyway.
    for (std::uint32_t i = 0; i < waiting_; ++i) responseSemaphore_.Release();
}

void ResponseSlot::PostReturn(ReceiveBuffer& justRead) {
    {
        platform::LockGuard g(lock_);
        // The reader keeps reading into the block the slot held before.
        std::swap(latest_, justRead);
        ++returnsPosted_;
        ++unclaimed_;
    }
    responseSemaphore_.Release();
}

void ResponseSlot::PostLinkEnded() {
    platform::LockGuard g(lock_);
    linkOpen_ = false;
    WakeWaiters();
}

void ResponseSlot::Clear() {
    platform::LockGuard g(lock_);
    responseLength_ = 0;
}

void ResponseSlot::Reset(std::uint64_t link) {
    platform::LockGuard g(lock_);
    // Wake-ups of an earlier link are dropped; each command still waiting gets
    // one of its own back, looks again and finds its link over (or, when its
    // frame went out on the new link already, waits on).
    while (responseSemaphore_.TryWait()) {
    }
    link_ = link;
    linkOpen_ = true;
    unclaimed_ = 0;
    // The frame in latest_ stays unread: taking it needs a RET frame posted after
    // this. The response of the last command (held_) stays readable.
    returnsTaken_ = returnsPosted_;
    WakeWaiters();
}

bool ResponseSlot::CommandWaiting() {
    platform::LockGuard g(lock_);
    return waiting_ > 0;
}

void ResponseSlot::BeginCommand() {
    {
        platform::LockGuard g(lock_);
        ++waiting_;
    }
    if (platform::Semaphore* signal = waitSignal_.load()) signal->Release();
}

void ResponseSlot::CancelCommand() {
    platform::LockGuard g(lock_);
    --waiting_;
}

std::int32_t ResponseSlot::WaitForReturn(std::uint64_t link) {
    for (;;) {
        {
            platform::LockGuard g(lock_);
            // A link before the slot's own has ended, and a new one began.
            bool over = link < link_ || (link == link_ && !linkOpen_ && unclaimed_ == 0);
            if (over) {
                --waiting_;
                return CommunicationBroken;
            }
            // A link after the slot's own: the connect that opened it resets the
            // slot before its reader starts; until then no RET frame can come.
            if (link == link_ && unclaimed_ > 0) {
                --unclaimed_;
                --waiting_;
                // The frame becomes the response as it stands; its block goes
                // back to the reader with the next RET frame. Until one comes,
                // every wake-up is served by that same frame.
                if (returnsPosted_ != returnsTaken_) {
                    std::swap(latest_, held_);
                    returnsTaken_ = returnsPosted_;
                }
                std::uint32_t length = 0;
                std::int32_t code = InvalidResponse;
                const char* text = ParseRetHeader(held_.data, held_.used, length, code);
                responseLength_ = 0;
                if (text != nullptr) {
                    responseOffset_ = static_cast<std::uint32_t>(text - held_.data);
                    responseLength_ = length;
                }
                return code;
            }
        }
        // Looks for the RET frame a few times before sleeping: the answer mostly
        // comes within microseconds on loopback.
        if (!TakeSoonOrWait(responseSemaphore_)) {
            platform::LockGuard g(lock_);
            --waiting_;
            return InvalidResponse;
        }
    }
}

}  // namespace lv::bridge
