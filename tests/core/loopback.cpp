#include "core/loopback.h"

namespace lv::test {

bool RawSocket::SendAll(const std::string& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        int n = net::Send(s_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawSocket::ReceiveExact(std::size_t n) const {
    std::string out(n, '\0');
    std::size_t have = 0;
    while (have < n) {
        int r = net::Receive(s_, out.data() + have, static_cast<int>(n - have), false);
        if (r <= 0) break;
        have += static_cast<std::size_t>(r);
    }
    out.resize(have);
    return out;
}

std::string RawSocket::ReceiveFrameText() const {
    std::string prefix = ReceiveExact(4);
    if (prefix.size() < 4) return {};
    std::uint32_t length =
        static_cast<unsigned char>(prefix[0]) | (static_cast<unsigned char>(prefix[1]) << 8) |
        (static_cast<unsigned char>(prefix[2]) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[3])) << 24);
    return ReceiveExact(length);
}

RawListener::RawListener() {
    net::Startup();
    listening_ = RawSocket(net::CreateTcpSocket());
    net::BindLoopback(listening_.Handle(), 0);
    net::Listen(listening_.Handle(), 4);
    port_ = net::LocalPort(listening_.Handle());
}

RawSocket RawListener::Accept() const { return RawSocket(net::Accept(listening_.Handle())); }

RawSocket ConnectTo(std::uint16_t port) {
    net::Startup();
    RawSocket s(net::CreateTcpSocket());
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    if (!net::Connect(s.Handle(), loopback, port)) s.Close();
    net::SetNoDelay(s.Handle());
    return s;
}

std::string LittleEndian32(std::uint32_t n) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return out;
}

std::string Frame(const std::string& text) {
    return LittleEndian32(static_cast<std::uint32_t>(text.size())) + text;
}

}  // namespace lv::test
