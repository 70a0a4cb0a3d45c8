// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bridge/core/result_code.h"
#include "bridge/core/socket_channel.h"
#include "core/connected_channel.h"
#include "support/raw_socket.h"

using namespace lv::bridge;
using lv::test::ConnectedChannel;
using lv::test::RawClient;
using lv::test::RawConnection;
using lv::test::RawPeerServer;
namespace net = lv::platform::net;

namespace {

std::uint16_t FreePort() {
    RawPeerServer probe;
    EXPECT_TRUE(probe.Listen());
    return probe.Port();
}

}  // namespace

TEST(SocketChannel, IsDottedAddress) {
    struct Case {
        const char* text;
        bool dotted;
        std::uint8_t bytes[4];
    } cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"192.168.10.254", true, {192, 168, 10, 254}},
        {"localhost", false, {}},
        {"1.2.3.256", false, {}},
        {"10.0.0.300", false, {}},
        {"1..2.3", false, {}},
        {"1.2.3.4.5", true, {1, 2, 3, 4}},  // text after a fourth dot is not examined
        {"1.2.3.4.x", true, {1, 2, 3, 4}},
        {"123.123.123.1234", false, {}},  // 16 characters: always a name
        {"10.1", false, {}},              // fewer than four groups: a name
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(SocketChannel::IsDottedAddress(c.text, out), c.dotted) << c.text;
        if (c.dotted) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.bytes[i]) << c.text << " byte " << i;
        }
    }
}

TEST(SocketChannel, LinkBrokenMappingDependsOnServerUse) {
    struct Case {
        net::NetError error;
        bool brokenAsClient;
        bool brokenAsServer;
    } cases[] = {
        {net::NetError::None, false, false},      {net::NetError::NetDown, true, true},
        {net::NetError::NetReset, true, true},    {net::NetError::ConnReset, true, true},
        {net::NetError::Shutdown, true, true},    {net::NetError::TimedOut, true, true},
        {net::NetError::WouldBlock, true, false}, {net::NetError::Other, true, false},
    };
    SocketChannel client;
    SocketChannel server;
    ASSERT_EQ(server.Open("localhost", FreePort(), OpenMode::Listen), Ok);
    for (const auto& c : cases) {
        net::SetLastError(c.error);
        EXPECT_EQ(client.IsLinkBroken(), c.brokenAsClient) << static_cast<int>(c.error);
        net::SetLastError(c.error);
        EXPECT_EQ(server.IsLinkBroken(), c.brokenAsServer) << static_cast<int>(c.error);
    }
}

TEST(SocketChannel, GrowBufferLimits) {
    SocketChannel channel;
    ASSERT_EQ(channel.EnsureBuffers(), Ok);
    EXPECT_EQ(channel.Buffer(kReturnBuffer).capacity, 4048u);
    EXPECT_EQ(channel.GrowBuffer(4047, kReturnBuffer), Ok);  // not larger: nothing changes
    EXPECT_EQ(channel.Buffer(kReturnBuffer).capacity, 4048u);
    EXPECT_EQ(channel.GrowBuffer(2000001, kReturnBuffer), BufferTooBig);
    EXPECT_EQ(channel.GrowBuffer(2000000, kReturnBuffer), Ok);
    EXPECT_EQ(channel.Buffer(kReturnBuffer).capacity, 2000000u);
    EXPECT_EQ(channel.GrowBuffer(5000, 2), NotEnoughMemory);
    EXPECT_EQ(channel.BufferData(2), nullptr);
    char* data = nullptr;
    EXPECT_EQ(channel.ReadBody(data, 10, -1), NotEnoughMemory);
}

TEST(SocketChannel, ReadBodyGrowsOnlyWhenTheBodyDoesNotFit) {
    struct Case {
        std::uint32_t body;
        std::int32_t result;
        std::uint32_t capacityAfter;
    } cases[] = {
        {4047, Ok, 4048},
        {4048, Ok, 4049},
        {1999999, Ok, 2000000},
        {2000000, BufferTooBig, 0},
    };
    for (const auto& c : cases) {
        ConnectedChannel link;
        std::string body(c.body, 'x');
        if (c.result == Ok) {
            std::thread sender([&] { link.peer.Send(body); });
            char* data = nullptr;
            EXPECT_EQ(link.channel.ReadBody(data, c.body, kCommandBuffer), Ok);
            sender.join();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(link.channel.Buffer(kCommandBuffer).capacity, c.capacityAfter) << c.body;
            EXPECT_EQ(link.channel.Buffer(kCommandBuffer).used, c.body);
            EXPECT_EQ(std::string(data, c.body), body);
            EXPECT_EQ(data[c.body], 0);
        } else {
            char* data = nullptr;
            EXPECT_EQ(link.channel.ReadBody(data, c.body, kCommandBuffer), c.result) << c.body;
            EXPECT_EQ(link.channel.Buffer(kCommandBuffer).capacity, 4048u);
        }
    }
}

