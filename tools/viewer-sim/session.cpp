#include "session.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "answers.h"
#include "frame_io.h"
#include "frame_text.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace viewersim {
namespace {

struct Sender {
    lv::net::SocketHandle socket;
    lv::platform::Lock* sendLock;
    const Options* options;
    lv::platform::Semaphore* window;  // one count per command that may still go out; or none
    std::atomic<bool> stop{false};

    static void Run(void* argument) {
        auto* self = static_cast<Sender*>(argument);
        const Options& options = *self->options;
        for (int round = 0; round < options.sendCount; ++round) {
            for (const OutgoingCommand& command : options.sends) {
                if (self->window != nullptr && !self->window->Wait()) return;
                if (self->stop.load()) return;
                std::string text = command.system ? SysText(command.text) : ExeText(command.text);
                if (!WriteFrame(self->socket, *self->sendLock, text)) return;
            }
        }
    }
};

void LogFrame(EventLog& log, const std::string& text, const ParsedFrame& frame) {
    switch (frame.kind) {
        case FrameKind::Exe:
            log.Write({"EXE", frame.name, frame.args});
            break;
        case FrameKind::Sys:
            log.Write({"SYS", frame.args});
            break;
        case FrameKind::Ret:
            log.Write({"RET", std::to_string(frame.code), frame.payload});
            break;
        case FrameKind::Malformed:
            log.Write({"MALFORMED", text});
            break;
        case FrameKind::Other:
            log.Write({"OTHER", text});
            break;
    }
}

// Reads and answers frames until the connection ends; returns why it ended.
std::string Converse(lv::net::SocketHandle socket, lv::platform::Lock& sendLock,
                     lv::platform::Semaphore* window, const Options& options, EventLog& log) {
    int frames = 0;
    for (;;) {
        ReadResult read = ReadFrame(socket, options.maxFrameBytes);
        switch (read.status) {
            case ReadStatus::Closed:
                return "peer-closed";
            case ReadStatus::CutLength:
                log.Write({"CUT", "length", "4", std::to_string(read.received)});
                return "cut-frame";
            case ReadStatus::CutBody:
                log.Write(
                    {"CUT", "body", std::to_string(read.declared), std::to_string(read.received)});
                return "cut-frame";
            case ReadStatus::TooBig:
                log.Write({"TOOBIG", std::to_string(read.declared)});
                return "too-big";
            case ReadStatus::Ok:
                break;
        }
        ++frames;
        ParsedFrame frame = ParseFrameText(read.text);
        LogFrame(log, read.text, frame);
        if (window != nullptr && frame.kind == FrameKind::Ret) window->Release();
        if (options.dropAt > 0 && frames == options.dropAt) return "drop-at";
        if (options.crashAt > 0 && frames == options.crashAt) {
            // Ends right after a receive has returned, in the thread that
            // receives, and holding the send lock: no receive or send is under
            // way in any thread when the process goes. (Wine's server keeps
            // the socket open when a thread is killed inside one of them.)
            sendLock.Enter();
            std::_Exit(137);
        }
        if (frame.command) {
            if (options.answerDelayMs > 0) lv::platform::SleepMs(options.answerDelayMs);
            Answer answer = AnswerFor(frame, options);
            if (!WriteFrame(socket, sendLock, RetText(answer.code, answer.payload)))
                return "send-failed";
        }
        if (options.closeAfter > 0 && frames == options.closeAfter) return "close-after";
    }
}

}  // namespace

void ServeConnection(lv::net::SocketHandle socket, int index, const Options& options,
                     EventLog& log) {
    log.Write({"CONNECT", std::to_string(index)});
    lv::platform::Lock sendLock;
    // A real viewer does not run ahead of its answers without bound.
    std::optional<lv::platform::Semaphore> window;
    if (options.sendWindow > 0) window.emplace(options.sendWindow, options.sendWindow);
    lv::platform::Semaphore* windowPointer = window ? &*window : nullptr;
    Sender sender{socket, &sendLock, &options, windowPointer};
    lv::platform::NativeThread senderThread;
    if (!options.sends.empty() && options.sendCount > 0) senderThread.Start(&Sender::Run, &sender);

    std::string reason = Converse(socket, sendLock, windowPointer, options, log);

    // Closing wakes a sender blocked in a send, the window one that waits for
    // answers; no socket is opened before the join.
    sender.stop.store(true);
    if (windowPointer != nullptr) windowPointer->Release();
    lv::net::Close(socket);
    senderThread.Join();
    log.Write({"DISCONNECT", std::to_string(index), reason});
}

}  // namespace viewersim
