// SPDX-License-Identifier: MIT
#include "bridge/core/request_dispatcher.h"

#include <algorithm>
#include <cstring>

#include "bridge/core/frames.h"
#include "bridge/core/quick_wait.h"
#include "bridge/core/response_slot.h"
#include "bridge/core/socket_channel.h"

namespace lv::bridge {
namespace {

std::size_t CostOf(const Message& message) {
    return message.name.size() + message.args.size() + kMessageOverhead;
}

// Set for the life of a dispatcher thread.
thread_local bool onDispatcherThread = false;

}  // namespace

RequestDispatcher::RequestDispatcher() : wakeUp_(0, kWakeUpSemaphoreMax), readerRoom_(0, 1) {}

RequestDispatcher::~RequestDispatcher() { Join(); }

void RequestDispatcher::ClearIncoming() {
    incoming_.clear();
    incomingBytes_ = 0;
    readerRoom_.Release();
}

void RequestDispatcher::SetCommandCallback(LvCommandCallback callback) {
    platform::LockGuard g(queueLock_);
    if (callback != commandCallback_) ClearIncoming();
    commandCallback_ = callback;
}

void RequestDispatcher::SetBrokenCallback(LvBrokenCallback callback) {
    platform::LockGuard g(queueLock_);
    if (callback != brokenCallback_) ClearIncoming();
    brokenCallback_ = callback;
}

void RequestDispatcher::SetServerMode(bool on) { inServerMode_.store(on); }

bool RequestDispatcher::OnDispatcherThread() { return onDispatcherThread; }

void RequestDispatcher::BeginLink(std::uint64_t link) {
    platform::LockGuard g(stateLock_);
    // Client mode keeps what it kept: each was answered "OK" on its own link.
    // A command kept unanswered (server mode), or one that server mode would
    // make a petition of, must not be answered to another peer.
    const bool server = inServerMode_.load();
    if (server || receivedInServerMode_) received_.clear();
    receivedInServerMode_ = server;
    receivedLink_ = link;
}

void RequestDispatcher::DropReceived() {
    platform::LockGuard g(stateLock_);
    received_.clear();
}

void RequestDispatcher::SetChannel(SocketChannel* channel) { channel_ = channel; }

void RequestDispatcher::Enqueue(const Message& message) {
    {
        platform::LockGuard g(queueLock_);
        if (message.kind == Broken) ClearIncoming();
        incomingBytes_ += CostOf(message);
        incoming_.push_back(message);
    }
}

bool RequestDispatcher::EnqueueWhenRoom(const Message& message, ResponseSlot& responses,
                                        const SocketChannel& channel) {
    const std::size_t cost = CostOf(message);
    for (;;) {
        // Looked at before the lock: the slot's lock is never taken inside queueLock_.
        const bool waiting = responses.CommandWaiting();
        const std::size_t maxMessages = waiting ? kIncomingMessagesWhileWaiting : kIncomingMessages;
        const std::size_t maxBytes = waiting ? kIncomingBytesWhileWaiting : kIncomingBytes;
        {
            platform::LockGuard g(queueLock_);
            if (incoming_.empty() ||
                (incoming_.size() < maxMessages && incomingBytes_ + cost <= maxBytes)) {
                incomingBytes_ += cost;
                incoming_.push_back(message);
                break;
            }
        }
        // Not read on: the peer's sends back up into its own socket (TCP flow control).
        if (!channel.IsConnected()) return false;
        readerRoom_.Wait();
    }
    WakeUp();
    return true;
}

std::size_t RequestDispatcher::IncomingCount() {
    platform::LockGuard g(queueLock_);
    return incoming_.size();
}

std::size_t RequestDispatcher::ReceivedCount() {
    platform::LockGuard g(stateLock_);
    return received_.size();
}

// With 5000 wake-ups pending the release fails; the message still waits in
// `incoming` and is served in order, since the loop drains the queue.
void RequestDispatcher::WakeUp() { wakeUp_.Release(); }

std::uint8_t RequestDispatcher::TakeBroken() {
    platform::LockGuard g(stateLock_);
    std::uint8_t value = broken_;
    broken_ = 0;
    return value;
}

void RequestDispatcher::SetBroken(std::uint8_t value) {
    platform::LockGuard g(stateLock_);
    broken_ = value;
}

std::uint8_t RequestDispatcher::TakeReceived(LvReceivedCommand* record, std::uint64_t* link) {
    platform::LockGuard g(stateLock_);
    if (received_.empty()) return 0;
    Message front = std::move(received_.front());
    received_.pop_front();
    if (link != nullptr) *link = receivedLink_;
    const bool server = inServerMode_.load();
    if (server) readerRoom_.Release();
    std::memset(record, server ? 0 : ' ', sizeof(LvReceivedCommand));
    // Texts longer than their fields are cut at the field's end.
    std::memcpy(record->name, front.name.data(), std::min(front.name.size(), sizeof record->name));
    std::memcpy(record->arguments, front.args.data(),
                std::min(front.args.size(), sizeof record->arguments));
    return 1;
}

bool RequestDispatcher::TakeIncoming(Message& message) {
    platform::LockGuard g(queueLock_);
    if (incoming_.empty()) return false;
    message = std::move(incoming_.front());
    incoming_.pop_front();
    incomingBytes_ -= CostOf(message);
    readerRoom_.Release();
    return true;
}

void RequestDispatcher::Run() {
    onDispatcherThread = true;
    Message message;
    for (;;) {
        // The next command mostly follows within microseconds of the last answer.
        TakeSoonOrWait(wakeUp_);
        // A wake-up whose message was discarded finds the queue empty: wait again.
        while (TakeIncoming(message)) {
            if (message.kind == Broken) {
                if (brokenCallback_ != nullptr) brokenCallback_();
                SetBroken(1);
                {
                    platform::LockGuard g(queueLock_);
                    ClearIncoming();
                }
                // Wake-ups left for discarded messages must not reach the next connection's loop.
                while (wakeUp_.TryWait()) {
                }
                return;
            }
            // Once the connection is closed, commands still queued can be neither
            // answered nor told apart from those the Broken message would have
            // discarded: they are dropped now, whenever the reader gets to report it.
            if (message.kind == Command && channel_->IsConnected()) Serve(message);
        }
    }
}

void RequestDispatcher::Serve(const Message& message) {
    LvCommandReply reply;
    std::memset(&reply, 0, sizeof reply);
    std::memcpy(reply.text, "OK", 3);
    if (commandCallback_ != nullptr) {
        commandCallback_(message.name.c_str(), message.args.c_str(), &reply);
        // Never more than the 64 bytes of the text field, terminated or not.
        std::uint32_t length = static_cast<std::uint32_t>(strnlen(reply.text, sizeof reply.text));
        SendRetFrame(*channel_, reply.code, reply.text, length);
        return;
    }
    SendRetFrame(*channel_, 0, "OK", 2);
    Keep(message);
}

void RequestDispatcher::TrimToRecord(Message& message) {
    // Only what the record's fields take is kept (the rest would be cut when taken).
    if (message.name.size() > sizeof(LvReceivedCommand::name)) {
        message.name.resize(sizeof(LvReceivedCommand::name));
    }
    if (message.args.size() > sizeof(LvReceivedCommand::arguments)) {
        message.args.resize(sizeof(LvReceivedCommand::arguments));
    }
    message.name.shrink_to_fit();
    message.args.shrink_to_fit();
}

bool RequestDispatcher::KeepWhenRoom(Message message, ResponseSlot& responses,
                                     const SocketChannel& channel) {
    TrimToRecord(message);
    for (;;) {
        // Looked at before the lock, as in EnqueueWhenRoom. A command of ours that
        // waits for its RET frame must get it, even behind more commands than the
        // caller has taken so far (it cannot take them while it waits).
        const std::size_t bound =
            responses.CommandWaiting() ? kReceivedMessagesWhileWaiting : kReceivedMessages;
        {
            platform::LockGuard g(stateLock_);
            if (received_.size() < bound) {
                received_.push_back(std::move(message));
                return true;
            }
        }
        // Not read on: the peer's sends back up into its own socket (TCP flow control).
        if (!channel.IsConnected()) return false;
        readerRoom_.Wait();
    }
}

void RequestDispatcher::Keep(Message message) {
    TrimToRecord(message);
    platform::LockGuard g(stateLock_);
    // Answered already; a caller that never asks must not stall the link.
    if (received_.size() >= kReceivedMessages) received_.pop_front();
    received_.push_back(std::move(message));
}

}  // namespace lv::bridge
