#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp::table {

// Where a workbook counts its date serials from: 1900 (day 1 is 1900-01-01, with the day
// 1900-02-29 that never was, as the first spreadsheets had it) or 1904 (day 0 is 1904-01-01).
enum class DateSystem { From1900, From1904 };

// A spreadsheet number format (the format codes of Office Open XML): the text a cell's number
// shows. Understood: General; digits with 0, # and ?, grouping and thousands scaling commas,
// fixed decimals, percent, scientific (E+00), literal text ("...", \c, _c as a blank, *c
// dropped), colours, currency texts ([$EUR-407]), up to four sections (positive;negative;zero;
// text); dates and times from y, m, d, h, s, AM/PM, A/P, sub-seconds and elapsed [h] [m] [s].
// A format it cannot apply soundly (conditions such as [>100], fractions, non-Gregorian
// calendars) shows the number as General, never a wrong text; so does a date outside the years
// 1900 to 9999.
class NumberFormat final {
public:
    explicit NumberFormat(std::string_view code);

    // The code of a built-in format number; General where the number is unknown or left to the
    // reader's locale. Format 14 (the reader's short date) and 22 are written as ISO 8601.
    static std::string_view builtIn(std::int32_t id);

    // Whether the format shows dates or times (so that the cell is no plain number).
    bool showsDate() const { return date_; }
    std::string format(double value, DateSystem system) const;

private:
    enum class Kind : std::uint8_t {
        Literal,
        Digit,
        Point,
        Percent,
        Exponent,
        General,
        Text,
        Year,
        Month,
        Minute,
        Day,
        Hour,
        Second,
        SubSecond,
        AmPm,
        Elapsed
    };
    struct Token {
        Kind kind;
        char symbol = 0; // Digit: 0 # ?; Exponent: + or -; AmPm: 'A' (AM/PM) or 'a' (A/P); Elapsed: h m s
        std::int32_t count = 0; // run length: yyyy 4, mm 2; Exponent: its digits; AmPm: 1 lower case
        std::string text;       // Literal
    };
    struct Section {
        std::vector<Token> tokens;
        bool sound = true;
        bool date = false;
        bool grouped = false;   // whole digits in groups of three
        std::int32_t scale = 0; // thousands commas after the last whole digit
        std::int32_t percents = 0;
    };

    static Section parse(std::string_view code);
    static std::string number(const Section& section, double value);
    static std::string dateTime(const Section& section, double value, DateSystem system, bool& shown);

    std::vector<Section> sections_;
    bool date_ = false;
};

// A number as the General format shows it: up to 15 significant digits, no grouping, E notation
// for very large and very small ones (1E+20).
std::string generalNumber(double value);

} // namespace zp::table
