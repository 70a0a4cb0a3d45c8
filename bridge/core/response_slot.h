/* SPDX-License-Identifier: MIT */
// The hand-off from the reader to the command that waits for its RET frame, and
// the response of the last command. responseSemaphore wakes waiting commands
// (for a RET frame, the end of a link or a new link); what they find is in the
// slot's counts, read under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "bridge/core/receive_buffer.h"
#include "platform/sync.h"

namespace lv::bridge {

constexpr std::int32_t kResponseSemaphoreMax = 5000;

class ResponseSlot {
public:
    ResponseSlot();
    ~ResponseSlot();

    // Reader side: takes the RET text just read (swapping buffers, no copy) and
    // wakes a waiting command.
    void PostReturn(ReceiveBuffer& justRead);
    // Reader side: the link has ended; commands that wait for it return -6.
    void PostLinkEnded();

    // A new link (the number the channel gave it) begins: RET frames of an
    // earlier link are forgotten and commands still waiting for one return -6.
    // The text of the last response stays until the next command. Called before
    // the new link's reader starts.
    void Reset(std::uint64_t link);
    // True while a command waits for its RET frame (the reader then lets more
    // commands of the peer queue up, so that the RET can be read behind them).
    bool CommandWaiting();
    // Released each time a command starts to wait (see CommandWaiting).
    // Set at the first connect, read by commands of any thread (one may run before it).
    void SetWaitSignal(platform::Semaphore* signal) { waitSignal_.store(signal); }

    // Command side.
    void Clear();          // empties the response before a command is sent
    void BeginCommand();   // marks a command as waiting (before its frame goes out)
    void CancelCommand();  // the frame was never sent
    // Waits for a RET frame of the link the command's frame went out on; parses
    // it into the response. Returns its code, -10 for an unreadable frame or a
    // failed wait, -6 when that link ended first.
    std::int32_t WaitForReturn(std::uint64_t link);

    // Calls read(text) with the response under the slot's lock, so that the text
    // is one response whole, whichever command's it is; returns what read returns.
    template <typename Read>
    auto ReadResponse(Read read) {
        platform::LockGuard g(lock_);
        return read(responseLength_ == 0
                        ? std::string_view("", 0)
                        : std::string_view(held_.data + responseOffset_, responseLength_));
    }

    platform::Semaphore& semaphore() { return responseSemaphore_; }

private:
    void WakeWaiters();  // under lock_

    platform::Semaphore responseSemaphore_;
    platform::Lock lock_;
    std::atomic<platform::Semaphore*> waitSignal_{nullptr};
    // Everything below is guarded by lock_.
    std::uint64_t link_ = 0;       // the link RET frames are taken from
    bool linkOpen_ = false;        // its reader has not reported its end
    std::uint64_t unclaimed_ = 0;  // its RET frames that no command has taken
    std::uint32_t waiting_ = 0;    // commands waiting
    ReceiveBuffer latest_;         // the last RET text
    std::uint64_t returnsPosted_ = 0;
    std::uint64_t returnsTaken_ = 0;  // returnsPosted_ when held_ was taken

    // The last RET frame taken from latest_ by swapping blocks (the reader never
    // sees it): the response is its text.
    ReceiveBuffer held_;
    std::uint32_t responseOffset_ = 0;
    std::uint32_t responseLength_ = 0;
};

}  // namespace lv::bridge
