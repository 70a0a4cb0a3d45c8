// SPDX-License-Identifier: MIT
// LV_TRACE: the library's frame trace of a session with the stand-in viewer,
// set against the viewer's own --trace of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/core/frame_trace_line.h"
#include "lvbridge.h"
#include "support/callback_log.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/viewer_sim.h"

namespace lv::test {
namespace {

constexpr const char* kTrace = "LV_TRACE";

struct TraceLine {
    double seconds = 0;
    std::string rest;  // the line after its time
};

// The complete lines of a trace file (none when there is no file).
std::vector<TraceLine> ReadTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::string text = ReadWholeFile(path).value_or("");
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::size_t blank = line.find(' ');
        TraceLine parsed;
        parsed.seconds = std::strtod(line.substr(0, blank).c_str(), nullptr);
        parsed.rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        lines.push_back(parsed);
    }
    return lines;
}

std::vector<std::string> Rests(const std::vector<TraceLine>& lines) {
    std::vector<std::string> rests;
    for (const TraceLine& line : lines) rests.push_back(line.rest);
    return rests;
}

// The same line seen from the other end of the link.
std::string Mirrored(const std::string& rest) {
    if (rest.rfind("in ", 0) == 0) return "out " + rest.substr(3);
    if (rest.rfind("out ", 0) == 0) return "in " + rest.substr(4);
    return rest;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FrameTraceTest : public ::testing::Test {
protected:
    void SetUp() override { Callbacks().Reset(); }
    void TearDown() override { LvDisconnect(); }

    void StartSim(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--trace", simTrace});
        ASSERT_TRUE(sim.Start(args)) << sim.Error();
    }
    void Connect(LvCommandCallback onCommand = &RecordCommand) {
        ASSERT_EQ(LvConnectA("127.0.0.1", sim.Port(), 0, onCommand, &RecordBroken), LV_OK);
    }
    // Disconnects and waits until the viewer has seen the link end (its trace is then whole).
    void Disconnect(int index) {
        ASSERT_EQ(LvDisconnect(), LV_OK);
        ASSERT_TRUE(sim.WaitForLogLine([&](const LogLine& l) {
                           return l.Is("DISCONNECT", std::to_string(index));
                       })
                        .has_value());
    }

    TempDir dir{"lvtrace"};
    std::string libTrace = dir.File("lib.trace");
    std::string simTrace = dir.File("sim.trace");
    ViewerSim sim;
};

// A session with a callback exchange, a large command and answer, a system
// command: the library writes one line per frame, and the viewer's trace of
// the same session holds the same lines with the directions swapped.
TEST_F(FrameTraceTest, BothEndsTraceTheSameSession) {
    ScopedEnvironment env(kTrace, libTrace);
    StartSim({"--send", "NOTIFY(hello world)"});
    Connect();
    ASSERT_TRUE(Callbacks().WaitCommands(1, ViewerSim::kLogTimeout));
    // Its answer (sent after the callback) has reached the viewer.
    ASSERT_TRUE(sim.WaitForLogLine([](const LogLine& l) { return l.Is("RET", "0"); }).has_value());
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "\"harbour.lws\""), LV_OK);
    EXPECT_EQ(LvSendCmdA("MOVE_TO", "100,10000200,0,0,0,0,0,0,0,0"), LV_OK);
    const std::string big(300000, 'b');
    EXPECT_EQ(LvSendCmdA("ECHO", big.c_str()), LV_OK);
    EXPECT_EQ(LvWaitFor(), LV_OK);
    Disconnect(1);

    std::vector<TraceLine> lib = ReadTrace(libTrace);
    const std::vector<std::string> expected = {
        "in EXE NOTIFY 24 EXE NOTIFY(hello world)\\n",
        "out RET 0 10 RET 0,2,OK",
        "out EXE OPEN_SCENARIO 33 EXE OPEN_SCENARIO(\"harbour.lws\")\\n",
        "in RET 0 8 RET 0,0,",
        "out EXE MOVE_TO 42 EXE MOVE_TO(100,10000200,0,0,0,0,0,0,0,0)\\n",
        "in RET 0 8 RET 0,0,",
        "out EXE ECHO 300011 EXE ECHO(" + std::string(55, 'b') + "...",
        "in RET 0 300013 RET 0,300000," + std::string(51, 'b') + "...",
        "out SYS FLUSH 10 SYS FLUSH\\n",
        "in RET 0 8 RET 0,0,",
    };
    EXPECT_EQ(Rests(lib), expected);
    for (std::size_t i = 1; i < lib.size(); ++i) EXPECT_LE(lib[i - 1].seconds, lib[i].seconds) << i;

    std::vector<std::string> mirrored;
    for (const TraceLine& line : ReadTrace(simTrace)) mirrored.push_back(Mirrored(line.rest));
    EXPECT_EQ(mirrored, expected);
}

