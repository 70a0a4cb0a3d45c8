// SPDX-License-Identifier: MIT
// Sizes from the caller that do not fit a frame, and sends with no peer: a
// clear error and nothing on the wire, never a crash or a false success.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lvbridge.h"
#include "reliability/reliability.h"

namespace lv::test {
namespace {

constexpr std::uint32_t kHuge[] = {0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u,
                                   0xFFFFFFF4u, 0xFFFFFFF5u, 0xFFFFFFF6u, 0xFFFFFFF7u,
                                   0xFFFFFFF8u, 0xFFFFFFF9u, 0xFFFFFFFAu, 0xFFFFFFFBu,
                                   0xFFFFFFFCu, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu};
constexpr std::uint32_t kSendable[] = {0, 1, 16380, 16384};

// A server listening on a free port, with at most one accepted client.
class HostileSends : public ::testing::Test {
protected:
    void SetUp() override {
        RawPeerServer probe;
        ASSERT_TRUE(probe.Listen(0));
        port_ = probe.Port();
        probe.Close();
        ASSERT_EQ(LvConnectAsServer(port_, 0), LV_OK);
        bytes_.assign(16384, 'b');
        for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>('a' + i % 26);
    }
    void TearDown() override { LvDisconnect(); }

    RawConnection AcceptClient() {
        RawConnection client = RawClient::Connect(port_);
        if (client.Valid() && !WaitUntil([] { return LvAccept() == LV_OK; })) client.Close();
        return client;
    }

    std::uint16_t port_ = 0;
    std::string bytes_;  // only the first 16384 bytes are ever read
};

TEST_F(HostileSends, NothingIsSentWithoutAPeerAndNothingTooLongEver) {
    // Listening, no peer: nothing is sent, and server use does not count that as
    // a broken link (0); a frame longer than the length field holds is refused
    // first. Lengths beyond the buffer are never read.
    for (std::uint32_t n : {0u, 1u, 16380u, 16384u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(LvSendRetCmd(0, bytes_.data(), n), LV_OK);
        EXPECT_EQ(LvSendRaw(bytes_.data(), n), LV_OK);
    }
    for (std::uint32_t n : kHuge) {
        SCOPED_TRACE(n);
        EXPECT_EQ(LvSendRetCmd(0, bytes_.data(), n), LV_INVALID_PARAMETER);
        EXPECT_EQ(LvSendRaw(bytes_.data(), n), LV_OK);  // no field to overflow
    }
    EXPECT_EQ(LvSendAck(), LV_OK);
    EXPECT_EQ(LvSendRetStrA(3, "text"), LV_OK);
    EXPECT_EQ(LvSendRetStrW(3, LVW("text")), LV_OK);
    // A command of ours is refused, and never waits for an answer.
    EXPECT_EQ(LvSendCmdA("Q", "x"), LV_NOT_CONNECTED);
    EXPECT_EQ(LvSendRetCmd(0, nullptr, 5), LV_INVALID_PARAMETER);
    EXPECT_EQ(LvSendRaw(nullptr, 5), LV_INVALID_PARAMETER);

    // A peer that has come and gone leaves the same state.
    RawConnection client = AcceptClient();
    ASSERT_TRUE(client.Valid());
    client.Close();
    ASSERT_TRUE(WaitUntil([] { return LvAvailableBytes() == -1; }));
    EXPECT_EQ(LvSendAck(), LV_OK);
    EXPECT_EQ(LvSendRetCmd(0, "x", 1), LV_OK);
    EXPECT_EQ(LvSendRaw("x", 1), LV_OK);
    EXPECT_EQ(LvSendCmdA("Q", "x"), LV_NOT_CONNECTED);
}

TEST_F(HostileSends, LengthTableWithAPeer) {
    RawConnection client = AcceptClient();
    ASSERT_TRUE(client.Valid());
    for (std::uint32_t n : kSendable) {
        SCOPED_TRACE(n);
        ASSERT_EQ(LvSendRetCmd(4, bytes_.data(), n), LV_OK);
        std::string expected = "RET 4," + std::to_string(n) + "," + bytes_.substr(0, n);
        EXPECT_EQ(client.ReadFrame(), std::optional<std::string>(expected));
        ASSERT_EQ(LvSendRaw(bytes_.data(), n), LV_OK);
        if (n > 0) {
            EXPECT_EQ(client.ReadExact(n), std::optional<std::string>(bytes_.substr(0, n)));
        }
    }
    // Too long for the length field: refused, and nothing of it reaches the wire
    // (the next bytes the client sees are the acknowledgement sent afterwards).
    for (std::uint32_t n : kHuge) {
        SCOPED_TRACE(n);
        EXPECT_EQ(LvSendRetCmd(0, bytes_.data(), n), LV_INVALID_PARAMETER);
    }
    ASSERT_EQ(LvSendAck(), LV_OK);
    EXPECT_EQ(client.ReadFrame(), std::optional<std::string>("RET 0,6,OK_ACK"));
}

}  // namespace
}  // namespace lv::test
