#include "platform/core/ColumnLayout.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"

#include <cstddef>

// The text, one line each, lines ending in "\n" (the last line's end is optional):
//
//   ZorvaneGrid column layout, version 1
//   "ID" width=45 visible=yes position=1
//   "Phone Mobile" width=80 visible=no position=3
//
// Keys are quoted; inside the quotes \\ \" \n \r \t stand for themselves and \xHH for any other
// byte, so control characters and bytes that are not UTF-8 survive while ordinary text,
// non-ASCII letters included, stays readable. Reading is strict: the fields come in this order,
// separated by single spaces, numbers in plain decimal. Positions, like the columns the messages
// name, count from 1 in the text, as its reader counts; entries hold them from 0, as grids do.

namespace zp::columnlayout {

namespace {

// parse compares the first line with this text exactly, so a change here makes texts written
// earlier unreadable.
constexpr std::string_view FirstLine = "ZorvaneGrid column layout, version 1";
// The version line without its number; it lets parse tell a layout of another version from text
// that is no layout.
constexpr std::string_view FormatName = "ZorvaneGrid column layout, version ";
constexpr std::int64_t MaxWidth = 32767;

// Uses the same number and opening words as failures::invalidPropertyValue; change both together.
[[noreturn]] void refuse(const std::string& what) {
    throw Failure(static_cast<std::int32_t>(ErrorNumber::InvalidPropertyValue),
                  "Invalid property value: column layout: " + what);
}

[[noreturn]] void refuseLine(std::size_t line, const std::string& what) {
    refuse("line " + std::to_string(line) + ": " + what);
}

// Bytes of the well-formed UTF-8 sequence starting at s[i], 0 when none starts there.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    // The lead byte fixes the length. Bytes 80..C1 and F5..FF start no well-formed sequence, so
    // the length stays 0; ASCII gives 0 too, and quotedKey handles it before calling.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
    }
    // A key that ends in a lone C3 has i + 2 > s.size() and gives 0, so that byte gets escaped.
    if (length == 0 || i + length > s.size() || !utf8::isValid(s.substr(i, length))) {
        return 0;
    }
    return length;
}

