// SPDX-License-Identifier: MIT
#include "lvbench/summary_table.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "lvbench/samples.h"

namespace lv::bench {
namespace {

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// 81300 -> "81,300"
std::string Thousands(double value) {
    std::string digits = Format("%.0f", value);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        if ((n - i - 1) % 3 == 0 && i != n - 1 && digits[i] != '-') out += ',';
    }
    return out;
}

std::string Micros(double us) {
    return us < 1000 ? Format("%.1f us", us) : Format("%.2f ms", us / 1000);
}

class Table {
public:
    void Section(const std::string& title) { text_ += "\n" + title + "\n"; }
    void Row(const std::string& label, const std::string& p50, const std::string& p99,
             const std::string& rate, const std::string& ratio, const std::string& note = "") {
        text_ += Format("  %-40s %10s %10s %14s %15s  %s", label.c_str(), p50.c_str(), p99.c_str(),
                        rate.c_str(), ratio.c_str(), note.c_str());
        TrimEnd();
    }
    void Line(const std::string& line) {
        text_ += "  " + line;
        TrimEnd();
    }
    std::string& text() { return text_; }

private:
    void TrimEnd() {
        while (!text_.empty() && text_.back() == ' ') text_.pop_back();
        text_ += "\n";
    }

    std::string text_;
};

// A row of a latency contender; returns its figures, or nothing when it was not measured.
std::optional<Latency> LatencyRow(Table& t, const std::string& key, const std::string& label) {
    Results& r = TheResults();
    if (auto error = r.ErrorOf(key)) {
        t.Row(label, "-", "-", "-", "-", "not measured: " + *error);
        return std::nullopt;
    }
    auto l = r.LatencyOf(key);
    if (!l) t.Row(label, "-", "-", "-", "-", "not measured (filtered out)");
    return l;
}

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

struct Goals {
    std::vector<std::string> lines;
    void Add(const std::string& goal, const std::string& figure, bool met) {
        lines.push_back(
            Format("%-68s %-26s %s", goal.c_str(), figure.c_str(), Verdict(met).c_str()));
    }
};

void RoundTrips(Table& t, Goals& goals, const Config& c) {
    t.Section(
        Format("1. Command round trip: MOVE_TO with ten fields out, RET \"OK\" back, "
               "%ld each (ratio: p50 / p99 against raw)",
               c.roundTrips * c.rounds));
    auto raw = LatencyRow(t, "roundtrip.raw", "raw TCP ping-pong, TCP_NODELAY");
    if (raw)
        t.Row("raw TCP ping-pong, TCP_NODELAY", Micros(raw->p50Us), Micros(raw->p99Us),
              Thousands(1e6 / raw->p50Us) + "/s", "1.00 / 1.00");
    auto bridge = LatencyRow(t, "roundtrip.bridge", "LvSendCmdA");
    auto zmq = LatencyRow(t, "roundtrip.zmq", "ZeroMQ REQ/REP (libzmq)");
    auto ratioRow = [&](const std::string& label, const Latency& l) {
        std::string ratio =
            raw ? Format("%.2f / %.2f", l.p50Us / raw->p50Us, l.p99Us / raw->p99Us) : "-";
        t.Row(label, Micros(l.p50Us), Micros(l.p99Us), Thousands(1e6 / l.p50Us) + "/s", ratio);
    };
    if (bridge) ratioRow("LvSendCmdA", *bridge);
    if (zmq) ratioRow("ZeroMQ REQ/REP (libzmq)", *zmq);
    if (raw && bridge) {
        double p50 = bridge->p50Us / raw->p50Us;
        goals.Add("round trip p50 at most 1.5x raw (aim 1.1x)", Format("%.2fx", p50), p50 <= 1.5);
    }
}

// Sections whose figure is a rate derived from the p50 cycle; ratio = rate / raw rate.
// The goal: the bridge at least `goal` times the raw rate.
// otherKey/otherLabel: another plain-socket loop, shown against the same raw one.
void Cycles(Table& t, Goals& goals, const std::string& title, const std::string& rawKey,
            const std::string& rawLabel, const std::string& bridgeKey,
            const std::string& bridgeLabel, const std::string& goalName, double goal,
            const std::string& otherKey = "", const std::string& otherLabel = "",
            const std::string& aim = "") {
    t.Section(title);
    auto raw = LatencyRow(t, rawKey, rawLabel);
    auto bridge = LatencyRow(t, bridgeKey, bridgeLabel);
    if (raw)
        t.Row(rawLabel, Micros(raw->p50Us), Micros(raw->p99Us), Thousands(1e6 / raw->p50Us) + "/s",
              "1.00");
    if (!otherKey.empty()) {
        if (auto other = LatencyRow(t, otherKey, otherLabel)) {
            t.Row(otherLabel, Micros(other->p50Us), Micros(other->p99Us),
                  Thousands(1e6 / other->p50Us) + "/s",
                  raw ? Format("%.2f", raw->p50Us / other->p50Us) : "-");
        }
    }
    if (bridge) {
        t.Row(bridgeLabel, Micros(bridge->p50Us), Micros(bridge->p99Us),
              Thousands(1e6 / bridge->p50Us) + "/s",
              raw ? Format("%.2f", raw->p50Us / bridge->p50Us) : "-");
    }
    if (raw && bridge) {
        double ratio = raw->p50Us / bridge->p50Us;
        goals.Add(goalName + Format(" at least %.2fx raw", goal) + aim, Format("%.2fx", ratio),
                  ratio >= goal);
    }
}

void LargeResponses(Table& t, Goals& goals, const Config& c) {
    t.Section(
        Format("3. Large responses: EXE BLOB(n) out, RET with n payload bytes back, "
               "%ld / %ld each (ratio: MB/s against raw)",
               c.transfers64k * c.rounds, c.transfers19m * c.rounds));
    const struct {
        const char* key;
        const char* size;
        double bytes;
    } sizes[] = {{"large64k", "64 KB", 65536}, {"large19m", "1.9 MB", 1900000}};
    for (const auto& s : sizes) {
        std::string rawLabel = std::string("raw socket, ") + s.size;
        std::string bridgeLabel = std::string("LvSendCmdA + LvGetLastResponseA, ") + s.size;
        auto raw = LatencyRow(t, std::string(s.key) + ".raw", rawLabel);
        auto bridge = LatencyRow(t, std::string(s.key) + ".bridge", bridgeLabel);
        auto rate = [&](const Latency& l) { return s.bytes / l.p50Us; };  // bytes/us = MB/s
        auto rateRow = [&](const std::string& label, const Latency& l, const std::string& ratio) {
            t.Row(label, Micros(l.p50Us), Micros(l.p99Us), Thousands(rate(l)) + " MB/s", ratio);
        };
        auto ratioToRaw = [&](const Latency& l) {
            return raw ? Format("%.2f", rate(l) / rate(*raw)) : std::string("-");
        };
        // The copy into a block of the caller's that the API asks for, measured on
        // its own; raw + that copy is the most the bridge's two calls can reach.
        std::string copyLabel = std::string("  of it the response copy alone, ") + s.size;
        auto copy = LatencyRow(t, std::string(s.key) + ".copy", copyLabel);
        std::optional<Latency> limit;
        if (raw && copy) limit = Latency{0, raw->p50Us + copy->p50Us, raw->p99Us + copy->p99Us};
        std::string limitLabel = std::string("raw socket + one copy, ") + s.size + " (limit)";
        if (raw) rateRow(rawLabel, *raw, "1.00");
        if (limit) rateRow(limitLabel, *limit, ratioToRaw(*limit));
        // 64 KB against raw; 1.9 MB, where the copy the API asks for weighs, against
        // raw + that copy.
        const bool large = s.bytes > 65536;
        if (bridge) {
            double ratio = raw ? rate(*bridge) / rate(*raw) : 0;
            std::string toLimit =
                limit ? Format(", %.2f of the limit", rate(*bridge) / rate(*limit)) : "";
            t.Row(bridgeLabel, Micros(bridge->p50Us), Micros(bridge->p99Us),
                  Thousands(rate(*bridge)) + " MB/s", ratioToRaw(*bridge), toLimit.substr(2));
            if (raw && !large) {
                goals.Add(Format("large responses (%s) at least 0.50x raw", s.size),
                          Format("%.2fx%s", ratio, toLimit.c_str()), ratio >= 0.5);
            }
            if (limit && large) {
                double toLimitRatio = rate(*bridge) / rate(*limit);
                goals.Add(Format("large responses (%s) at least 0.85x raw + one copy", s.size),
                          Format("%.2fx, %.2fx raw", toLimitRatio, ratio), toLimitRatio >= 0.85);
            }
        }
        // Where the time goes: the command alone leaves the response in the library.
        std::string commandLabel = std::string("  of it LvSendCmdA alone, ") + s.size;
        if (auto command = LatencyRow(t, std::string(s.key) + ".command", commandLabel)) {
            rateRow(commandLabel, *command, ratioToRaw(*command));
        }
        if (copy) rateRow(copyLabel, *copy, "-");
    }
}

// Processor time of the process while the bridge waits a second.
void Idle(Table& t, Goals& goals) {
    t.Section("7. Processor time of the whole process (all threads, getrusage) over one second");
    Results& r = TheResults();
    constexpr double kGoalMs = 5;
    const struct {
        const char* key;
        const char* label;
        const char* goal;
    } rows[] = {
        {"idle.waiting_ms", "LvSendCmdA waiting 1 s for its RET frame",
         "a caller waiting 1 s uses at most 5 ms of CPU"},
        {"idle.connected_ms", "connected with a command callback, no traffic",
         "an idle connection uses at most 5 ms of CPU per second"},
    };
    for (const auto& row : rows) {
        if (auto error = r.ErrorOf(row.key)) {
            t.Line(Format("%-48s not measured: %s", row.label, error->c_str()));
            continue;
        }
        auto ms = r.ValueOf(row.key);
        if (!ms) {
            t.Line(Format("%-48s not measured (filtered out)", row.label));
            continue;
        }
        t.Line(Format("%-48s %9.1f ms", row.label, *ms));
        goals.Add(row.goal, Format("%.1f ms", *ms), *ms <= kGoalMs);
    }
}

void Memory(Table& t, Goals& goals) {
    t.Section("5. Resident memory of a fresh process that loads LvBridge and sends short commands");
    Results& r = TheResults();
    if (auto error = r.ErrorOf("memory")) {
        t.Line("not measured: " + *error);
        return;
    }
    struct Point {
        double total = 0;
        double anon = 0;
    };
    bool complete = true;
    auto point = [&](const std::string& name) {
        auto total = r.ValueOf("memory." + name + "_kb");
        auto anon = r.ValueOf("memory." + name + "_anon_kb");
        complete = complete && total && anon;
        return Point{total.value_or(0), anon.value_or(0)};
    };
    Point loaded = point("loaded"), connected = point("connected"), first = point("after_first"),
          all = point("after_all"), down = point("disconnected"), again = point("reconnected");
    auto commands = r.ValueOf("memory.commands"), connections = r.ValueOf("memory.connections");
    if (!complete || !commands || !connections) {
        t.Line("not measured (filtered out, or the probe gave no figures)");
        return;
    }
    auto kb = [](double value) { return Thousands(value) + " kB"; };
    t.Line(Format("%-48s %12s %14s", "", "VmRSS", "of it RssAnon"));
    auto row = [&](const std::string& label, const Point& p, const std::string& note) {
        t.Line(Format("%-48s %12s %14s   %s", label.c_str(), kb(p.total).c_str(),
                      kb(p.anon).c_str(), note.c_str()));
    };
    row("library loaded, not connected", loaded, "");
    row("connected, after 1 command", connected,
        Format("one connection: %+.0f kB, %+.0f kB anon (threads, buffers)",
               connected.total - loaded.total, connected.anon - loaded.anon));
    row("after 1,000 commands", first, "");
    double growth = all.total - first.total;
    row("after " + Thousands(*commands) + " commands", all,
        Format("%+.0f kB, %+.0f kB anon from 1,000", growth, all.anon - first.anon));
    row("disconnected", down, "");
    row("after " + Thousands(*connections) + " connect, command, disconnect", again,
        Format("%+.0f kB, %+.0f kB anon from disconnected", again.total - down.total,
               again.anon - down.anon));
    // A leak of a single byte per command would show as about 1 MB here.
    goals.Add("no resident growth from 1,000 to " + Thousands(*commands) + " commands",
              Format("%+.0f kB", growth), growth <= 64);
}

void Launch(Table& t) {
    t.Section(
        "6. LvLaunchAndConnect(1001, \"127.0.0.1\", port) with the viewer running "
        "(ratio: p50 against LvConnectA alone)");
    auto connectOnly = LatencyRow(t, "launch.connectonly", "LvConnectA alone (reference)");
    auto connected = LatencyRow(t, "launch.connected", "running and connected");
    auto notConnected = LatencyRow(t, "launch.notconnected", "running, not connected");
    auto row = [&](const std::string& label, const Latency& l, const std::string& note) {
        t.Row(label, Micros(l.p50Us), Micros(l.p99Us), Thousands(1e6 / l.p50Us) + "/s",
              connectOnly ? Format("%.2f", l.p50Us / connectOnly->p50Us) : "-", note);
    };
    if (connectOnly) row("LvConnectA alone (reference)", *connectOnly, "");
    if (connected) row("running and connected", *connected, "records, process scan; no attempt");
    if (notConnected)
        row("running, not connected", *notConnected, "records, process scan, 1 attempt");
}

}  // namespace

