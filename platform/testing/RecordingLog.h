#pragma once

#include "platform/core/PageRecord.h"
#include "platform/core/TextFont.h"

#include <optional>
#include <string>
#include <string_view>

namespace zp::recording {

// The text form of what RecordingPrinterCatalog logs (its header has the format): a page record
// printed as text, line by line, and the lines read back.

// A number in its shortest fixed form ("0" for -0 too); a text quoted with \" \\ \n escaped.
std::string number(double value);
std::string quoted(std::string_view text);
// `TextWidth "abc" 12 bold`: a measurement (operation "TextWidth" or "TextHeight").
std::string measureLine(std::string_view operation, std::string_view text, const TextFont& font);
// `Fill x1,y1 x2,y2 #colour`, `Outline ...`, `Text "text" @x,y font`, `Line x1,y1 x2,y2 width
// #colour`, `Image x1,y1 x2,y2 WxH hash` (the pixels' size and their hash, 16 hex digits): one
// item of a record.
std::string itemLine(const PageRecord& page, const PageRecord::Item& item);

// Each reader gives nothing for a line of another operation and throws std::invalid_argument for
// a line of its own operation that it cannot take apart, so a change of the format fails loudly.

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
