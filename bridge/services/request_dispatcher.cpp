#include "bridge/services/request_dispatcher.h"

#include <algorithm>
#include <cstring>

#include "bridge/core/frames.h"
#include "bridge/core/socket_channel.h"

namespace lv::bridge {

RequestDispatcher::RequestDispatcher() : wakeUp_(0, kWakeUpSemaphoreMax) {}

RequestDispatcher::~RequestDispatcher() { Join(); }

void RequestDispatcher::SetCommandCallback(LvCommandCallback callback) {
    platform::LockGuard g(queueLock_);
    if (callback != commandCallback_) incoming_.clear();
    commandCallback_ = callback;
}

void RequestDispatcher::SetBrokenCallback(LvBrokenCallback callback) {
    platform::LockGuard g(queueLock_);
    if (callback != brokenCallback_) incoming_.clear();
    brokenCallback_ = callback;
}

void RequestDispatcher::SetServerMode(bool on) { inServerMode_ = on; }

void RequestDispatcher::SetChannel(SocketChannel* channel) { channel_ = channel; }

void RequestDispatcher::Enqueue(const Message& message) {
    platform::LockGuard g(queueLock_);
    if (message.kind == Broken) incoming_.clear();
    incoming_.push_back(message);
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

std::uint8_t RequestDispatcher::TakeReceived(LvReceivedCommand* record) {
    platform::LockGuard g(stateLock_);
    if (received_.empty()) return 0;
    Message front = std::move(received_.front());
    received_.pop_front();
    std::memset(record, inServerMode_ ? 0 : ' ', sizeof(LvReceivedCommand));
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
    return true;
}

void RequestDispatcher::Run() {
    Message message;
    for (;;) {
        wakeUp_.Wait();
        // A wake-up whose message was discarded finds the queue empty: wait again.
        while (TakeIncoming(message)) {
            if (message.kind == Broken) {
                if (brokenCallback_ != nullptr) brokenCallback_();
                SetBroken(1);
                {
                    platform::LockGuard g(queueLock_);
                    incoming_.clear();
                }
                // Wake-ups left for discarded messages must not reach the next connection's loop.
                while (wakeUp_.TryWait()) {
                }
                return;
            }
            if (message.kind == Command) Serve(message);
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
    if (!inServerMode_) SendRetFrame(*channel_, 0, "OK", 2);
    platform::LockGuard g(stateLock_);
    received_.push_back(message);
}

}  // namespace lv::bridge
