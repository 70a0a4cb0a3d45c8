// SPDX-License-Identifier: MIT
#include "lvbench/raw_answerer.h"

#include <string>

#include "common/clock.h"
#include "common/frame_io.h"
#include "common/tcp.h"

namespace lv::bench {

std::vector<std::int64_t> AnswerUntilClosed(int fd, std::string_view answerText, bool polling) {
    const std::string answer = Frame(RetText(0, answerText));
    std::vector<std::int64_t> arrivals;
    FrameReader reader(fd, polling);
    std::string_view text;
    while (reader.Next(text)) {
        arrivals.push_back(NowNs());
        if (text.substr(0, 4) != "EXE " && text.substr(0, 4) != "SYS ") continue;
        if (!SendAll(fd, answer.data(), answer.size())) break;
    }
    CloseSocket(fd);
    return arrivals;
}

}  // namespace lv::bench
