// SPDX-License-Identifier: MIT
#include "common/frame_io.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace lv::bench {
namespace {

constexpr std::size_t kInitialBuffer = 64 * 1024;

}  // namespace

std::string ExeText(std::string_view name, std::string_view args) {
    std::string text = "EXE ";
    text.append(name).append("(").append(args).append(")\n");
    return text;
}

std::string RetText(std::int32_t code, std::string_view payload) {
    std::string text = "RET " + std::to_string(code) + "," + std::to_string(payload.size()) + ",";
    text.append(payload);
    return text;
}

std::string Frame(std::string_view text) {
    auto length = static_cast<std::uint32_t>(text.size());
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    frame.append(text);
    return frame;
}

FrameReader::FrameReader(int fd, bool polling)
    : fd_(fd), polling_(polling), buffer_(kInitialBuffer) {}

bool FrameReader::Fill() {
    for (;;) {
        ssize_t n =
            recv(fd_, buffer_.data() + end_, buffer_.size() - end_, polling_ ? MSG_DONTWAIT : 0);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && polling_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::this_thread::yield();
            continue;
        }
        return false;
    }
}

bool FrameReader::Next(std::string_view& text) {
    if (begin_ == end_) begin_ = end_ = 0;
    while (end_ - begin_ < 4) {
        if (buffer_.size() - begin_ < 4) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (!Fill()) return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + begin_);
    std::size_t length = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::size_t>(p[3]) << 24);
    std::size_t whole = 4 + length;
    if (buffer_.size() - begin_ < whole) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (buffer_.size() < whole) buffer_.resize(whole);
    }
    while (end_ - begin_ < whole) {
        if (!Fill()) return false;
    }
    text = std::string_view(buffer_.data() + begin_ + 4, length);
    begin_ += whole;
    return true;
}

}  // namespace lv::bench
