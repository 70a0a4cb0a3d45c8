// SPDX-License-Identifier: MIT
// Peers that lie with RET frames: answers nobody asked for must not reach a
// command of a later connection (client connect or server accept), and a RET
// text without a readable code is an invalid response, never success.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "lvbridge.h"
#include "reliability/last_response.h"
#include "support/callback_log.h"
#include "reliability/reliability.h"
#include "support/viewer_sim.h"

namespace lv::test {
namespace {

using namespace std::chrono_literals;

class HostileReturns : public ::testing::Test {
protected:
    void SetUp() override {
        Callbacks().Reset();
        while (LvIsConnectionBroken() != 0) {
        }
    }
    void TearDown() override { LvDisconnect(); }
};

// The liar sends three RET frames nobody asked for, then a command of its own:
// once the callback has that command, the reader has taken all three.
TEST_F(HostileReturns, StaleReturnsOfAnEarlierConnectionAnswerNothingOfTheNext) {
    const std::string before = ResponseText();
    ViewerSim liar;
    ASSERT_TRUE(liar.Start({"--send-ret", "7,stale one", "--send-ret", "8,stale two", "--send-ret",
                            "9,stale three", "--send", "DONE()"}))
        << liar.Error();
    ASSERT_EQ(LvConnectA("127.0.0.1", liar.Port(), 0, &EchoCommand, &RecordBroken), LV_OK);
    ASSERT_TRUE(Callbacks().WaitCommands(1, kNetWait));
    ASSERT_EQ(LvDisconnect(), LV_OK);

    ViewerSim honest;
    ASSERT_TRUE(honest.Start({"--version-text", "honest 1.0"})) << honest.Error();
    ASSERT_EQ(LvConnectA("127.0.0.1", honest.Port(), 0, &EchoCommand, &RecordBroken), LV_OK);
    // None of the stale frames became the response: it is still the last command's.
    EXPECT_EQ(ResponseText(), before);
    EXPECT_EQ(LvSendCmdA("ECHO", "first"), LV_OK);
    EXPECT_EQ(ResponseText(), "first");
    char* version = nullptr;
    ASSERT_EQ(LvGetRemoteProductVersionA(&version), LV_OK);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, "honest 1.0");
    LvFreeA(version);
    // Still in step afterwards.
    for (const char* word : {"second", "third", "fourth"}) {
        EXPECT_EQ(LvSendCmdA("ECHO", word), LV_OK);
        EXPECT_EQ(ResponseText(), word);
    }
}

// The same in server mode: a client's unasked RET frames do not answer the
// caller's command to the next client it accepts.
TEST_F(HostileReturns, StaleReturnsOfAnEarlierPeerAnswerNothingOfTheNextAccepted) {
    RawPeerServer probe;  // finds a free port for the server
    ASSERT_TRUE(probe.Listen(0));
    std::uint16_t port = probe.Port();
    probe.Close();
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);

    RawConnection liar = RawClient::Connect(port);
    ASSERT_TRUE(liar.Valid());
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    ASSERT_TRUE(liar.SendFrame("RET 7,5,stale") && liar.SendFrame("RET 8,5,stale") &&
                liar.SendFrame("EXE DONE()\n"));
    // The command comes behind the RET frames: once it is kept, they were read.
    ASSERT_TRUE(WaitUntil([] { return LvAvailableBytes() > 0; }));
    liar.Close();
    ASSERT_TRUE(WaitUntil([] { return LvAvailableBytes() == -1; }));

    RawConnection next = RawClient::Connect(port);
    ASSERT_TRUE(next.Valid());
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    auto asked = std::async(std::launch::async, [] {
        LvResult r = LvSendCmdA("Ask", "");
        return std::make_pair(r, ResponseText());
    });
    ASSERT_EQ(next.ReadFrame(), std::optional<std::string>("EXE Ask()\n"));
    ASSERT_TRUE(next.SendFrame("RET 0,5,fresh"));
    ASSERT_EQ(asked.wait_for(kNetWait), std::future_status::ready);
    EXPECT_EQ(asked.get(), std::make_pair(LvResult{LV_OK}, std::string("fresh")));
    LvDisconnect();
}

// RET texts whose code cannot be read give -10 and no response; a readable code
// is passed on as before.
TEST_F(HostileReturns, ReturnWithoutAReadableCodeIsAnInvalidResponse) {
    struct Case {
        std::string text;
        LvResult result;
        std::string response;
    };
    const Case cases[] = {
        // An empty code field reads as 0, as the protocol has it (a peer can say
        // 0 just as well).
        {"RET ", LV_OK, ""},
        {"RET ,", LV_OK, ""},
        {"RET ,x", LV_OK, ""},
        {"RET ,2,ab", LV_OK, "ab"},
        {"RET x,2,ab", LV_INVALID_RESPONSE, ""},
        {"RET -3,2,ab", LV_INVALID_RESPONSE, ""},
        // A code beyond the 32-bit codes would wrap to a library code (-6 here).
        {"RET 4294967290,2,ab", LV_INVALID_RESPONSE, ""},
        {"RET 2147483648,2,ab", LV_INVALID_RESPONSE, ""},
        {"RET 2147483647,2,ab", 2147483647, "ab"},
        {"RET 0", LV_OK, ""},
        {"RET 5,", 5, ""},
        {"RET 0,2,ok", LV_OK, "ok"},
    };
    RawPeerServer server;
    ASSERT_TRUE(server.Listen(0));
    ASSERT_EQ(LvConnectA("127.0.0.1", server.Port(), 0, &EchoCommand, &RecordBroken), LV_OK);
    RawConnection peer = server.Accept();
    ASSERT_TRUE(peer.Valid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto asked = std::async(std::launch::async, [] {
            LvResult r = LvSendCmdA("Ask", "");
            return std::make_pair(r, ResponseText());
        });
        ASSERT_EQ(peer.ReadFrame(), std::optional<std::string>("EXE Ask()\n"));
        ASSERT_TRUE(peer.SendFrame(c.text));
        ASSERT_EQ(asked.wait_for(kNetWait), std::future_status::ready);
        EXPECT_EQ(asked.get(), std::make_pair(c.result, c.response));
    }
}

}  // namespace
}  // namespace lv::test
