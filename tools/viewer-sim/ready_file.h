/* SPDX-License-Identifier: MIT */
// The files a test and the stand-in viewer signal each other with: the one that tells a
// waiting test which port we listen on, and the gates a test creates to let a step go.
#pragma once

#include <cstdint>
#include <string>

namespace lv::viewersim {

// Writes "<port>\n" to a temporary file beside path, then renames it to path,
// so a reader sees either no file or the whole text.
bool WriteReadyFile(const std::string& path, std::uint16_t port);

// Whether a file of that path exists now (a gate that has opened).
bool FileExists(const std::string& path);

// Waits until the gate exists, looking every 10 ms.
void WaitForFile(const std::string& path);

}  // namespace lv::viewersim
