// SPDX-License-Identifier: MIT
// 4. Server mode: the bridge listens, a peer connects and sends commands one at a
// time; the caller polls LvAvailableBytes, reads each petition with
// LvReadRawPetition and answers it with LvSendAck. The figure is the gap between
// two petitions as the caller reads them (one whole cycle).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "common/clock.h"
#include "common/tcp.h"
#include "lvbench/raw_answerer.h"
#include "lvbench/samples.h"
#include "lvbench/setup.h"
#include "lvbench/wait_until.h"
#include "lvbridge.h"

namespace lv::bench {
namespace {

constexpr std::size_t kWarmUpGaps = 50;
constexpr int kPeerExitMs = 60000;

void Fail(benchmark::State& state, const std::string& key, const std::string& error) {
    TheResults().SetError(key, error);
    state.SkipWithError(error.c_str());
}

void Finish(benchmark::State& state, const std::string& key, const std::vector<std::int64_t>& at,
            long expected, Child& peer) {
    if (peer.WaitExit(kPeerExitMs) != 0) return Fail(state, key, "the driving peer failed");
    if (static_cast<long>(at.size()) != expected) {
        return Fail(
            state, key,
            "got " + std::to_string(at.size()) + " of " + std::to_string(expected) + " petitions");
    }
    std::vector<std::int64_t> gaps = Intervals(at, kWarmUpGaps);
    TheResults().AddSamples(key, gaps);
    Latency l = Summarize(gaps);
    state.counters["p50_us"] = l.p50Us;
    state.counters["p99_us"] = l.p99Us;
    state.SetItemsProcessed(expected);
}

bool StartDriver(Setup& setup, std::uint16_t port, Child& peer, std::string& error) {
    return peer.Start(setup.config.peerProgram,
                      {"drive", "--connect", std::to_string(port), "--count",
                       std::to_string(setup.config.drivenCommands)},
                      "", error);
}

std::uint16_t serverPort = 0;

void BridgeRound(benchmark::State& state, Setup& setup) {
    const std::string key = "server.bridge";
    if (serverPort == 0) {
        std::uint16_t port = FreePort();
        if (port == 0 || LvConnectAsServer(port, 0) != 0) {
            return Fail(state, key, "LvConnectAsServer failed");
        }
        serverPort = port;
    }
    Child peer;
    std::string error;
    std::vector<std::int64_t> at;
    at.reserve(static_cast<std::size_t>(setup.config.drivenCommands));
    for (auto _ : state) {
        if (!StartDriver(setup, serverPort, peer, error)) return Fail(state, key, error);
        if (!WaitUntil([] { return LvAccept() == 0; }, std::chrono::seconds(30))) {
            return Fail(state, key, "LvAccept found no peer");
        }
        for (;;) {
            std::int32_t available = LvAvailableBytes();
            if (available < 0) break;  // the peer has closed after its last command
            if (available == 0) {
                std::this_thread::yield();
                continue;
            }
            char* text = nullptr;
            std::uint32_t length = 0;
            if (LvReadRawPetition(&text, &length) != 0) return Fail(state, key, "no petition");
            at.push_back(NowNs());
            LvSendAck();
        }
    }
    Finish(state, key, at, setup.config.drivenCommands, peer);
}

// The plain-socket loops: blocking receives, and the fair contender of the
// bridge's loop, which polls LvAvailableBytes and yields in between: receives
// that never wait, yielding in between.
void RawRound(benchmark::State& state, Setup& setup, bool polling) {
    const std::string key = polling ? "server.rawpoll" : "server.raw";
    Child peer;
    std::string error;
    std::vector<std::int64_t> at;
    for (auto _ : state) {
        std::uint16_t port = 0;
        int listening = ListenLoopback(port);
        if (listening < 0) return Fail(state, key, "cannot listen");
        if (!StartDriver(setup, port, peer, error)) return Fail(state, key, error);
        int fd = AcceptPeer(listening);
        CloseSocket(listening);
        if (fd < 0) return Fail(state, key, "accept failed");
        at = AnswerUntilClosed(fd, "OK_ACK", polling);
    }
    Finish(state, key, at, setup.config.drivenCommands, peer);
}

}  // namespace

void RegisterServerMode(Setup& setup) {
    for (int round = 1; round <= setup.config.rounds; ++round) {
        std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("server/server.raw" + suffix).c_str(),
                                     [&setup](benchmark::State& s) { RawRound(s, setup, false); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("server/server.rawpoll" + suffix).c_str(),
                                     [&setup](benchmark::State& s) { RawRound(s, setup, true); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("server/server.bridge" + suffix).c_str(),
                                     [&setup](benchmark::State& s) { BridgeRound(s, setup); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace lv::bench
