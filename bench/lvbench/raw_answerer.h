/* SPDX-License-Identifier: MIT */
// The plain-socket side of the peer-driven measurements: answers every EXE/SYS
// frame at once with one RET frame until the peer closes the connection.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lv::bench {

// The time at which each command arrived; the socket is closed at the end.
// Polling: the receives never wait (see FrameReader).
std::vector<std::int64_t> AnswerUntilClosed(int fd, std::string_view answerText,
                                            bool polling = false);

}  // namespace lv::bench
