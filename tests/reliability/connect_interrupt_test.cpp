// SPDX-License-Identifier: MIT
// LvDisconnect from another thread while LvConnectA waits for a peer that does
// not answer its handshake (a listener whose accept queue is full), or for a
// name server that does not answer (linux, in namespaces of the probe's own):
// the connect ends at once with -5, the disconnect returns, and a connect after
// it works.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>

#include "lvbridge.h"
#include "reliability/reliability.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/full_listener.h"
#include "support/program_path.h"

namespace lv::test {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(ConnectInterrupt, DisconnectEndsAConnectThatWaitsForItsHandshake) {
    const int rounds = Rounds(5, 2);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FullListener full;
        ASSERT_TRUE(full.Open()) << "the listener's queue never filled";
        auto connect = std::async(std::launch::async, [&] {
            return LvConnectA("127.0.0.1", full.Port(), 0, nullptr, nullptr);
        });
        // The library's handshake is on its way and gets no answer.
        ASSERT_TRUE(WaitUntil([&] { return full.SomeoneElseConnecting(); }));
        const Clock::time_point start = Clock::now();
        auto disconnect = std::async(std::launch::async, [] { return LvDisconnect(); });
        // Without the interruption both wait for the system's SYN retries (about
        // two minutes); the bound only tells such a wait from a prompt end.
        ASSERT_EQ(disconnect.wait_for(kNetWait), std::future_status::ready)
            << "LvDisconnect waits for the connect";
        EXPECT_EQ(disconnect.get(), LV_OK);
        const long long disconnectMs = MsSince(start);
        ASSERT_EQ(connect.wait_for(kNetWait), std::future_status::ready) << "the connect hangs";
        EXPECT_EQ(connect.get(), LV_HOST_NOT_FOUND);
        std::cout << "[ measured ] LvDisconnect returned after " << disconnectMs
                  << " ms, the connect after " << MsSince(start) << " ms" << std::endl;
        // The next connect is not affected by the one that was ended.
        RawPeerServer viewer;
        ASSERT_TRUE(viewer.Listen(0));
        ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, nullptr, nullptr), LV_OK);
        EXPECT_TRUE(viewer.Accept().Valid());
        EXPECT_EQ(LvDisconnect(), LV_OK);
        while (LvIsConnectionBroken() != 0) {
        }
    }
}

#ifndef _WIN32
TEST(ConnectInterrupt, DisconnectEndsANameLookUpThatGetsNoAnswer) {
    TempDir scratch("lvlookup");
    ChildProcess probe;
    ASSERT_TRUE(probe.Start(ProgramPath("lv-lookup-probe"), {scratch.Path().string()}, {}))
        << probe.Error();
    // The probe bounds its own steps; this bounds the probe.
    std::optional<int> code = probe.WaitExit(4 * kNetWait);
    ASSERT_TRUE(code.has_value()) << "the probe hangs";
    EXPECT_EQ(*code, 0);
}
#endif

}  // namespace
}  // namespace lv::test
