#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zp::recording {

// Reads back the lines RecordingPrinterDevice writes (its header has the format). Each reader
// gives nothing for a line of another operation and throws std::invalid_argument for a line of
// its own operation that it cannot take apart, so a change of the format fails loudly.

// `Text "text" @x,y font`, with the text's escapes undone; font is what the line says of it
// ("" for plain 10 points, "12 underline", "bold").
struct PrintedLine {
    std::string text;
    double x = 0;
    double y = 0;
    std::string font;
};
std::optional<PrintedLine> printedLine(std::string_view line);

// `Fill x1,y1 x2,y2 #colour` or `Outline x1,y1 x2,y2 #colour`.
struct BoxLine {
    bool filled = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string colour;
};
std::optional<BoxLine> boxLine(std::string_view line);

} // namespace zp::recording
