// Serves the commands the peer sends, one at a time and in order, on a thread
// of its own: through the caller's callback, or kept for LvRecvCmd.
#pragma once

#include <cstdint>
#include <deque>

#include "bridge/core/message.h"
#include "bridge/core/worker_thread.h"
#include "lvbridge.h"
#include "platform/sync.h"

namespace lv::bridge {

class SocketChannel;

constexpr std::int32_t kWakeUpSemaphoreMax = 5000;

class RequestDispatcher : public WorkerThread {
public:
    RequestDispatcher();
    ~RequestDispatcher() override;

    void SetCommandCallback(LvCommandCallback callback);
    void SetBrokenCallback(LvBrokenCallback callback);
    void SetServerMode(bool on);
    void SetChannel(SocketChannel* channel);

    // Reader side: queue a message (a Broken one first empties the queue), then wake the thread.
    void Enqueue(const Message& message);
    void WakeUp();

    std::uint8_t TakeBroken();
    void SetBroken(std::uint8_t value);
    // Fills the record from the front of `received`; 1 when one was taken.
    std::uint8_t TakeReceived(LvReceivedCommand* record);

    bool inServerMode() const { return inServerMode_; }
    void Run() override;

private:
    bool TakeIncoming(Message& message);
    void Serve(const Message& message);

    platform::Lock queueLock_;
    platform::Lock stateLock_;
    LvCommandCallback commandCallback_ = nullptr;
    LvBrokenCallback brokenCallback_ = nullptr;
    platform::Semaphore wakeUp_;
    std::deque<Message> incoming_;
    std::deque<Message> received_;
    std::uint8_t broken_ = 0;
    SocketChannel* channel_ = nullptr;
    bool inServerMode_ = false;
};

}  // namespace lv::bridge
