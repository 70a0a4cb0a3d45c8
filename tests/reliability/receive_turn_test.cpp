// SPDX-License-Identifier: MIT
// Who reads the link. On an idle link the dispatcher holds the receive turn,
// blocked in its own receive; a command that begins then gets its RET frame
// through the dispatcher, or takes the turn as soon as the dispatcher leaves
// it. Every command here begins while the dispatcher reads, so that hand-over
// happens in every round: a RET frame the dispatcher posted just before it left
// the turn must reach the command that takes the turn next, which would
// otherwise wait in a receive for an answer that has come already (a loaded
// machine shows it: several of these programs at once).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "bridge/core/bridge_state.h"
#include "lvbridge.h"
#include "reliability/last_response.h"
#include "reliability/reliability.h"

namespace lv::test {
namespace {

using namespace std::chrono_literals;

// True once another thread (the dispatcher, in its receive) holds the turn.
bool TurnHeldElsewhere() {
    lv::bridge::LinkReader& reader = lv::bridge::Receiver();
    if (!reader.TryTake()) return true;
    reader.Leave();
    return false;
}

TEST(ReceiveTurn, CommandsThatBeginWhileTheDispatcherReads) {
    RawPeerServer server;
    ASSERT_TRUE(server.Listen(0));
    ASSERT_EQ(LvConnectA("127.0.0.1", server.Port(), 0, nullptr, nullptr), LV_OK);
    RawConnection connection = server.Accept();
    ASSERT_TRUE(connection.Valid());
    // The peer answers every command at once with its argument text.
    std::thread peer([&connection] {
        while (std::optional<std::string> frame = connection.ReadFrame(120s)) {
            std::size_t open = frame->find('(');
            std::size_t close = frame->rfind(')');
            if (open == std::string::npos || close == std::string::npos) break;
            std::string text = frame->substr(open + 1, close - open - 1);
            if (!connection.SendFrame("RET 0," + std::to_string(text.size()) + "," + text)) break;
        }
    });
    const int rounds = Rounds(3000, 300, 1000);
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(WaitUntil(TurnHeldElsewhere)) << "round " << round;
        const std::string token = "T" + std::to_string(round);
        auto command = std::async(std::launch::async, [&token] {
            LvResult r = LvSendCmdA("C", token.c_str());
            return std::make_pair(r, ResponseText());
        });
        if (command.wait_for(60s) != std::future_status::ready) {
            std::fprintf(stderr, "round %d: the command waits for an answer that came\n", round);
            std::fflush(stderr);
            std::abort();
        }
        auto [r, response] = command.get();
        ASSERT_EQ(r, LV_OK) << "round " << round;
        ASSERT_EQ(response, token) << "round " << round;
    }
    EXPECT_EQ(LvDisconnect(), LV_OK);
    peer.join();  // its read ends with the link
}

// A command of another thread that goes out on a link as soon as the connect
// has made it, before the connect has started the link's threads: the connect
// must not wait for the peer's answer to it. This peer, like many, takes the
// connection and answers only once the connect has returned.
TEST(ReceiveTurn, CommandsThatGoOutWhileTheConnectStartsTheLink) {
    RawPeerServer server;
    ASSERT_TRUE(server.Listen(0));
    const int rounds = Rounds(2000, 200, 500);
    for (int round = 0; round < rounds; ++round) {
        const std::string token = "L" + std::to_string(round);
        std::atomic<bool> stop{false};
        auto command = std::async(std::launch::async, [&token, &stop] {
            LvResult r = LV_NOT_CONNECTED;
            while (r == LV_NOT_CONNECTED && !stop) r = LvSendCmdA("C", token.c_str());
            return std::make_pair(r, r == LV_OK ? ResponseText() : std::string());
        });
        auto connect = std::async(std::launch::async, [&server] {
            return LvConnectA("127.0.0.1", server.Port(), 0, nullptr, nullptr);
        });
        // A round that stops early lets the command thread go.
        struct Stop {
            std::atomic<bool>& flag;
            ~Stop() { flag = true; }
        } stopOnExit{stop};
        if (connect.wait_for(60s) != std::future_status::ready) {
            std::fprintf(stderr, "round %d: the connect waits for the answer to a command\n",
                         round);
            std::fflush(stderr);
            std::abort();
        }
        ASSERT_EQ(connect.get(), LV_OK) << "round " << round;
        RawConnection connection = server.Accept();
        ASSERT_TRUE(connection.Valid()) << "round " << round;
        std::optional<std::string> frame = connection.ReadFrame(120s);
        ASSERT_TRUE(frame.has_value()) << "round " << round;
        ASSERT_NE(frame->find("(" + token + ")"), std::string::npos) << *frame;
        ASSERT_TRUE(connection.SendFrame("RET 0," + std::to_string(token.size()) + "," + token));
        auto [r, response] = command.get();
        ASSERT_EQ(r, LV_OK) << "round " << round;
        ASSERT_EQ(response, token) << "round " << round;
        ASSERT_EQ(LvDisconnect(), LV_OK);
    }
}

}  // namespace
}  // namespace lv::test
