/* SPDX-License-Identifier: MIT */
// Serves the commands the peer sends, one at a time and in order, on a thread
// of its own: through the caller's callback, or kept for LvRecvCmd.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <deque>

#include "bridge/core/message.h"
#include "bridge/core/worker_thread.h"
#include "lvbridge.h"
#include "platform/sync.h"

namespace lv::bridge {

class SocketChannel;
class ResponseSlot;

constexpr std::int32_t kWakeUpSemaphoreMax = 5000;

// Bounds of the queues a peer can fill (see the notes in lvbridge.h). A
// message counts its two texts plus kMessageOverhead bytes (its record, the
// queue's share and the heap's, measured). A queue that is empty always takes
// one message, so a command of any size that a frame can carry goes through.
constexpr std::size_t kMessageOverhead = 128;
// `incoming`: at the bound the reader stops reading until the dispatcher takes one.
constexpr std::size_t kIncomingMessages = 1024;
constexpr std::size_t kIncomingBytes = 4u << 20;
// While a command of ours waits for its RET frame, the reader reads on up to
// these, so that a RET behind a burst of the peer's commands still gets through
// when the dispatcher itself waits (a callback that sends a command).
constexpr std::size_t kIncomingMessagesWhileWaiting = 16384;
constexpr std::size_t kIncomingBytesWhileWaiting = 16u << 20;
// `received` (commands kept for LvRecvCmd), their texts cut to the record's
// fields (at most 576 bytes each). Server mode: at the bound the reader waits
// until the caller takes one; while a command of ours waits for its RET frame
// it reads on up to kReceivedMessagesWhileWaiting, as client mode does. Client
// mode without a command callback (already answered "OK"): the oldest kept
// command gives way.
constexpr std::size_t kReceivedMessages = 1024;
constexpr std::size_t kReceivedMessagesWhileWaiting = 16384;

class RequestDispatcher : public WorkerThread {
public:
    RequestDispatcher();
    ~RequestDispatcher() override;

    void SetCommandCallback(LvCommandCallback callback);
    void SetBrokenCallback(LvBrokenCallback callback);
    // Server mode: on after LvConnectAsServer, off after LvConnectA; set while no
    // dispatcher thread runs.
    void SetServerMode(bool on);
    void SetChannel(SocketChannel* channel);

    // Reader side: queue a message (a Broken one first empties the queue), then wake the thread.
    void Enqueue(const Message& message);
    void WakeUp();
    // Reader side: queues a command once `incoming` has room for it (bounds
    // above), waiting without a time limit, then wakes the thread. False, with
    // nothing queued, when the connection closed while it waited.
    bool EnqueueWhenRoom(const Message& message, ResponseSlot& responses,
                         const SocketChannel& channel);
    // Server mode, reader side: keeps the command for LvRecvCmd at once (server
    // mode has no callback to run, so the dispatcher thread has nothing to add,
    // and the caller's poll finds the command one thread hand-off sooner).
    // Waits without a time limit while `received` is full; false, with nothing
    // kept, when the connection closed while it waited.
    bool KeepWhenRoom(Message message, ResponseSlot& responses, const SocketChannel& channel);
    // Released when `incoming` or (in server mode) `received` gives room, when the
    // connection closes and when a command starts to wait for its RET frame: the
    // reader waiting for room looks again.
    platform::Semaphore& ReaderRoomSignal() { return readerRoom_; }
    std::size_t IncomingCount();
    std::size_t ReceivedCount();

    std::uint8_t TakeBroken();
    void SetBroken(std::uint8_t value);
    // Fills the record from the front of `received`; 1 when one was taken.
    // link, when given, receives the link the command came on.
    std::uint8_t TakeReceived(LvReceivedCommand* record, std::uint64_t* link = nullptr);
    // A new link begins (before its threads start; server mode already set).
    // Commands kept in client mode stay for a client link; in server mode, and
    // after server mode, what the peer of an earlier link sent and the caller has
    // not taken is dropped.
    void BeginLink(std::uint64_t link);
    // Drops every kept command (LvConnectAsServer).
    void DropReceived();

    bool inServerMode() const { return inServerMode_.load(); }
    void Run() override;
    // True on a dispatcher thread: inside a callback, or in what it calls.
    static bool OnDispatcherThread();

private:
    bool TakeIncoming(Message& message);
    void ClearIncoming();  // under queueLock_
    void Serve(const Message& message);
    // Client mode without a command callback: keeps the answered command, the
    // oldest giving way at the bound (server mode keeps through KeepWhenRoom).
    void Keep(Message message);
    static void TrimToRecord(Message& message);

    platform::Lock queueLock_;
    platform::Lock stateLock_;
    LvCommandCallback commandCallback_ = nullptr;
    LvBrokenCallback brokenCallback_ = nullptr;
    platform::Semaphore wakeUp_;
    platform::Semaphore readerRoom_;
    std::deque<Message> incoming_;
    std::size_t incomingBytes_ = 0;  // guarded by queueLock_
    std::deque<Message> received_;
    std::uint64_t receivedLink_ = 0;     // the link of the commands in received_ (stateLock_)
    bool receivedInServerMode_ = false;  // received_ was filled in server mode (stateLock_)
    std::uint8_t broken_ = 0;
    SocketChannel* channel_ = nullptr;
    std::atomic<bool> inServerMode_{false};
};

}  // namespace lv::bridge
