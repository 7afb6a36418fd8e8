#include "platform/testing/RecordingLog.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <variant>

namespace zp::recording {

namespace {

// #RRGGBB, or the system colour's role.
std::string hex(Colour colour) {
    if (colour.byRole()) {
        switch (colour.role()) {
        case ColourRole::ButtonFace:
            return "ButtonFace";
        case ColourRole::ButtonShadow:
            return "ButtonShadow";
        default:
            return "Role" + std::to_string(int(colour.role()));
        }
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(colour.rgb() & 0xFFFFFFu));
    return text;
}

// " 12 bold underline" for what differs from the plain 10-point font, "" for that one.
std::string fontSuffix(const TextFont& font) {
    std::string out;
    if (font.size != 10.0f) {
        out += ' ';
        out += number(font.size);
    }
    if (font.bold)
        out += " bold";
    if (font.italic)
        out += " italic";
    if (font.colour != TextFont().colour)
        out += " colour " + hex(font.colour);
    if (font.underline)
        out += " underline";
    return out;
}

std::string corners(const PageBox& b) {
    return number(b.x1) + "," + number(b.y1) + " " + number(b.x2) + "," + number(b.y2);
}

[[noreturn]] void malformed(std::string_view line) {
    throw std::invalid_argument("malformed log line: " + std::string(line));
}

} // namespace

std::string number(double value) {
    if (value == 0.0) {
        return "0"; // also for -0
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += ch;
        }
    }
    out += '"';
    return out;
}

std::string measureLine(std::string_view operation, std::string_view text, const TextFont& font) {
    return std::string(operation) + " " + quoted(text) + fontSuffix(font);
}

std::string itemLine(const PageRecord& page, const PageRecord::Item& item) {
    return std::visit(
        PageItemVisitor{
            [](const PageRecord::Fill& f) { return "Fill " + corners(f.box) + " " + hex(f.colour); },
            [](const PageRecord::Outline& o) { return "Outline " + corners(o.box) + " " + hex(o.colour); },
            [&](const PageRecord::Text& t) {
                return "Text " + quoted(page.text(t)) + " @" + number(t.x) + "," + number(t.y) +
                       fontSuffix(t.font);
            },
            [](const PageRecord::Line& l) {
                return "Line " + corners(PageBox{l.x1, l.y1, l.x2, l.y2}) + " " + number(l.width) + " " +
                       hex(l.colour);
            },
            [](const PageRecord::Image& i) {
                char hash[24];
                std::snprintf(hash, sizeof hash, "%016llx",
                              static_cast<unsigned long long>(i.pixels->hash()));
                return "Image " + corners(i.box) + " " + std::to_string(i.pixels->width()) + "x" +
                       std::to_string(i.pixels->height()) + " " + hash;
            },
        },
        item);
}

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
