// SPDX-License-Identifier: MIT
// A shared Linux machine: the program on 127.0.0.1:3333 may be another user's. The
// launch reaches only the user's own viewer, and counts only the user's own viewer as
// running. Run as root, in a network namespace of its own, with the stand-in viewer
// started under an id nobody uses (setpriv); the kernel's tables, read as the library
// reads them, give each row's owner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/core/bridge_state.h"
#include "bridge/core/result_code.h"
#include "bridge/launch/viewer_detection.h"
#include "launch/launch_fixture.h"
#include "launch/viewer_of_user.h"
#include "platform/peer_owner.h"
#include "platform/posix/proc_tcp_table.h"
#include "support/private_network.h"
#include "support/raw_socket.h"

namespace lv::test {
namespace {

::testing::Environment* const kPrivateNetwork =
    ::testing::AddGlobalTestEnvironment(new PrivateNetworkEnvironment);

using Results = std::vector<LvResult>;

class LaunchOwnerTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        if (HasFatalFailure()) return;
        other_ = UnusedUserId();
        running_.emplace(dir_, viewer_);
    }

    // The installed viewer running as `user`, on 3333; the launch's own start of it
    // (when it finds none of ours running) never listens.
    void RunInstalledViewerAs(std::optional<std::uint32_t> user) {
        RegisterCompact(viewer_);
        std::string error;
        ASSERT_TRUE(running_->Start(user, error)) << error;
    }

    std::uint32_t other_ = 0;
    std::optional<ViewerOfUser> running_;
};

// Another user's viewer holds the port: it is not our running viewer (the launch starts
// ours), every attempt is closed before anything is sent and counts as refused, and
// the launch ends as when nobody listens. That viewer received nothing.
TEST_F(LaunchOwnerTest, AnotherUsersViewerGetsNoConnectionThrough) {
    RunInstalledViewerAs(other_);
    EXPECT_FALSE(bridge::IsViewerRunning(viewer_.c_str()));
    EXPECT_TRUE(platform::net::ListenerOfAnotherUser(3333));

    EXPECT_EQ(Launch(1001, "--listen-delay-ms 600000"), bridge::HostNotFound);
    EXPECT_EQ(Recorded().results, Results(6, bridge::HostNotFound));
    EXPECT_FALSE(bridge::Channel().IsConnected());
    EXPECT_EQ(CountProcessesOf(viewer_), 2);  // theirs, and ours the launch started
    EXPECT_TRUE(bridge::IsViewerRunning(viewer_.c_str()));
    EXPECT_EQ(running_->Received(), std::vector<std::string>{});
    EXPECT_EQ(running_->Commands(), std::vector<ViewerCommand>{});

    // A connect that names its host and port keeps to the caller's choice.
    ASSERT_EQ(LvConnectA("127.0.0.1", 3333, 0, nullptr, nullptr), bridge::Ok);
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "'x'"), 0);
}

// The same viewer run as our own user: found running, connected at the first attempt,
// and it receives what is sent.
TEST_F(LaunchOwnerTest, OurOwnViewerIsReached) {
    RunInstalledViewerAs(std::nullopt);
    EXPECT_TRUE(bridge::IsViewerRunning(viewer_.c_str()));
    EXPECT_FALSE(platform::net::ListenerOfAnotherUser(3333));

    EXPECT_EQ(Launch(1001, "--listen-delay-ms 600000"), bridge::Ok);
    EXPECT_EQ(Recorded().results, Results{bridge::Ok});
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
    EXPECT_EQ(LvSendCmdA("OPEN_SCENARIO", "'x'"), 0);
    EXPECT_EQ(running_->Commands(), (std::vector<ViewerCommand>{{"OPEN_SCENARIO", "'x'"}}));
}

// The rows as the kernel writes them: IPv4 addresses and ports in hex, IPv6 ones
// (and IPv4 ones mapped into IPv6, from a listener on both families) in four words.
TEST(ProcTcpTable, RowsGiveTheOwnerOfEachEnd) {
    const char* const tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:0D05 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 "
        "       0 1 1 0000000000000000 100 0 0 10 0\n"
        "   1: 0100007F:0D05 0100007F:B5F2 01 00000000:00000000 00:00000000 00000000  1001 "
        "       0 2 1 0000000000000000 20 4 30 10 -1\n"
        "   2: 0100007F:B5F2 0100007F:0D05 01 00000000:00000000 00:00000000 00000000     0 "
        "       0 3 1 0000000000000000 20 4 30 10 -1\n"
        "   3: garbage\n";
    const char* const tcp6 =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:0D06 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  2002        0 4 1 0000000000000000 100 0 0 10 "
        "0\n"
        "   1: 0000000000000000FFFF00000100007F:0D06 0000000000000000FFFF00000100007F:C000 01 "
        "00000000:00000000 00:00000000 00000000  2002        0 5 1 0000000000000000 20 4 30 10 "
        "-1\n";
    using namespace platform::net;
    std::vector<TcpRow> rows = ParseProcTcpTable(tcp, false);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<TcpRow> six = ParseProcTcpTable(tcp6, true);
    ASSERT_EQ(six.size(), 2u);
    rows.insert(rows.end(), six.begin(), six.end());

    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    struct Case {
        std::uint16_t theirPort, ourPort;
        std::optional<std::uint32_t> owner;
    };
    for (const Case& c : {Case{3333, 46578, 1001}, Case{46578, 3333, 0}, Case{3334, 49152, 2002},
                          Case{3333, 1, std::nullopt}, Case{3335, 49152, std::nullopt}}) {
        SCOPED_TRACE(c.theirPort);
        EXPECT_EQ(OwnerOfConnection(rows, V4End(loopback, c.theirPort), V4End(loopback, c.ourPort)),
                  c.owner);
    }
    EXPECT_EQ(ListenerOwners(rows, 3333), std::vector<std::uint32_t>{1001});
    EXPECT_EQ(ListenerOwners(rows, 3334), std::vector<std::uint32_t>{2002});
    EXPECT_EQ(ListenerOwners(rows, 3335), std::vector<std::uint32_t>{});
}

// The check itself on a connection of our own, and on one whose listener runs as
// another user (the stand-in viewer on 3333 under setpriv).
TEST_F(LaunchOwnerTest, PeerCheckTellsOursFromTheirs) {
    RawPeerServer ours;
    ASSERT_TRUE(ours.Listen());
    RawConnection mine = RawClient::Connect(ours.Port());
    ASSERT_TRUE(mine.Valid());
    EXPECT_TRUE(platform::net::PeerIsOurOwn(mine.Handle()));

    RunInstalledViewerAs(other_);
    RawConnection theirs = RawClient::Connect(3333);
    ASSERT_TRUE(theirs.Valid());
    EXPECT_FALSE(platform::net::PeerIsOurOwn(theirs.Handle()));
}

}  // namespace
}  // namespace lv::test
