// SPDX-License-Identifier: MIT
#include "bridge/core/reader_thread.h"

#include "bridge/core/frame_trace.h"
#include "bridge/core/link_reader.h"
#include "bridge/core/message.h"
#include "bridge/core/request_dispatcher.h"
#include "bridge/core/response_slot.h"
#include "bridge/core/socket_channel.h"

namespace lv::bridge {

ReaderThread::~ReaderThread() { Join(); }

void ReaderThread::Link(RequestDispatcher* dispatcher, SocketChannel* channel,
                        ResponseSlot* responses, LinkReader* reader) {
    dispatcher_ = dispatcher;
    channel_ = channel;
    responses_ = responses;
    reader_ = reader;
}

void ReaderThread::Run() {
    platform::Semaphore& wake = dispatcher_->ReaderWakeSignal();
    std::uint64_t lastServes = dispatcher_->Serves();
    bool lastServing = dispatcher_->Serving();
    while (channel_->IsConnected() && !reader_->EndReported()) {
        if (lastServing || dispatcher_->Serves() != lastServes) {
            // Callbacks run: look again in a moment.
            wake.WaitFor(kStandAsideMs);
        } else if (dispatcher_->ReaderSleeps()) {
            // No callback since the last look: sleep until one begins, or the link closes.
            wake.Wait();
            dispatcher_->ReaderAwake();
        }
        std::uint64_t serves = dispatcher_->Serves();
        bool serving = dispatcher_->Serving();
        // The same callback ran all the time since the last look.
        if (serving && lastServing && serves == lastServes) ReadAhead();
        lastServes = dispatcher_->Serves();
        lastServing = dispatcher_->Serving();
    }
    // The end is reported once, by whoever saw it first; if nobody read since
    // the close, here.
    reader_->Take();
    reader_->ReportEnd();
    reader_->Leave();
    // Nothing of this link reads the socket any more.
    channel_->ReleaseClosedSocket();
    EndFrameTrace();
}

void ReaderThread::ReadAhead() {
    if (!reader_->TryTake()) return;  // a command or the dispatcher reads
    const std::uint64_t link = reader_->CurrentLink();
    Message message;
    while (dispatcher_->Serving() && !responses_->CommandWaiting()) {
        LinkReader::Got got = reader_->ReadOne(link, message, false);
        if (got == LinkReader::Got::End) break;
        if (got == LinkReader::Got::Command) reader_->PassOn(message, true);
    }
    reader_->Leave();
}

}  // namespace lv::bridge
