// What the table says about the machine and the process.
#pragma once

#include <string>

namespace lvbench {

// Resident set size of this process in kB (/proc/self/statm).
long ResidentKb();
// "2 cores, AMD EPYC (KVM), Linux 6.1.0"
std::string MachineText();
// The 1-minute load average, from /proc/loadavg.
double LoadAverage();

}  // namespace lvbench