// Bytes sent as they are: each whole frame among them is traced as the peer
// reads it, and what is left over (here the start of a frame) as raw bytes.
TEST_F(FrameTraceTest, RawSendsAreTracedFrameByFrame) {
    ScopedEnvironment env(kTrace, libTrace);
    StartSim();
    Connect();
    auto frame = [](const std::string& text) {
        const auto n = static_cast<std::uint32_t>(text.size());
        std::string bytes{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                          static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
        return bytes + text;
    };
    const std::string two = frame("EXE PING()\n") + frame("SYS FLUSH\n");
    ASSERT_EQ(LvSendRaw(two.data(), static_cast<uint32_t>(two.size())), LV_OK);
    const std::string cut = frame("EXE LATE()\n").substr(0, 9);
    ASSERT_EQ(LvSendRaw(cut.data(), static_cast<uint32_t>(cut.size())), LV_OK);
    ASSERT_EQ(LvSendRaw("??", 2), LV_OK);
    ASSERT_EQ(LvSendRaw(nullptr, 0), LV_OK);
    // Both whole frames have been answered and read.
    ASSERT_TRUE(
        sim.WaitForLogLine([](const LogLine& l) { return l.Is("EXE", "PING"); }).has_value());
    Disconnect(1);

    std::vector<std::string> out;
    for (const std::string& rest : Rests(ReadTrace(libTrace))) {
        if (rest.rfind("out ", 0) == 0) out.push_back(rest);
    }
    const std::vector<std::string> expected = {
        "out EXE PING 11 EXE PING()\\n",
        "out SYS FLUSH 10 SYS FLUSH\\n",
        "out raw - 9 \\x0B\\x00\\x00\\x00EXE L",
        "out raw - 2 ??",
    };
    EXPECT_EQ(out, expected);
}

// The variable is read as a connection starts, never per frame: set during a
// connection it changes nothing until the next one; unset, no file is opened.
TEST_F(FrameTraceTest, ReadOncePerConnection) {
    ScopedEnvironment env;
    env.Unset(kTrace);
    StartSim();
    Connect();
    env.Set(kTrace, libTrace);
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "a"), LV_OK);
    Disconnect(1);
    EXPECT_FALSE(std::filesystem::exists(libTrace));

    Connect();
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "b"), LV_OK);
    env.Unset(kTrace);
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "c"), LV_OK);
    Disconnect(2);
    std::vector<std::string> traced = Rests(ReadTrace(libTrace));
    EXPECT_TRUE(Contains(traced, "out EXE OPEN_SCENARIO 21 EXE OPEN_SCENARIO(b)\\n"));
    EXPECT_TRUE(Contains(traced, "out EXE OPEN_SCENARIO 21 EXE OPEN_SCENARIO(c)\\n"));
    EXPECT_EQ(traced.size(), 4u);

    Connect();
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "d"), LV_OK);
    Disconnect(3);
    EXPECT_EQ(ReadTrace(libTrace).size(), 4u);
}

// A trace file stays bounded: one that has reached the limit is moved aside to
// "<name>.old" as the next connection opens it, and so is one that reaches it
// during a connection.
TEST_F(FrameTraceTest, FileIsBounded) {
    const auto limit = static_cast<std::size_t>(trace::kTraceFileLimit);
    const std::string full(limit, 'x');
    ASSERT_TRUE(WriteWholeFile(libTrace, full));
    ScopedEnvironment env(kTrace, libTrace);
    StartSim();
    Connect();
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "a"), LV_OK);
    EXPECT_EQ(ReadWholeFile(libTrace + ".old").value_or("").size(), limit);
    EXPECT_EQ(ReadTrace(libTrace).size(), 2u);

    // Nearly full: the first line of this connection no longer fits.
    Disconnect(1);
    ASSERT_TRUE(WriteWholeFile(libTrace, std::string(limit - 60, 'y') + "\n"));
    Connect();
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "b"), LV_OK);
    Disconnect(2);
    std::string old = ReadWholeFile(libTrace + ".old").value_or("");
    EXPECT_LE(old.size(), limit);
    EXPECT_EQ(old.substr(0, 3), "yyy");
    std::vector<std::string> traced = Rests(ReadTrace(libTrace));
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.back(), "in RET 0 8 RET 0,0,");
}

}  // namespace
}  // namespace lv::test
