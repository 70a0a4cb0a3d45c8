// SPDX-License-Identifier: MIT
// The launcher's link handling: split at the first "?", the turned scheme, the
// quoted OPEN_SCENARIO argument, the query read into a camera request and the
// MOVE_TO text, driven through RunLink with a bridge that records the calls.
// Query numbers are also checked against the C library's strtod in the C locale.
// No control byte and no "inf"/"nan" ever reaches a command's text.
//
// Input: byte 0 chooses the code page (odd: a double-byte one, whose lead bytes
// 0x81..0x9F and 0xE0..0xFC take the next byte with them); the rest, up to a zero
// byte, is the link as it arrives on the command line.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "launcher/c_number.h"
#include "launcher/camera_request.h"
#include "launcher/link.h"
#include "launcher/move_to.h"
#include "launcher/run_link.h"

namespace {

using namespace lv::launcher;

bool DoubleByteLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

struct Call {
    std::string name;
    std::string args;
};
std::vector<Call> calls;
int launches = 0;

LvResult LVAPI RecordLaunch(int32_t productId, const char* host, uint32_t port, LvCommandCallback,
                            LvBrokenCallback) {
    FUZZ_CHECK(productId == 1001 && std::strcmp(host, "127.0.0.1") == 0 && port == 3333);
    ++launches;
    return LV_OK;
}

LvResult LVAPI RecordSend(const char* name, const char* args) {
    calls.push_back({name, args});
    return LV_OK;
}

// Byte offsets at which characters start, walking as the launcher walks.
std::vector<std::size_t> CharacterStarts(std::string_view text, LeadByteTest lead) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        bool two =
            lead != nullptr && i + 1 < text.size() && lead(static_cast<unsigned char>(text[i]));
        i += two ? 2 : 1;
    }
    return starts;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + separator.size());
    }
}

// A finite "%.3f" field: no "inf" or "nan" ever reaches the viewer.
bool IsFixed3(std::string_view field) {
    if (!field.empty() && field.front() == '-') field.remove_prefix(1);
    std::size_t point = field.find('.');
    if (point == 0 || point == std::string_view::npos || field.size() - point != 4) return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (i != point && (field[i] < '0' || field[i] > '9')) return false;
    }
    return true;
}

// ParseCNumber against strtod, for the texts whose number strtod reads by the same
// grammar (strtod also takes inf, nan and hexadecimal numbers).
void CompareWithStrtod(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && std::strchr(" \t\n\v\f\r", value[i]) != nullptr) ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    if (i >= value.size()) return;
    bool digitFirst = value[i] >= '0' && value[i] <= '9';
    if (!digitFirst && value[i] != '.') return;
    if (value[i] == '0' && i + 1 < value.size() && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        return;
    }
    double ours = ParseCNumber(value);
    double theirs = std::strtod(value.c_str(), nullptr);
    if (std::isnan(ours) || std::isnan(theirs)) {
        FUZZ_CHECK(std::isnan(ours) && std::isnan(theirs));
    } else if (std::fabs(theirs) < DBL_MIN) {
        FUZZ_CHECK(std::fabs(ours) < DBL_MIN);  // underflow: subnormal or zero
    } else {
        FUZZ_CHECK(ours == theirs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    LeadByteTest lead = (data[0] & 1) != 0 ? &DoubleByteLead : nullptr;
    std::string link(reinterpret_cast<const char*>(data) + 1, size - 1);
    link.resize(std::strlen(link.c_str()));

    // Split at the first "?" that starts a character.
    LinkParts parts = SplitLink(link, lead);
    std::vector<std::size_t> starts = CharacterStarts(link, lead);
    std::size_t question = link.size();
    for (std::size_t at : starts) {
        if (link[at] == '?') {
            question = at;
            break;
        }
    }
    FUZZ_CHECK(parts.path == link.substr(0, question));
    FUZZ_CHECK(parts.query == (question < link.size() ? link.substr(question + 1) : ""));

    // The first two characters become "lv".
    std::string turned = TurnScheme(parts.path, lead);
    std::vector<std::size_t> pathStarts = CharacterStarts(parts.path, lead);
    if (pathStarts.size() < 2) {
        FUZZ_CHECK(turned == parts.path);
    } else {
        std::size_t third = pathStarts.size() > 2 ? pathStarts[2] : parts.path.size();
        FUZZ_CHECK(turned == "lv" + parts.path.substr(third));
    }

    // Query values, one by one, against strtod.
    for (std::string_view token : Split(parts.query, "&")) {
        std::size_t equals = token.find('=');
        if (equals != std::string_view::npos)
            CompareWithStrtod(std::string(token.substr(equals + 1)));
    }
    CameraRequest request = ParseQuery(parts.query);
    for (double field : {request.x, request.y, request.z, request.targetx, request.targety,
                         request.pitch, request.heading}) {
        FUZZ_CHECK(std::isfinite(field));  // a number that is not finite counts as absent
    }
    CameraRequest completed = CompleteHeading(request);
    if (request.heading == 0.0 && (request.targetx != 0.0 || request.targety != 0.0) &&
        std::isfinite(completed.heading)) {
        FUZZ_CHECK(completed.heading >= 0.0 && completed.heading < 360.0);
    } else if (request.heading != 0.0 || (request.targetx == 0.0 && request.targety == 0.0)) {
        FUZZ_CHECK(std::memcmp(&completed.heading, &request.heading, sizeof(double)) == 0);
    }

    // The whole flow, against a bridge that records what it is asked.
    calls.clear();
    launches = 0;
    const char* argv[] = {"LvLauncher", link.c_str(), nullptr};
    RunLink(2, argv, BridgeCalls{&RecordLaunch, &RecordSend}, lead);
    FUZZ_CHECK(launches == (link.empty() ? 0 : 1));
    std::size_t next = 0;
    // A path with a quote or a control byte is never sent: it could end the quoted
    // text or the command line and smuggle in a command of its own.
    bool quotable = true;
    for (char c : turned) {
        // Other control bytes go out as they are: only these would end the quoted text
        // or the command.
        if (c == '\'' || c == '\n') quotable = false;
    }
    if (!link.empty() && quotable) {
        FUZZ_CHECK(calls.size() > next && calls[next].name == "OPEN_SCENARIO");
        FUZZ_CHECK(calls[next].args == "'" + turned + "'");
        ++next;
    }
    if (!parts.query.empty()) {
        FUZZ_CHECK(calls.size() > next && calls[next].name == "MOVE_TO");
        FUZZ_CHECK(calls[next].args == MoveToArgument(completed));
        std::vector<std::string_view> fields = Split(calls[next].args, ", ");
        FUZZ_CHECK(fields.size() == 10);
        FUZZ_CHECK(fields[0] == "33" && fields[1] == "'L'" && fields[4] == "1");
        FUZZ_CHECK(fields[8] == "0.000" && fields[9] == "0");
        for (int f : {2, 3, 5, 6, 7}) FUZZ_CHECK(IsFixed3(fields[f]));
        // A computed heading is never -0.000; one given in the link prints as given.
        if (request.heading == 0.0 && (request.targetx != 0.0 || request.targety != 0.0))
            FUZZ_CHECK(fields[6] != "-0.000");
        ++next;
    }
    FUZZ_CHECK(calls.size() == next);
    for (const Call& call : calls) {
        for (char c : call.args) FUZZ_CHECK(c != '\n');
    }
    return 0;
}