// Writes two digits even for small bytes (7 becomes \x07), because the reader takes exactly two. A
// key character after the escape, even a digit, is therefore not mistaken for part of it.
void appendHexByte(std::string& out, unsigned char b) {
    constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

// Also used for keys in error messages, so a line break in a key shows there as \n and does not
// split the message.
std::string quotedKey(std::string_view key) {
    std::string out = "\"";
    // The step is left to the body: one byte normally, a whole sequence for non-ASCII text.
    for (std::size_t i = 0; i < key.size();) {
        const auto b = static_cast<unsigned char>(key[i]);
        switch (b) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (b < 0x20 || b == 0x7F) {
                appendHexByte(out, b);
            } else if (b < 0x80) {
                out += static_cast<char>(b);
            } else if (const std::size_t n = utf8SequenceAt(key, i); n > 0) {
                out.append(key.substr(i, n));
                i += n;
                continue;
            } else {
                // Only this byte is escaped and the next is looked at afresh: FF C3 A9 becomes
                // \xFF followed by the two bytes of the letter as they are.
                appendHexByte(out, b);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

// Takes both cases, though appendHexByte writes capitals only; -1 marks a character that is no
// digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads one column line; the line's text is valid UTF-8 (checked for the whole text before).
class LineReader final {
public:
    // Keeps a view of the line, so the text must outlive the reader. One reader serves one line,
    // since the cursor only moves forward.
    LineReader(std::string_view text, std::size_t lineNumber)
        : text_(text)
        , line_(lineNumber) {}

    ColumnLayoutEntry read() {
        ColumnLayoutEntry entry;
        entry.key = key();
        literal(" width=", "\" width=\" after the key");
        entry.width = static_cast<std::int32_t>(number("width", MaxWidth));
        literal(" visible=", "\" visible=\" after the width");
        // Only the start is compared: "yesterday" passes here and then fails at the literal "
        // position=".
        if (rest().starts_with("yes")) {
            entry.visible = true;
            at_ += 3;
        } else if (rest().starts_with("no")) {
            entry.visible = false;
            at_ += 2;
        } else {
            fail("visible must be yes or no");
        }
        literal(" position=", "\" position=\" after the visibility");
        // The range 1..n is checked by the caller, which knows n; this bound only keeps the
        // value in 32 bits.
        entry.position = static_cast<std::int32_t>(number("position", 2147483647));
        if (at_ != text_.size()) {
            fail("unexpected text after the position");
        }
        return entry;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { refuseLine(line_, what); }

    std::string_view rest() const { return text_.substr(at_); }

    // Steps over fixed text, its single spaces included, so a doubled space or a swapped field is
    // refused here.
    void literal(std::string_view expected, const char* description) {
        if (!rest().starts_with(expected)) {
            fail(std::string("expected ") + description);
        }
        at_ += expected.size();
    }

    // Undoes quotedKey. Returns with the cursor just after the closing quote; a quote inside the
    // key is met only as part of an escape, so the first bare one ends it.
    std::string key() {
        if (at_ >= text_.size() || text_[at_] != '"') {
            fail("the line must start with the quoted column key");
        }
        ++at_;
        std::string out;
        while (true) {
            if (at_ >= text_.size()) {
                fail("the key has no closing quote");
            }
            const auto b = static_cast<unsigned char>(text_[at_]);
            if (b == '"') {
                ++at_;
                return out;
            }
            if (b < 0x20 || b == 0x7F) {
                fail("the key holds a control character; write it as \\xHH");
            }
            // Bytes of a non-ASCII letter are copied one by one; none of them can equal a quote or
            // a backslash, which are ASCII.
            if (b != '\\') {
                out += static_cast<char>(b);
                ++at_;
                continue;
            }
            if (at_ + 1 >= text_.size()) {
                fail("the key ends inside an escape");
            }
            const char e = text_[at_ + 1];
            // Steps past the backslash and the letter, so for \x the cursor now stands on the
            // first hexadecimal digit.
            at_ += 2;
            switch (e) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Each digit has its own bounds check because the line may end after \x or after
                // one digit. \xC3 gives 12 * 16 + 3 = 195.
                const int high = at_ < text_.size() ? hexValue(text_[at_]) : -1;
                const int low = at_ + 1 < text_.size() ? hexValue(text_[at_ + 1]) : -1;
                if (high < 0 || low < 0) {
                    fail("\\x in the key must be followed by two hexadecimal digits");
                }
                out += static_cast<char>(high * 16 + low);
                at_ += 2;
                break;
            }
            default:
                fail("unknown escape in the key (known are \\\\ \\\" \\n \\r \\t \\xHH)");
            }
        }
    }

    // Plain decimal: digits only, no sign, no leading zeros.
    std::int64_t number(const char* what, std::int64_t max) {
        const std::size_t start = at_;
        // Stops after 11 digits. A longer number without a leading zero is then at least
        // 10000000000, above either limit, so it is refused as too large and not cut short
        // unnoticed.
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start <= 10) {
            ++at_;
        }
        const std::string_view digits = text_.substr(start, at_ - start);
        if (digits.empty()) {
            fail(std::string(what) + " must be a whole number");
        }
        // A lone 0 passes. With this rule each value has one spelling, the one std::to_string
        // gives in format.
        if (digits.size() > 1 && digits[0] == '0') {
            fail(std::string(what) + " has a leading zero");
        }
        std::int64_t value = 0;
        for (const char c : digits) {
            value = value * 10 + (c - '0'); // at most 11 digits: no overflow
        }
        if (value > max) {
            // The limit also picks the wording: only the width is read with MaxWidth.
            if (max == MaxWidth) {
                fail(std::string(what) + " " + std::string(digits) + " is outside 0..32767");
            }
            fail(std::string(what) + " " + std::string(digits) + " is too large");
        }
        return value;
    }

    std::string_view text_;
    std::size_t line_;
    // Index of the next unread byte; it never passes text_.size(), which rest() relies on because
    // substr throws beyond the end.
    std::size_t at_ = 0;
};

} // namespace

std::string format(const std::vector<ColumnLayoutEntry>& columns) {
    std::string out(FirstLine);
    out += '\n';
    for (const ColumnLayoutEntry& c : columns) {
        out += quotedKey(c.key);
        out += " width=" + std::to_string(c.width);
        out += c.visible ? " visible=yes" : " visible=no";
        out += " position=" + std::to_string(std::int64_t(c.position) + 1);
        out += '\n';
    }
    return out;
}

std::vector<ColumnLayoutEntry> parse(std::string_view text, const std::vector<std::string>& keys) {
    if (text.empty()) {
        refuse("the text is empty");
    }
    if (!utf8::isValid(text)) {
        refuse("the text is not valid UTF-8 (write other bytes of a key as \\xHH)");
    }
    if (text.back() == '\n') {
        text.remove_suffix(1);
    }

    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }

    if (lines[0] != FirstLine) {
        if (lines[0] == std::string(FirstLine) + "\r") {
            refuse("lines end in a carriage return and line feed; they must end in a line feed alone");
        }
        if (lines[0].starts_with(FormatName)) {
            refuse("version " + quotedKey(lines[0].substr(FormatName.size())) +
                   " is not supported; this grid reads version 1");
        }
        refuse("the first line must be \"" + std::string(FirstLine) + "\"");
    }

    const std::size_t n = keys.size();
    std::vector<ColumnLayoutEntry> result;
    result.reserve(n);
    std::vector<bool> positionTaken(n, false);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t lineNumber = i + 1;
        if (lines[i].empty()) {
            refuseLine(lineNumber, "the line is empty");
        }
        ColumnLayoutEntry entry = LineReader(lines[i], lineNumber).read();

        const std::size_t column = i - 1; // 0-based index this line must describe
        if (column >= n || entry.key != keys[column]) {
            std::size_t inGrid = 0;
            for (const std::string& k : keys) {
                inGrid += k == entry.key ? 1 : 0;
            }
            std::size_t before = 0;
            for (const ColumnLayoutEntry& e : result) {
                before += e.key == entry.key ? 1 : 0;
            }
            const std::string named = quotedKey(entry.key);
            if (inGrid == 0) {
                refuseLine(lineNumber, "the grid has no column " + named);
            }
            if (before >= inGrid) {
                refuseLine(lineNumber, "column " + named + " is named more than once");
            }
            refuseLine(lineNumber, "expected column " + std::to_string(column + 1) + ", " +
                                       quotedKey(keys[column]) + ", not " + named +
                                       " (columns are listed in index order)");
        }
        if (entry.position < 1 || static_cast<std::size_t>(entry.position) > n) {
            refuseLine(lineNumber,
                       "position " + std::to_string(entry.position) + " is outside 1.." + std::to_string(n));
        }
        if (positionTaken[static_cast<std::size_t>(entry.position - 1)]) {
            refuseLine(lineNumber, "position " + std::to_string(entry.position) + " is given twice");
        }
        positionTaken[static_cast<std::size_t>(entry.position - 1)] = true;
        --entry.position;
        result.push_back(std::move(entry));
    }
    if (result.size() < n) {
        refuse("column " + std::to_string(result.size() + 1) + ", " + quotedKey(keys[result.size()]) +
               ", is missing");
    }
    return result;
}

} // namespace zp::columnlayout
