/* SPDX-License-Identifier: MIT */
// Reading the link. One thread at a time holds the channel's receive turn and
// reads whole frames: a command that waits for its RET frame reads for itself,
// the dispatcher reads when it has nothing queued and serves what it reads on
// the spot, and the reader thread reads ahead while a callback runs long. So a
// frame mostly reaches the thread that acts on it without waking another one.
// RET frames go to the response slot; the end of a link is reported once.
#pragma once

#include <atomic>
#include <cstdint>

#include "bridge/core/message.h"

namespace lv::bridge {

class SocketChannel;
class RequestDispatcher;
class ResponseSlot;

// How long the dispatcher and the reader thread keep standing aside after they
// saw others at work (commands of the caller, a callback), before they look
// again. A next command mostly follows within this; a thread that stands aside
// wakes at most this often, and only while there is traffic.
constexpr unsigned kStandAsideMs = 2;

// One step of reading on the channel, by the holder of its receive turn: waits
// for data and reads one frame. 0, with message None when nothing was handed
// over (also for an error that leaves the link intact); -3, with message Broken,
// when the link has ended.
std::int32_t ReadOneFrame(SocketChannel& channel, Message& message);

class LinkReader {
public:
    enum class Got { Nothing, Return, Command, End };

    void Link(SocketChannel* channel, RequestDispatcher* dispatcher, ResponseSlot* responses);
    // A new link begins (before its threads start).
    void BeginLink(std::uint64_t link);
    std::uint64_t CurrentLink() const { return link_.load(); }
    bool EndReported() const { return endReported_.load(); }

    bool TryTake();
    void Take();
    // Leaves the turn. A waiting command (other than the waitingSelf commands
    // the leaver counts among them) looks again, and so does the dispatcher
    // when it waits for the turn.
    void Leave(std::uint32_t waitingSelf = 0);
    // The dispatcher: the next Leave wakes it.
    void WantTurn() { turnWanted_.store(true); }

    // Holding the turn: reads one frame of the link, waiting for it. A RET frame
    // goes to the response slot and the end of the current link is reported; a
    // command is left in message for the reading thread to route.
    Got ReadOne(std::uint64_t link, Message& message, bool byWaitingCommand);
    // Holding the turn: a command read by a thread other than the dispatcher's
    // own read goes to the dispatcher's queue, or in server mode is kept for
    // LvRecvCmd, in the order read. mayWait: at the queue's bound, wait for room.
    void PassOn(Message& message, bool mayWait);
    // Holding the turn: the end of the current link (once per link).
    void ReportEnd();

    // Server mode, the caller polls for the peer's commands: reads those that
    // have come (without waiting for more) and keeps them. The dispatcher stands
    // aside while the caller polls, so a command reaches the caller without a
    // wake-up.
    void ReadWhatCame();
    // Commands begun and polls of the caller so far: while they come, the
    // dispatcher stands aside.
    std::uint64_t CallerActivity() const;

    // A command's wait for its RET frame, on the link its frame went out on:
    // the code of the frame, -10 for an unreadable one or a failed wait, -6 when
    // that link ended first.
    std::int32_t WaitForReturn(std::uint64_t link);

private:
    void RouteStaged(std::uint64_t link);

    SocketChannel* channel_ = nullptr;
    RequestDispatcher* dispatcher_ = nullptr;
    ResponseSlot* responses_ = nullptr;
    std::atomic<std::uint64_t> link_{0};
    std::atomic<bool> endReported_{true};  // written under the turn
    std::atomic<bool> turnWanted_{false};
    std::atomic<std::uint64_t> callerPolls_{0};
};

}  // namespace lv::bridge
