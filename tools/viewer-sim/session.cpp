#include "session.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "answers.h"
#include "frame_io.h"
#include "frame_text.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace lv::viewersim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one send of the flood may block before the peer reports a stall.
constexpr auto kStallAfter = std::chrono::seconds(1);

std::string FloodText(int index, std::uint32_t bytes) {
    std::string args = std::to_string(index) + ",";
    if (args.size() < bytes) args.append(bytes - args.size(), 'x');
    return ExeText("FLOOD(" + args + ")");
}

struct Sender {
    lv::platform::net::SocketHandle socket;
    lv::platform::Lock* sendLock;
    const Options* options;
    lv::platform::Semaphore* window;  // one count per command that may still go out; or none
    EventLog* log;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // The flood's progress, for the stall watch: frames sent, and when the
    // send under way began (0: none under way).
    std::atomic<int> flooded{0};
    std::atomic<Clock::rep> sendBegan{0};

    bool Send(const std::string& text, bool counted) {
        if (counted) sendBegan.store(Clock::now().time_since_epoch().count());
        bool ok = WriteFrame(socket, *sendLock, text);
        if (counted) {
            sendBegan.store(0);
            if (ok) flooded.fetch_add(1);
        }
        return ok;
    }

    void SendAll() {
        const Options& options = *this->options;
        for (const FixedAnswer& ret : options.unaskedReturns) {
            if (stop.load() || !Send(RetText(ret.code, ret.payload), false)) return;
        }
        for (int round = 0; round < options.sendCount; ++round) {
            for (const OutgoingCommand& command : options.sends) {
                if (window != nullptr && !window->Wait()) return;
                if (stop.load()) return;
                std::string text = command.system ? SysText(command.text) : ExeText(command.text);
                if (!Send(text, false)) return;
            }
        }
        for (int i = 0; i < options.flood.count; ++i) {
            if (stop.load() || !Send(FloodText(i, options.flood.bytes), true)) return;
        }
        if (options.flood.count > 0) log->Write({"FLOODED", std::to_string(flooded.load())});
    }

    static void Run(void* argument) {
        auto* self = static_cast<Sender*>(argument);
        self->SendAll();
        self->done.store(true);
    }

    // Logs STALLED <sent> once for each send of the flood that blocks for a second.
    static void Watch(void* argument) {
        auto* self = static_cast<Sender*>(argument);
        Clock::rep reported = 0;
        while (!self->done.load() && !self->stop.load()) {
            lv::platform::SleepMs(50);
            Clock::rep began = self->sendBegan.load();
            if (began == 0 || began == reported) continue;
            if (Clock::now() - Clock::time_point(Clock::duration(began)) < kStallAfter) continue;
            reported = began;
            self->log->Write({"STALLED", std::to_string(self->flooded.load())});
        }
    }
};

bool Exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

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
std::string Converse(lv::platform::net::SocketHandle socket, lv::platform::Lock& sendLock,
                     lv::platform::Semaphore* window, const Options& options, EventLog& log) {
    if (!options.holdReadsUntil.empty()) {
        // A peer that reads nothing: the other side's sends back up into its socket.
        while (!Exists(options.holdReadsUntil)) lv::platform::SleepMs(10);
        log.Write({"READING"});
    }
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

void ServeConnection(lv::platform::net::SocketHandle socket, int index, const Options& options,
                     EventLog& log) {
    log.Write({"CONNECT", std::to_string(index)});
    lv::platform::Lock sendLock;
    // A real viewer does not run ahead of its answers without bound.
    std::optional<lv::platform::Semaphore> window;
    if (options.sendWindow > 0) window.emplace(options.sendWindow, options.sendWindow);
    lv::platform::Semaphore* windowPointer = window ? &*window : nullptr;
    Sender sender{socket, &sendLock, &options, windowPointer, &log};
    lv::platform::NativeThread senderThread;
    lv::platform::NativeThread watchThread;
    if ((!options.sends.empty() && options.sendCount > 0) || !options.unaskedReturns.empty() ||
        options.flood.count > 0) {
        senderThread.Start(&Sender::Run, &sender);
    }
    if (options.flood.count > 0) watchThread.Start(&Sender::Watch, &sender);

    std::string reason = Converse(socket, sendLock, windowPointer, options, log);

    // Closing wakes a sender blocked in a send, the window one that waits for
    // answers; no socket is opened before the join.
    sender.stop.store(true);
    if (windowPointer != nullptr) windowPointer->Release();
    lv::platform::net::Close(socket);
    senderThread.Join();
    watchThread.Join();
    log.Write({"DISCONNECT", std::to_string(index), reason});
}

}  // namespace lv::viewersim
