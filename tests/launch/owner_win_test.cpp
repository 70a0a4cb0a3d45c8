// SPDX-License-Identifier: MIT
// Windows: who owns the other end of a loopback connection. The look-up runs for real on
// a connection of our own (GetExtendedTcpTable finds its other end with our process id,
// whose token user and session are ours; under Wine, whose table has no owners, the Unix
// table has our uid there); the decision for rows of another user, another
// session or a process that cannot be opened is tried where the table's rows come in.
#include <winsock2.h>
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net.h"
#include "platform/peer_owner.h"
#include "platform/win/process_identity.h"
#include "platform/win/tcp_owner_table.h"
#include "platform/win/wine_tcp_owner.h"
#include "support/raw_socket.h"

namespace lv::test {
namespace {

using namespace platform;
using namespace platform::net;

const std::uint8_t kLoopback[4] = {127, 0, 0, 1};

TEST(PeerOwnerWin, OwnConnectionsOtherEndIsThisProcessOfOurUser) {
    RawPeerServer server;
    ASSERT_TRUE(server.Listen());
    RawConnection mine = RawClient::Connect(server.Port());
    ASSERT_TRUE(mine.Valid());
    RawConnection accepted = server.Accept();
    ASSERT_TRUE(accepted.Valid());

    const TcpEnd theirs = V4End(kLoopback, server.Port());
    const TcpEnd ours = V4End(kLoopback, LocalPort(mine.Handle()));
    const std::optional<std::uint32_t> owner =
        OwnerOfConnection(ReadOwnedTcpRows(false), theirs, ours);
    ASSERT_TRUE(owner.has_value()) << "no row for the other end of our connection";
    const std::vector<std::uint32_t> listeners =
        ListenerOwners(ReadOwnedTcpRows(true), server.Port());
    ASSERT_EQ(listeners.size(), 1u);
    const ProcessIdentity own = OwnIdentity();
    ASSERT_TRUE(own.known);
    EXPECT_TRUE(IsValidSid(const_cast<std::uint8_t*>(own.userSid.data())));
    EXPECT_TRUE(SameOwner(IdentityOfProcess(GetCurrentProcessId()), own));
    if (UnderWine()) {
        // Wine's table has no owners; its Unix side has them, with our uid.
        EXPECT_EQ(*owner, 0u);
        EXPECT_EQ(listeners[0], 0u);
        const std::optional<UnixTcpView> unix = ReadUnixTcpView();
        ASSERT_TRUE(unix.has_value()) << "the Unix table cannot be read (Wine's unix path prefix)";
        EXPECT_EQ(OwnerOfConnection(unix->rows, theirs, ours), unix->uid);
        EXPECT_EQ(ListenerOwners(unix->rows, server.Port()), std::vector<std::uint32_t>{unix->uid});
    } else {
        EXPECT_EQ(*owner, GetCurrentProcessId());
        EXPECT_EQ(listeners[0], GetCurrentProcessId());
    }
    EXPECT_TRUE(PeerIsOurOwn(mine.Handle()));
    EXPECT_FALSE(ListenerOfAnotherUser(server.Port()));
}

TEST(PeerOwnerWin, ProcessThatCannotBeOpenedHasNoIdentity) {
    EXPECT_FALSE(IdentityOfProcess(0xFFFFFFF0u).known);
    EXPECT_FALSE(SameOwner(IdentityOfProcess(0xFFFFFFF0u), OwnIdentity()));
}

// The identities the rows' processes have, by process id, for the seam below.
constexpr DWORD kOurs = 100, kSystem = 200, kOtherSession = 300, kUnopenable = 400;

ProcessIdentity SystemIdentity() {
    PSID sid = nullptr;
    ProcessIdentity identity;
    if (ConvertStringSidToSidA("S-1-5-18", &sid)) {  // LocalSystem
        const auto* bytes = static_cast<const std::uint8_t*>(sid);
        identity.userSid.assign(bytes, bytes + GetLengthSid(sid));
        identity.session = OwnIdentity().session;
        identity.known = true;
        LocalFree(sid);
    }
    return identity;
}

ProcessIdentity Lookup(DWORD id) {
    ProcessIdentity identity = OwnIdentity();
    switch (id) {
        case kOurs:
            return identity;
        case kSystem:
            return SystemIdentity();
        case kOtherSession:
            identity.session += 1;
            return identity;
        default:
            return {};  // could not be opened
    }
}

TEST(PeerOwnerWin, RowsOfAnotherUserSessionOrAnUnopenableProcessAreNotOurs) {
    const ProcessIdentity own = OwnIdentity();
    ASSERT_TRUE(own.known);
    ASSERT_TRUE(SystemIdentity().known);
    const TcpEnd theirs = V4End(kLoopback, 3333);
    const TcpEnd ours = V4End(kLoopback, 50000);
    struct Case {
        DWORD owner;
        bool isOurs;
    };
    for (const Case& c : {Case{kOurs, true}, Case{kSystem, false}, Case{kOtherSession, false},
                          Case{kUnopenable, false}}) {
        SCOPED_TRACE(c.owner);
        std::vector<TcpRow> rows(2);
        rows[0].local = V4End(kLoopback, 3333);  // the listener itself is no connection
        rows[0].listening = true;
        rows[0].owner = kOurs;
        rows[1].local = theirs;
        rows[1].remote = ours;
        rows[1].owner = c.owner;
        EXPECT_EQ(ConnectionPeerIsOurs(rows, theirs, ours, own, Lookup), c.isOurs);
        // The other direction is our own end, not theirs.
        EXPECT_FALSE(ConnectionPeerIsOurs(rows, ours, theirs, own, Lookup));

        rows[0].owner = c.owner;
        EXPECT_EQ(ListenersAreOthers(rows, 3333, own, Lookup), !c.isOurs);
        rows.push_back(rows[0]);
        rows.back().owner = kOurs;
        EXPECT_FALSE(ListenersAreOthers(rows, 3333, own, Lookup));
    }
    EXPECT_FALSE(ConnectionPeerIsOurs({}, theirs, ours, own, Lookup));
    EXPECT_FALSE(ListenersAreOthers({}, 3333, own, Lookup));
}

// Under Wine the Unix table's uid decides: rows as the kernel gives them, our uid 1000.
TEST(PeerOwnerWin, UnderWineTheUnixUidDecides) {
    const TcpEnd theirs = V4End(kLoopback, 3333);
    const TcpEnd ours = V4End(kLoopback, 50000);
    for (std::uint32_t uid : {1000u, 1001u, 0u}) {
        SCOPED_TRACE(uid);
        UnixTcpView view;
        view.uid = 1000;
        view.rows.resize(2);
        view.rows[0].local = theirs;
        view.rows[0].listening = true;
        view.rows[0].owner = uid;
        view.rows[1].local = theirs;
        view.rows[1].remote = ours;
        view.rows[1].owner = uid;
        EXPECT_EQ(UnixPeerIsOurs(view, theirs, ours), uid == 1000);
        EXPECT_FALSE(UnixPeerIsOurs(view, ours, theirs));
        EXPECT_EQ(UnixListenersAreOthers(view, 3333), uid != 1000);
        EXPECT_FALSE(UnixListenersAreOthers(view, 3334));
    }
}

}  // namespace
}  // namespace lv::test
