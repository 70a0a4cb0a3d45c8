/* SPDX-License-Identifier: MIT */
// The reader thread of a link. Commands of the caller read their own RET frames
// and the dispatcher reads when it has nothing queued (see link_reader.h); this
// thread stands aside meanwhile. It reads ahead while a callback runs long, so
// that the peer's frames keep coming off the socket (up to the dispatcher's
// bounds), and it makes sure the end of its link is reported.
#pragma once

#include "bridge/core/worker_thread.h"

namespace lv::bridge {

class SocketChannel;
class RequestDispatcher;
class ResponseSlot;
class LinkReader;

class ReaderThread : public WorkerThread {
public:
    ReaderThread() = default;
    ~ReaderThread() override;

    void Link(RequestDispatcher* dispatcher, SocketChannel* channel, ResponseSlot* responses,
              LinkReader* reader);
    void Run() override;

private:
    // Reads while the dispatcher is busy in a callback and no command of the caller waits.
    void ReadAhead();

    RequestDispatcher* dispatcher_ = nullptr;
    SocketChannel* channel_ = nullptr;
    ResponseSlot* responses_ = nullptr;
    LinkReader* reader_ = nullptr;
};

}  // namespace lv::bridge
