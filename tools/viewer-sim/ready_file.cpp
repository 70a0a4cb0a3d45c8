// SPDX-License-Identifier: MIT
#include "ready_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace lv::viewersim {

bool WriteReadyFile(const std::string& path, std::uint16_t port) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << port << '\n';
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::remove(path, error);
    std::filesystem::rename(temporary, path, error);
    return !error;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void WaitForFile(const std::string& path) {
    while (!FileExists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace lv::viewersim
