// SPDX-License-Identifier: MIT
#include "session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "answers.h"
#include "frame_io.h"
#include "frame_text.h"
#include "ready_file.h"

namespace lv::viewersim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one send of the flood may block before the peer reports a stall.
constexpr auto kStallAfter = std::chrono::seconds(1);

// How often the stall watch looks again.
constexpr auto kWatchStep = std::chrono::milliseconds(50);

// --send-window: how many of our commands may still go out before an answer comes back.
class SendWindow {
public:
    explicit SendWindow(int size) : size_(size), free_(size) {}

    // Takes a place for the next command, waiting for an answer to free one; false
    // once the window is closed.
    bool Take() {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] { return closed_ || free_ > 0; });
        if (closed_) return false;
        --free_;
        return true;
    }
    // An answer came back. Answers to nothing of ours never widen the window past its size.
    void Give() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (free_ < size_) ++free_;
        changed_.notify_one();
    }
    void Close() {
        std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int size_;
    int free_;
    bool closed_ = false;
};

std::string FloodText(int index, std::uint32_t bytes) {
    std::string args = std::to_string(index) + ",";
    if (args.size() < bytes) args.append(bytes - args.size(), 'x');
    return ExeText("FLOOD(" + args + ")");
}

struct Sender {
    Stream* stream;
    std::mutex* sendLock;
    const Options* options;
    SendWindow* window;  // or none
    EventLog* log;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // The flood's progress, for the stall watch: frames sent, and when the
    // send under way began (0: none under way).
    std::atomic<int> flooded{0};
    std::atomic<Clock::rep> sendBegan{0};

    bool Send(const std::string& text, bool counted) {
        if (counted) sendBegan.store(Clock::now().time_since_epoch().count());
        bool ok = WriteFrame(*stream, *sendLock, text);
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
                if (window != nullptr && !window->Take()) return;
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

    void Run() {
        SendAll();
        done.store(true);
    }

    // Logs STALLED <sent> once for each send of the flood that blocks for a second.
    void Watch() {
        Clock::rep reported = 0;
        while (!done.load() && !stop.load()) {
            std::this_thread::sleep_for(kWatchStep);
            Clock::rep began = sendBegan.load();
            if (began == 0 || began == reported) continue;
            if (Clock::now() - Clock::time_point(Clock::duration(began)) < kStallAfter) continue;
            reported = began;
            log->Write({"STALLED", std::to_string(flooded.load())});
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

// Waits --answer-delay-ms before an answer; with --talk-every-ms, says PROGRESS meanwhile
// (answers to those are read with the next frames). False when a send failed.
bool DelayAnswer(Stream& stream, std::mutex& sendLock, const Options& options) {
    const auto began = Clock::now();
    const auto until = began + std::chrono::milliseconds(options.answerDelayMs);
    if (options.talkEveryMs <= 0) {
        std::this_thread::sleep_until(until);
        return true;
    }
    const auto step = std::chrono::milliseconds(options.talkEveryMs);
    for (auto next = began + step; next < until; next += step) {
        std::this_thread::sleep_until(next);
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
        if (!WriteFrame(stream, sendLock, ExeText("PROGRESS(" + std::to_string(waited) + ")"))) {
            return false;
        }
    }
    std::this_thread::sleep_until(until);
    return true;
}

// Reads and answers frames until the connection ends; returns why it ended.
std::string Converse(Stream& stream, std::mutex& sendLock, SendWindow* window,
                     const Options& options, EventLog& log) {
    if (!options.holdReadsUntil.empty()) {
        // A peer that reads nothing: the other side's sends back up into its socket.
        WaitForFile(options.holdReadsUntil);
        log.Write({"READING"});
    }
    int frames = 0;
    for (;;) {
        ReadResult read = ReadFrame(stream, options.maxFrameBytes);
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
        if (window != nullptr && frame.kind == FrameKind::Ret) window->Give();
        if (options.dropAt > 0 && frames == options.dropAt) return "drop-at";
        if (options.crashAt > 0 && frames == options.crashAt) {
            // Ends right after a receive has returned, in the thread that
            // receives, and holding the send lock: no receive or send is under
            // way in any thread when the process goes. (Wine's server keeps
            // the socket open when a thread is killed inside one of them.)
            sendLock.lock();
            std::_Exit(137);
        }
        if (frame.command) {
            const bool delayed = options.answerDelayMs > 0 &&
                                 (options.delayOnly.empty() || (frame.kind == FrameKind::Exe &&
                                                                frame.name == options.delayOnly));
            if (delayed && !DelayAnswer(stream, sendLock, options)) {
                return "send-failed";
            }
            Answer answer = AnswerFor(frame, options);
            if (!WriteFrame(stream, sendLock, RetText(answer.code, answer.payload)))
                return "send-failed";
        }
        if (options.closeAfter > 0 && frames == options.closeAfter) return "close-after";
    }
}

}  // namespace

void ServeConnection(Stream& stream, int index, const Options& options, EventLog& log) {
    log.Write({"CONNECT", std::to_string(index)});
    std::mutex sendLock;
    // A real viewer does not run ahead of its answers without bound.
    std::optional<SendWindow> window;
    if (options.sendWindow > 0) window.emplace(options.sendWindow);
    SendWindow* windowPointer = window ? &*window : nullptr;
    Sender sender{&stream, &sendLock, &options, windowPointer, &log};
    std::thread senderThread;
    std::thread watchThread;
    if ((!options.sends.empty() && options.sendCount > 0) || !options.unaskedReturns.empty() ||
        options.flood.count > 0) {
        senderThread = std::thread(&Sender::Run, &sender);
    }
    if (options.flood.count > 0) watchThread = std::thread(&Sender::Watch, &sender);

    std::string reason = Converse(stream, sendLock, windowPointer, options, log);

    // Closing wakes a sender blocked in a send, the window one that waits for
    // answers; no socket is opened before the join.
    sender.stop.store(true);
    if (windowPointer != nullptr) windowPointer->Close();
    stream.Close();
    if (senderThread.joinable()) senderThread.join();
    if (watchThread.joinable()) watchThread.join();
    log.Write({"DISCONNECT", std::to_string(index), reason});
}

}  // namespace lv::viewersim
