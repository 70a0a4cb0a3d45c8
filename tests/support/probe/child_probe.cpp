// SPDX-License-Identifier: MIT
// lv-child-probe OUTFILE EXITCODE SLEEPMS [ARGS...]
// Writes what it was given to OUTFILE, one escaped item per line:
//   ARG\t<arg>  for each of ARGS;  ENV\t<name>\t<value>  for LV_PROBE_A and LV_PROBE_B
//   (the value "(unset)" when missing);  CWD\t<directory>.
// Then prints "probe stdout" and "probe stderr", sleeps SLEEPMS and exits with EXITCODE.
// Started without arguments (as the launch starts a viewer), it writes its command line
// as the system gave it (Windows: GetCommandLineA; elsewhere argv[0]) to the file named
// by LV_PROBE_COMMAND_LINE and exits with 0.
#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

std::string Escape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* commandLineFile = std::getenv("LV_PROBE_COMMAND_LINE");
    if (argc == 1 && commandLineFile != nullptr) {
#ifdef _WIN32
        const std::string line = GetCommandLineA();
#else
        const std::string line = argv[0];
#endif
        std::FILE* out = std::fopen(commandLineFile, "wb");
        if (out == nullptr) return 101;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
        return 0;
    }
    if (argc < 4) return 100;
    std::string report;
    for (int i = 4; i < argc; ++i) report += "ARG\t" + Escape(argv[i]) + "\n";
    for (const char* name : {"LV_PROBE_A", "LV_PROBE_B"}) {
        const char* value = std::getenv(name);
        report += std::string("ENV\t") + name + "\t" + (value ? Escape(value) : "(unset)") + "\n";
    }
    report += "CWD\t" + Escape(std::filesystem::current_path().string()) + "\n";
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 101;
    std::fwrite(report.data(), 1, report.size(), out);
    std::fclose(out);
    std::puts("probe stdout");
    std::fputs("probe stderr\n", stderr);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return std::atoi(argv[2]);
}
