// SPDX-License-Identifier: MIT
// Server mode before and while it starts listening. Runs in its own process:
// the first test needs a library that has never listened.
#include <gtest/gtest.h>

#include "lvbridge.h"
#include "server_peer.h"

namespace lv::test {
namespace {

TEST(ServerStartTest, NothingIsServedBeforeListening) {
    EXPECT_EQ(LvAccept(), LV_HOST_NOT_FOUND);
    EXPECT_EQ(LvAvailableBytes(), -1);
    EXPECT_EQ(ReadPetition().result, LV_NO_DATA);
    LvReceivedCommand record;
    EXPECT_EQ(LvRecvCmd(&record), 0);
    // Without a connection and without a listening socket a send breaks.
    EXPECT_EQ(LvSendAck(), LV_COMMUNICATION_BROKEN);
}

TEST(ServerStartTest, FlagsAreRefusedAndNothingListens) {
    std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(LvConnectAsServer(port, 1), LV_INVALID_PARAMETER);
    EXPECT_EQ(LvConnectAsServer(port, 0x80000000u), LV_INVALID_PARAMETER);
    EXPECT_EQ(LvAccept(), LV_HOST_NOT_FOUND);
    EXPECT_FALSE(RawClient::Connect(port, std::chrono::milliseconds(0)).Valid());
}

TEST(ServerStartTest, PortInUseGivesHostNotFound) {
    RawPeerServer busy;
    ASSERT_TRUE(busy.Listen(0));
    EXPECT_EQ(LvConnectAsServer(busy.Port(), 0), LV_HOST_NOT_FOUND);
    EXPECT_EQ(LvAccept(), LV_HOST_NOT_FOUND);
}

TEST(ServerStartTest, ListeningWithoutPeer) {
    std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
    // The listening socket does not block: no peer, no wait.
    EXPECT_EQ(LvAccept(), LV_NOT_CONNECTED);
    EXPECT_EQ(LvAccept(), LV_NOT_CONNECTED);
    EXPECT_EQ(LvAvailableBytes(), -1);
    // With a listening socket, a send without a peer is not a broken link.
    EXPECT_EQ(LvSendAck(), LV_OK);

    // The port given is the one listened on.
    RawConnection client = ConnectAndAccept(port);
    ASSERT_TRUE(client.Valid());
    ASSERT_EQ(LvSendAck(), LV_OK);
    EXPECT_EQ(client.ReadExact(18), FromHex("0E 00 00 00") + "RET 0,6,OK_ACK");
    LvDisconnect();
}

}  // namespace
}  // namespace lv::test