std::string SummaryTable(const Config& c, const RunInfo& info) {
    Table t;
    Goals goals;
    t.text() += "LvBridge benchmarks, " + info.date + "\n";
    t.text() += "Machine: " + info.machine +
                Format("; load average (1 min) %.2f at start, %.2f at end\n", info.loadBefore,
                       info.loadAfter);
    t.text() += Format(
        "Peers run as separate processes on 127.0.0.1; contenders take turns over "
        "%d rounds; p50/p99 are per exchange.\n",
        c.rounds);
    t.Row("", "p50", "p99", "rate (p50)", "ratio", "");
    RoundTrips(t, goals, c);
    Cycles(t, goals,
           Format("2. Viewer-initiated commands answered by a callback, the next sent after "
                  "each RET, %ld each (ratio: rate against raw)",
                  c.drivenCommands * c.rounds),
           "viewer.raw", "raw socket answer loop", "viewer.bridge", "LvConnectA callback",
           "viewer's commands, callbacks", 0.5, "", "", " (aim 0.85x)");
    LargeResponses(t, goals, c);
    Cycles(t, goals,
           Format("4. Server mode: petitions polled, read and answered (LvAvailableBytes, "
                  "LvReadRawPetition, LvSendAck), %ld each (ratio: rate against the raw "
                  "loop that polls as the caller does)",
                  c.drivenCommands * c.rounds),
           "server.rawpoll", "raw listening socket, polled", "server.bridge",
           "LvConnectAsServer petitions", "server-mode petitions", 0.85, "server.raw",
           "raw listening socket, blocking receives");
    Memory(t, goals);
    Launch(t);
    Idle(t, goals);
    t.Section("Goals");
    for (const std::string& line : goals.lines) t.Line(line);
    return t.text();
}

}  // namespace lv::bench
