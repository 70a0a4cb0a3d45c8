#include "lvbench/memory_probe.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "lvbench/machine.h"
#include "lvbench/samples.h"
#include "lvbench/setup.h"
#include "lvbridge.h"

namespace lvbench {
namespace {

constexpr char kCommand[] = "MOVE_TO";
constexpr char kArgs[] = "100,10000200,0,0,0,0,0,45,0,0";
constexpr long kFirstReading = 1000;

bool Commands(long count) {
    for (long i = 0; i < count; ++i) {
        if (LvSendCmdA(kCommand, kArgs) != 0) return false;
    }
    return true;
}

// Readings are printed at the end, so that no output buffer is counted in them.
struct Readings {
    std::vector<std::pair<const char*, long>> lines;
    void Take(const char* name, long value) { lines.emplace_back(name, value); }
    void Take(const char* name) { Take(name, ResidentKb()); }
    int Print(int code) const {
        for (const auto& [name, value] : lines) std::printf("%s %ld\n", name, value);
        return code;
    }
};

}  // namespace

int RunMemoryProbe(std::uint16_t port, long commands, long connections) {
    Readings r;
    r.lines.reserve(8);
    r.Take("loaded_kb");
    if (LvConnectA("127.0.0.1", port, 0, nullptr, nullptr) != 0 || !Commands(1)) return r.Print(1);
    r.Take("connected_kb");
    if (!Commands(kFirstReading - 1)) return r.Print(1);
    r.Take("after_first_kb");
    if (!Commands(commands - kFirstReading)) return r.Print(1);
    r.Take("after_all_kb");
    r.Take("commands", commands);
    LvDisconnect();
    r.Take("disconnected_kb");
    for (long i = 0; i < connections; ++i) {
        if (LvConnectA("127.0.0.1", port, 0, nullptr, nullptr) != 0 || !Commands(1)) {
            return r.Print(1);
        }
        LvDisconnect();
    }
    r.Take("reconnected_kb");
    r.Take("connections", connections);
    return r.Print(0);
}

void RegisterMemory(Setup& setup) {
    benchmark::RegisterBenchmark(
        "memory/probe",
        [&setup](benchmark::State& state) {
            const Config& c = setup.config;
            std::string out = setup.scratch.File("memory-probe.txt");
            std::string error;
            for (auto _ : state) {
                Child probe;
                if (!probe.Start(
                        c.selfProgram,
                        {"--memory-probe", std::to_string(setup.answerPeer.port()),
                         std::to_string(c.memoryCommands), std::to_string(c.memoryConnections)},
                        out, error)) {
                    break;
                }
                if (probe.WaitExit(30 * 60 * 1000) != 0) error = "the memory probe failed";
            }
            if (error.empty()) {
                std::ifstream in(out);
                std::string name;
                double value = 0;
                while (in >> name >> value) TheResults().SetValue("memory." + name, value);
            }
            if (!error.empty()) {
                TheResults().SetError("memory", error);
                state.SkipWithError(error.c_str());
            }
        })
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
}

}  // namespace lvbench