TEST(SocketChannel, ReadLengthAndPeekWaitForBytesThatArriveInPieces) {
    ConnectedChannel link;
    const std::string frame = lv::test::FrameBytes("SYS FLUSH\n");
    std::thread sender([&] {
        for (char c : frame) {
            link.peer.Send(std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(link.channel.Poll(), 1);
    std::uint32_t length = 0;
    ASSERT_EQ(link.channel.ReadLength(length), Ok);
    EXPECT_EQ(length, 10u);
    char tag[4];
    std::uint32_t count = 4;
    ASSERT_EQ(link.channel.Peek(tag, count), Ok);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(tag, 4), "SYS ");
    char* body = nullptr;
    ASSERT_EQ(link.channel.ReadBody(body, length, kCommandBuffer), Ok);
    EXPECT_EQ(std::string(body, length), "SYS FLUSH\n");
    sender.join();
}

TEST(SocketChannel, PeerCloseEndsTheLink) {
    ConnectedChannel link;
    EXPECT_TRUE(link.channel.IsConnected());
    link.peer.Close();
    EXPECT_EQ(link.channel.Poll(), -1);
    EXPECT_FALSE(link.channel.IsConnected());
    std::uint32_t length = 0;
    EXPECT_EQ(link.channel.ReadLength(length), CommunicationBroken);
}

TEST(SocketChannel, AcceptPeerWithNoPeerReturnsAtOnceAndKeepsListening) {
    SocketChannel channel;
    const std::uint16_t port = FreePort();
    EXPECT_FALSE(channel.AcceptPeer());  // not listening
    ASSERT_EQ(channel.Open("localhost", port, OpenMode::Listen), Ok);
    EXPECT_FALSE(channel.AcceptPeer());
    EXPECT_NE(channel.listeningSocket(), net::kInvalidSocket);
    EXPECT_FALSE(channel.IsConnected());

    RawConnection peer = RawClient::Connect(port);
    ASSERT_TRUE(peer.Valid());
    bool accepted = false;
    for (int i = 0; i < 500 && !accepted; ++i) {
        accepted = channel.AcceptPeer();
        if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(channel.IsConnected());
    // The accepted socket blocks: a poll waits for data, then sees it.
    std::thread sender([&] { peer.Send("x"); });
    EXPECT_EQ(channel.Poll(), 1);
    sender.join();
    // Closing the peer's connection keeps the listening socket.
    channel.CloseConnection();
    EXPECT_NE(channel.listeningSocket(), net::kInvalidSocket);
}

TEST(SocketChannel, ListenOnlyOnLoopbackAndRefuseABusyPort) {
    RawPeerServer busy;
    ASSERT_TRUE(busy.Listen());
    SocketChannel channel;
    EXPECT_EQ(channel.Open("localhost", busy.Port(), OpenMode::Listen), HostNotFound);
}

TEST(SocketChannel, ConnectFailures) {
    SocketChannel channel;
    const std::uint16_t port = FreePort();  // nobody listens there now
    EXPECT_EQ(channel.Open("127.0.0.1", port, OpenMode::Connect), HostNotFound);
    EXPECT_EQ(channel.Open("no-such-host.invalid", port, OpenMode::Connect), HostNotFound);
    EXPECT_FALSE(channel.IsConnected());
}

TEST(SocketChannel, SendDeliversEveryByteOfLargeRanges) {
    ConnectedChannel link;
    std::string first(3 * 1024 * 1024, 'a');
    std::string second(1024 * 1024 + 7, 'b');
    std::string received;
    std::thread reader(
        [&] { received = link.peer.ReadExact(first.size() + second.size()).value_or(""); });
    EXPECT_EQ(link.channel.Send(first.data(), static_cast<std::uint32_t>(first.size()),
                                second.data(), static_cast<std::uint32_t>(second.size())),
              Ok);
    reader.join();
    EXPECT_EQ(received, first + second);
}

TEST(SocketChannel, SendWithoutAConnectionCountsAsBrokenOnlyWithoutAListener) {
    SocketChannel client;
    EXPECT_EQ(client.Send("x", 1), CommunicationBroken);
    // Listening without a peer: nothing goes out, and it is not a broken link.
    SocketChannel server;
    ASSERT_EQ(server.Open("localhost", FreePort(), OpenMode::Listen), Ok);
    std::uint64_t link = 99;
    EXPECT_EQ(server.Send("x", 1, nullptr, 0, &link), Ok);
    EXPECT_EQ(link, 99u) << "no link took the bytes";
}
