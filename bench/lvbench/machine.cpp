// SPDX-License-Identifier: MIT
#include "lvbench/machine.h"

#include <sys/utsname.h>

#include <fstream>
#include <string>
#include <thread>

namespace lv::bench {

Resident ResidentNow() {
    Resident r;
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        long* field = line.rfind("VmRSS:", 0) == 0     ? &r.totalKb
                      : line.rfind("RssAnon:", 0) == 0 ? &r.anonKb
                                                       : nullptr;
        if (field != nullptr) *field = std::stol(line.substr(line.find(':') + 1));
    }
    return r;
}

std::string MachineText() {
    std::string model = "unknown CPU";
    bool virtualMachine = false;
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) model = line.substr(line.find(':') + 2);
        if (line.rfind("flags", 0) == 0) {
            virtualMachine = line.find(" hypervisor") != std::string::npos;
            break;
        }
    }
    // How an idle processor waits decides what waking a sleeping thread on it
    // costs (a halted virtual processor must be woken by its host).
    std::string idle = "none";
    std::ifstream driver("/sys/devices/system/cpu/cpuidle/current_driver");
    std::getline(driver, idle);
    utsname u{};
    uname(&u);
    return std::to_string(std::thread::hardware_concurrency()) + " cores, " + model +
           (virtualMachine ? " (virtual machine)" : "") + ", idle driver " +
           (idle.empty() ? "none" : idle) + ", " + u.sysname + " " + u.release;
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

}  // namespace lv::bench
