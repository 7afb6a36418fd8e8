#include "platform/testing/RecordingLog.h"

#include <cstdio>
#include <stdexcept>

namespace zp::recording {

namespace {

[[noreturn]] void malformed(std::string_view line) {
    throw std::invalid_argument("malformed log line: " + std::string(line));
}

} // namespace

std::optional<PrintedLine> printedLine(std::string_view line) {
    constexpr std::string_view Head = "Print \"";
    if (!line.starts_with(Head))
        return std::nullopt;
    PrintedLine out;
    std::size_t i = Head.size();
    for (;; ++i) {
        if (i >= line.size())
            malformed(line);
        if (line[i] == '"')
            break;
        if (line[i] == '\\') {
            if (++i >= line.size())
                malformed(line);
            out.text += line[i] == 'n' ? '\n' : line[i];
        } else {
            out.text += line[i];
        }
    }
    const std::string rest(line.substr(i + 1));
    char end = 0;
    if (std::sscanf(rest.c_str(), " @%lf,%lf%c", &out.x, &out.y, &end) != 2)
        malformed(line);
    return out;
}

std::optional<BoxLine> boxLine(std::string_view line) {
    if (!line.starts_with("Line "))
        return std::nullopt;
    const std::string text(line);
    BoxLine out;
    char colour[16] = {};
    if (std::sscanf(text.c_str(), "Line %d %lf,%lf %lf,%lf %15s", &out.style, &out.x1, &out.y1, &out.x2, &out.y2,
                    colour) != 6)
        malformed(line);
    out.colour = colour;
    return out;
}

} // namespace zp::recording
