#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zp::recording {

// Reads back the lines RecordingPrinterDevice writes (its header has the format). Each reader
// gives nothing for a line of another operation and throws std::invalid_argument for a line of
// its own operation that it cannot take apart, so a change of the format fails loudly.

// `Print "text" @x,y`, with the text's escapes undone.
struct PrintedLine {
    std::string text;
    double x = 0;
    double y = 0;
};
std::optional<PrintedLine> printedLine(std::string_view line);

// `Line style x1,y1 x2,y2 #colour`.
struct BoxLine {
    int style = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string colour;
};
std::optional<BoxLine> boxLine(std::string_view line);

} // namespace zp::recording
