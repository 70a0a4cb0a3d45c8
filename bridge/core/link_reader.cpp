// SPDX-License-Identifier: MIT
#include "bridge/core/link_reader.h"

#include "bridge/core/frames.h"
#include "bridge/core/quick_wait.h"
#include "bridge/core/request_dispatcher.h"
#include "bridge/core/response_slot.h"
#include "bridge/core/result_code.h"
#include "bridge/core/socket_channel.h"

namespace lv::bridge {

std::int32_t ReadOneFrame(SocketChannel& channel, Message& message) {
    message.kind = None;
    message.name.clear();
    message.args.clear();
    std::int32_t polled = channel.Poll();
    if (polled < 0) {
        message.kind = Broken;
        return NotConnected;
    }
    if (polled == 0) return Ok;  // an error that leaves the link intact
    if (ReadFrame(channel, message) != Ok) {
        message.kind = Broken;
        return NotConnected;
    }
    return Ok;
}

void LinkReader::Link(SocketChannel* channel, RequestDispatcher* dispatcher,
                      ResponseSlot* responses) {
    channel_ = channel;
    dispatcher_ = dispatcher;
    responses_ = responses;
}

void LinkReader::BeginLink(std::uint64_t link) {
    channel_->TakeReceiveTurn();
    link_.store(link);
    endReported_.store(false);
    turnWanted_.store(false);
    channel_->LeaveReceiveTurn();
}

bool LinkReader::TryTake() { return channel_->TryTakeReceiveTurn(); }

void LinkReader::Take() { channel_->TakeReceiveTurn(); }

void LinkReader::Leave(std::uint32_t waitingSelf) {
    channel_->LeaveReceiveTurn();
    responses_->WakeAWaiter(waitingSelf);
    if (turnWanted_.exchange(false)) dispatcher_->WakeUp();
}

LinkReader::Got LinkReader::ReadOne(std::uint64_t link, Message& message, bool byWaitingCommand) {
    // A command of an earlier link: that link is over (its end was reported by
    // its own threads), and the channel may carry the next one already.
    if (channel_->Link() != link) {
        message.kind = None;
        return Got::End;
    }
    if (ReadOneFrame(*channel_, message) != Ok) {
        if (link == link_.load()) ReportEnd();
        return Got::End;
    }
    switch (message.kind) {
        case Return:
            responses_->PostReturn(channel_->ReturnBufferForHandOff(), byWaitingCommand);
            return Got::Return;
        case Command:
            return Got::Command;
        default:
            return Got::Nothing;
    }
}

void LinkReader::PassOn(Message& message, bool mayWait) {
    if (dispatcher_->inServerMode()) {
        if (mayWait) {
            dispatcher_->KeepWhenRoom(std::move(message), *responses_, *channel_);
        } else {
            dispatcher_->KeepNow(std::move(message));
        }
        return;
    }
    if (mayWait) {
        // Waits while the queue is full; a close ends the wait.
        dispatcher_->EnqueueWhenRoom(message, *responses_, *channel_);
    } else {
        dispatcher_->Enqueue(message);
        dispatcher_->WakeUp();
    }
}

void LinkReader::ReportEnd() {
    if (endReported_.exchange(true)) return;
    channel_->CloseConnection();
    Message broken;
    broken.kind = Broken;
    dispatcher_->Enqueue(broken);
    dispatcher_->WakeUp();
    responses_->PostLinkEnded();
}

void LinkReader::RouteStaged(std::uint64_t link) {
    while (channel_->WholeFrameStaged()) {
        Message message;
        Got got = ReadOne(link, message, false);
        if (got == Got::End) return;
        // Past the queue's bound by no more than the stage holds: waiting here
        // for room could wait for a callback that waits for this turn.
        if (got == Got::Command) PassOn(message, false);
    }
}

void LinkReader::ReadWhatCame() {
    callerPolls_.fetch_add(1);
    if (!TryTake()) return;  // another thread reads: it keeps what comes
    const std::uint64_t link = link_.load();
    // At the bound of the kept commands the peer waits, as when another thread reads.
    while (!EndReported() && channel_->ReadReady() &&
           dispatcher_->ReceivedCount() < kReceivedMessages) {
        Message message;
        Got got = ReadOne(link, message, false);
        if (got == Got::End) break;
        if (got == Got::Command) PassOn(message, false);
    }
    Leave();
}

std::uint64_t LinkReader::CallerActivity() const {
    return responses_->CommandsBegun() + callerPolls_.load();
}

std::int32_t LinkReader::WaitForReturn(std::uint64_t link) {
    std::int32_t code = InvalidResponse;
    bool holding = false;
    for (;;) {
        if (responses_->TryClaim(link, code)) break;
        if (!holding) {
            // The thread that read before may have posted the RET frame just
            // now, before it left the turn: look at the slot again first.
            holding = TryTake();
            if (holding && link > link_.load()) {
                // The connect that opened this link has not begun it yet and
                // waits for the turn to do so: its own threads read the RET
                // frame. Reading here would keep that connect waiting for the
                // peer's answer.
                channel_->LeaveReceiveTurn();
                holding = false;
            } else if (holding) {
                continue;
            }
        }
        if (holding) {
            Message message;
            Got got = ReadOne(link, message, true);
            if (got == Got::Command) PassOn(message, true);
            if (got != Got::End) continue;
            // The link is over: its end wakes this command (the report, or the
            // slot's reset for the next link).
            Leave(1);
            holding = false;
        }
        // Another thread reads: it posts the RET frame, or leaves the turn, and
        // wakes this command either way.
        if (!TakeSoonOrWait(responses_->semaphore())) {
            responses_->CancelCommand();
            code = InvalidResponse;
            break;
        }
    }
    if (holding) {
        // Frames that came in the same receive as the RET frame go on now, not
        // when the next thread reads.
        RouteStaged(link);
        Leave();
    }
    return code;
}

}  // namespace lv::bridge
