/*
 * Takes a log line apart by its leading word, then reads the numbers with sscanf; a foreign prefix
 * gives nullopt, while a later mismatch throws through malformed.
 */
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
    // The opening quote is part of the prefix, so TextWidth and TextHeight lines give nullopt.
    constexpr std::string_view Head = "Text \"";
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
            // An escaped n becomes a newline; an escaped quote or backslash stands for itself.
            out.text += line[i] == 'n' ? '\n' : line[i];
        } else {
            out.text += line[i];
        }
    }
    const std::string rest(line.substr(i + 1));
    int used = 0;
    if (std::sscanf(rest.c_str(), " @%lf,%lf%n", &out.x, &out.y, &used) != 2)
        malformed(line);
    // used is where the numbers end: for " @10,20 12 bold" it is 7, and the font becomes "12
    // bold".
    const std::string_view font = std::string_view(rest).substr(static_cast<std::size_t>(used));
    if (!font.empty() && font.front() != ' ')
        malformed(line);
    out.font = font.empty() ? std::string() : std::string(font.substr(1));
    return out;
}

std::optional<BoxLine> boxLine(std::string_view line) {
    BoxLine out;
    if (line.starts_with("Fill "))
        out.filled = true;
    else if (!line.starts_with("Outline "))
        return std::nullopt;
    const std::string text(line.substr(out.filled ? 5 : 8));
    // Room for the 15 characters %15s may store and the terminator.
    char colour[16] = {};
    if (std::sscanf(text.c_str(), "%lf,%lf %lf,%lf %15s", &out.x1, &out.y1, &out.x2, &out.y2, colour) != 5)
        malformed(line);
    out.colour = colour;
    return out;
}

} // namespace zp::recording
