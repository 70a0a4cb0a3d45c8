// The hand-off from the reader to the command that waits for its RET frame, and
// the response of the last command. responseSemaphore counts RET frames (and
// one wake-up for a waiting command when the link ends).
#pragma once

#include <cstdint>

#include "bridge/core/receive_buffer.h"
#include "platform/sync.h"

namespace lv::bridge {

constexpr std::int32_t kResponseSemaphoreMax = 5000;

class ResponseSlot {
public:
    ResponseSlot();
    ~ResponseSlot();

    // Reader side: takes the RET text just read (swapping buffers, no copy) and
    // releases responseSemaphore once.
    void PostReturn(ReceiveBuffer& justRead);
    // Reader side: the link has ended; a command that waits returns -6.
    void PostLinkEnded();

    // A new connection starts clean: RET frames, wake-ups and the response of an
    // earlier link are forgotten. Called while no reader runs.
    void Reset();
    // True while a command waits for its RET frame (the reader then lets more
    // commands of the peer queue up, so that the RET can be read behind them).
    bool CommandWaiting();
    // Released each time a command starts to wait (see CommandWaiting).
    void SetWaitSignal(platform::Semaphore* signal) { waitSignal_ = signal; }

    // Command side.
    void Clear();          // empties the response before a command is sent
    void BeginCommand();   // marks a command as waiting (before its frame goes out)
    void CancelCommand();  // the frame was never sent
    // Waits for the RET frame; parses it into the response. Returns its code,
    // -10 for an unreadable frame or a failed wait, -6 when the link ended first.
    std::int32_t WaitForReturn();

    const char* responseText() const {
        return responseLength_ == 0 ? nullptr : held_.data + responseOffset_;
    }
    std::uint32_t responseLength() const { return responseLength_; }

    platform::Semaphore& semaphore() { return responseSemaphore_; }

private:
    platform::Semaphore responseSemaphore_;
    platform::Lock lock_;
    platform::Semaphore* waitSignal_ = nullptr;
    ReceiveBuffer latest_;             // the last RET text (guarded by lock_)
    std::uint64_t returnsPosted_ = 0;  // RET frames posted (guarded by lock_)
    bool waiting_ = false;             // a command waits (guarded by lock_)
    bool endPosted_ = false;           // the link ended while it waited (guarded by lock_)
    std::uint64_t returnsAtStart_ = 0;
    std::uint64_t returnsTaken_ = 0;  // returnsPosted_ when held_ was taken (guarded by lock_)

    // The last RET frame taken from latest_ by swapping blocks (guarded by
    // lock_; the reader never sees it): the response is its text.
    ReceiveBuffer held_;
    std::uint32_t responseOffset_ = 0;
    std::uint32_t responseLength_ = 0;
};

}  // namespace lv::bridge
