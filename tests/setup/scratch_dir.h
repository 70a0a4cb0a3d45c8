// A fresh directory per test under the system's temporary folder, removed with
// everything in it at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace lv::setup::test {

#ifdef _WIN32
inline constexpr char kDiskLineEnd[] = "\r\n";
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kDiskLineEnd[] = "\n";
inline constexpr char kSeparator = '/';
#endif

class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "lv-setup-";
#ifdef _WIN32
        name += std::to_string(GetCurrentProcessId());
#else
        name += std::to_string(getpid());
#endif
        name += "-" + std::to_string(counter++);
        if (info != nullptr) name += std::string("-") + info->name();
        for (char& c : name) {
            if (c == '/' || c == '\\') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory with its trailing separator, as the installer uses it.
    std::string Prefix() const { return path_.string() + kSeparator; }
    std::string File(const std::string& name) const { return Prefix() + name; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Turns every "\n" of text into the line end that text mode writes on this platform.
inline std::string OnDisk(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += kDiskLineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace lv::setup::test
