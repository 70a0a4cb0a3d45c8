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

void ResponseSlot::PostReturn(ReceiveBuffer& justRead) {
    {
        platform::LockGuard g(lock_);
        // The reader keeps reading into the block the slot held before.
        std::swap(latest_, justRead);
        ++returnsPosted_;
    }
    responseSemaphore_.Release();
}

void ResponseSlot::PostLinkEnded() {
    // Released under the lock, so that a command that sees endPosted_ also finds the wake-up.
    platform::LockGuard g(lock_);
    if (waiting_) {
        waiting_ = false;
        endPosted_ = true;
        responseSemaphore_.Release();
    }
}

void ResponseSlot::Clear() { responseLength_ = 0; }

void ResponseSlot::Reset() {
    platform::LockGuard g(lock_);
    while (responseSemaphore_.TryWait()) {
    }
    // The frame in latest_ stays unread: taking it needs a RET frame posted after this.
    returnsTaken_ = returnsPosted_;
    returnsAtStart_ = returnsPosted_;
    waiting_ = false;
    endPosted_ = false;
    responseLength_ = 0;
}

bool ResponseSlot::CommandWaiting() {
    platform::LockGuard g(lock_);
    return waiting_;
}

void ResponseSlot::BeginCommand() {
    {
        platform::LockGuard g(lock_);
        waiting_ = true;
        endPosted_ = false;
        returnsAtStart_ = returnsPosted_;
    }
    if (waitSignal_ != nullptr) waitSignal_->Release();
}

void ResponseSlot::CancelCommand() {
    platform::LockGuard g(lock_);
    if (endPosted_) responseSemaphore_.TryWait();  // the wake-up given for this command
    waiting_ = false;
    endPosted_ = false;
}

std::int32_t ResponseSlot::WaitForReturn() {
    // Looks for the RET frame a few times before sleeping: the answer mostly
    // comes within microseconds on loopback.
    bool waited = TakeSoonOrWait(responseSemaphore_);
    platform::LockGuard g(lock_);
    bool ended = endPosted_;
    waiting_ = false;
    endPosted_ = false;
    if (!waited) return InvalidResponse;
    if (ended) {
        // The reader gave this command one extra wake-up for the end of the
        // link; take it back if the wait was served by a RET frame, so that no
        // later command finds it.
        responseSemaphore_.TryWait();
        if (returnsPosted_ == returnsAtStart_) return CommunicationBroken;
    }
    // The frame becomes the response as it stands; its block goes back to the
    // reader with the next RET frame. Until one comes, every wake-up is served
    // by that same frame.
    if (returnsPosted_ != returnsTaken_) {
        std::swap(latest_, held_);
        returnsTaken_ = returnsPosted_;
    }
    std::uint32_t length = 0;
    std::int32_t code = InvalidResponse;
    const char* text = ParseRetHeader(held_.data, held_.used, length, code);
    if (text != nullptr) {
        responseOffset_ = static_cast<std::uint32_t>(text - held_.data);
        responseLength_ = length;
    }
    return code;
}

}  // namespace lv::bridge
