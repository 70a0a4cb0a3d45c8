// SPDX-License-Identifier: MIT
#include "bridge/core/frame_trace.h"

#include <mutex>
#include <new>
#include <string>

#include "bridge/core/frame_length.h"
#include "platform/trace_file.h"

namespace lv::bridge {
namespace detail {
// Keeps the single trace file of the process, and the flag that lets the inline tracing calls skip
// all work while tracing is off. StartFrameTrace opens the file and raises the flag last;
// EndFrameTrace lowers it and closes the file. In between, writers format their line without the
// lock, and Append writes it under the lock. The flag is read outside that lock, so a writer may
// arrive after the close: Append therefore looks again at whether the file is open.
constinit std::atomic<bool> frameTraceOn{false};
}  // namespace detail

namespace {

struct TraceState {
    std::mutex lock;
    platform::AppendFile file;
    std::string path;
    std::uint64_t size = 0;

    // With the lock held.
    void Rotate() {
        file.Close();
        const std::string old = path + ".old";
        platform::RenameReplacing(path.c_str(), old.c_str());
        size = 0;
        if (file.Open(path.c_str())) size = file.Size();
    }
};

// Made on first use and never destroyed: a reader that ends while the library is
// unloaded still finds it, whatever the order in which the library's objects go.
// The file is closed as each link ends, and the path given back then.
TraceState& State() {
    alignas(TraceState) static unsigned char storage[sizeof(TraceState)];
    static TraceState* state = new (storage) TraceState();
    return *state;
}

}  // namespace

void StartFrameTrace() {
    std::string path;
    bool wanted = platform::ReadEnvironment(kTraceVariable, path) && !path.empty();
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    detail::frameTraceOn.store(false, std::memory_order_relaxed);
    state.file.Close();
    state.path.clear();
    if (!wanted || !state.file.Open(path.c_str())) return;
    state.path = path;
    state.size = state.file.Size();
    if (state.size >= trace::kTraceFileLimit) state.Rotate();
    if (state.file.IsOpen()) detail::frameTraceOn.store(true, std::memory_order_relaxed);
}

void EndFrameTrace() {
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    detail::frameTraceOn.store(false, std::memory_order_relaxed);
    state.file.Close();
    std::string().swap(state.path);
}

namespace detail {

namespace {

void Append(const std::string& line) {
    TraceState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.file.IsOpen()) return;
    // Tested before the write, so a line is not split across two files: at 1048500 bytes a
    // 100-byte line would reach 1048600, above 1048576, and goes to the new file. An empty file
    // takes its line whatever the length.
    if (state.size + line.size() > trace::kTraceFileLimit && state.size > 0) state.Rotate();
    // Rotate can fail to reopen the path, hence the second look; size counts only writes that
    // succeeded.
    if (state.file.IsOpen() && state.file.Write(line.data(), line.size())) {
        state.size += line.size();
    }
}

}  // namespace

void WriteTraceLine(trace::Direction direction, std::uint32_t length, std::string_view first,
                    std::string_view second) {
    Append(
        trace::FormatTraceLine(trace::TraceClockMicroseconds(), direction, length, first, second));
}

void WriteRawTraceLines(trace::Direction direction, std::string_view bytes) {
    while (bytes.size() >= 4) {
        // Held in 64 bits so that adding 4 to a length near 2^32 cannot wrap and pass the check
        // below. Ten bytes whose length field says 3 give one frame line, and the 3 bytes left
        // over become a raw line.
        const std::uint64_t length =
            FrameLengthAt(reinterpret_cast<const unsigned char*>(bytes.data()));
        if (4 + length > bytes.size()) break;
        WriteTraceLine(direction, static_cast<std::uint32_t>(length), bytes.substr(4, length), {});
        bytes.remove_prefix(4 + length);
    }
    if (!bytes.empty()) {
        Append(trace::FormatRawTraceLine(trace::TraceClockMicroseconds(), direction, bytes));
    }
}

}  // namespace detail
}  // namespace lv::bridge
