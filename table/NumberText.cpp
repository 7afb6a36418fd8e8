/*
 * Recognises numbers as people type them and rewrites one with a fixed count of decimals while
 * keeping the text around it. parse() does the reading: it goes from left to right, handing an
 * offset from one helper to the next, and returns the digits along with the bounds of the
 * mantissa. numberConventions() runs it under both decimal marks and keeps only whether it
 * succeeded. withDecimals() rounds the digits, as text unless there is an exponent, and puts the
 * result between the untouched prefix and suffix. Offsets and lengths count bytes, not characters.
 */
#include "table/NumberText.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace zp::table {

namespace {

// ASCII only and independent of the locale, unlike std::isdigit, which is also undefined for
// negative char values.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr std::string_view NoBreakSpace = "\xC2\xA0";
constexpr std::string_view NarrowNoBreakSpace = "\xE2\x80\xAF";
constexpr std::string_view MinusSign = "\xE2\x88\x92";
// Compared byte for byte by currencyAt(), so the letter codes match in upper case only.
constexpr std::array<std::string_view, 25> Currencies{"$",
                                                      "\xE2\x82\xAC",
                                                      "\xC2\xA3",
                                                      "\xC2\xA5",
                                                      "\xE2\x82\xB9",
                                                      "\xE2\x82\xBD",
                                                      "\xE2\x82\xA9",
                                                      "\xE2\x82\xBA",
                                                      "\xE2\x82\xB4",
                                                      "\xE2\x82\xAA",
                                                      "\xC2\xA2",
                                                      "\xE2\x82\xAB",
                                                      "\xE2\x82\xB1",
                                                      "\xE0\xB8\xBF",
                                                      "EUR",
                                                      "USD",
                                                      "GBP",
                                                      "CHF",
                                                      "JPY",
                                                      "SEK",
                                                      "NOK",
                                                      "DKK",
                                                      "PLN",
                                                      "CZK",
                                                      "CAD"};

// The length of the blank at text[i], 0 for none.
std::size_t blankAt(std::string_view text, std::size_t i) {
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
        return 1;
    for (const std::string_view blank : {NoBreakSpace, NarrowNoBreakSpace})
        if (rest.substr(0, blank.size()) == blank)
            return blank.size();
    return 0;
}

std::size_t currencyAt(std::string_view text, std::size_t i) {
    if (i >= text.size() || isDigit(text[i])) // most often a digit: no symbol need be compared
        return 0;
    for (const std::string_view c : Currencies)
        if (text.substr(i, c.size()) == c)
            return c.size();
    return 0;
}

std::size_t signAt(std::string_view text, std::size_t i) {
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 1;
    return text.substr(i, MinusSign.size()) == MinusSign ? MinusSign.size() : 0;
}

// Stops at the end of the text at the latest, where blankAt() finds nothing and returns 0.
std::size_t skipBlanks(std::string_view text, std::size_t i) {
    for (std::size_t n; (n = blankAt(text, i)) > 0;)
        i += n;
    return i;
}

// A number's parts, as offsets into its text.
struct Parsed {
    std::size_t mantissaBegin = 0, mantissaEnd = 0; // digits, groups, fraction, exponent
    std::string whole;                              // the whole part's digits, groups left out
    std::string fraction;
    std::string group; // the group separator, empty when none
    // Set only when group is empty. The exponent then lies within the mantissa range but in
    // neither whole nor fraction.
    bool exponent = false;
};

// The group separator at text[i] for this convention, with its length; 0 for none.
std::size_t groupAt(std::string_view text, std::size_t i, DecimalMark mark) {
    if (i >= text.size())
        return 0;
    const char c = text[i];
    if (mark == DecimalMark::Point ? (c == ',' || c == '\'') : c == '.')
        return 1;
    // A tab counts as a blank around a number but not between its groups.
    return c == '\t' ? 0 : blankAt(text, i);
}

std::optional<Parsed> parse(std::string_view text, DecimalMark mark) {
    Parsed p;
    std::size_t i = skipBlanks(text, 0);
    // Before the digits: a sign and a currency, in either order, blanks after the currency.
    bool sign = false, currency = false;
    for (;;) {
        // Each of the two is taken once at most, so "--5" stops at the second sign and is refused
        // for want of digits.
        if (std::size_t n = sign ? 0 : signAt(text, i); n > 0) {
            sign = true;
            i += n;
        } else if (std::size_t c = currency ? 0 : currencyAt(text, i); c > 0) {
            currency = true;
            i = skipBlanks(text, i + c);
        } else {
            break;
        }
    }
    p.mantissaBegin = i;
    while (i < text.size() && isDigit(text[i]))
        p.whole += text[i++];
    // Groups of three after a first group of one to three digits, all set off alike.
    if (!p.whole.empty() && p.whole.size() <= 3) {
        for (;;) {
            const std::size_t g = groupAt(text, i, mark);
            if (g == 0)
                break;
            const std::string_view separator = text.substr(i, g);
            // A different separator ends the grouping: in "1,234 567" the blank stops it, and the
            // 567 left over makes the last check fail.
            if (!p.group.empty() && separator != p.group)
                break;
            std::size_t d = i + g;
            // Looks at up to four digits, so that a group that is too long is told from one of
            // three: "1,2345" leaves i at the comma, and with a decimal point the text is refused.
            while (d < text.size() && d - (i + g) < 4 && isDigit(text[d]))
                ++d;
            if (d - (i + g) != 3 || (d < text.size() && isDigit(text[d])))
                break;
            p.group = std::string(separator);
            p.whole.append(text.substr(i + g, 3));
            i = d;
        }
    }
    const char decimal = mark == DecimalMark::Point ? '.' : ',';
    if (i < text.size() && text[i] == decimal) {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            p.fraction += text[i++];
    }
    // ".5" and "5." pass with one part empty; a lone sign or mark does not.
    if (p.whole.empty() && p.fraction.empty())
        return std::nullopt;
    if (p.group.empty() && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t digits = e;
        while (e < text.size() && isDigit(text[e]))
            ++e;
        if (e == digits)
            return std::nullopt;
        p.exponent = true;
        i = e;
    }
    // Taken before the blanks are skipped, so withDecimals() copies them along with the suffix.
    p.mantissaEnd = i;
    // After the digits: blanks, a percent sign and a currency, in either order.
    i = skipBlanks(text, i);
    bool percent = false;
    for (;;) {
        if (!percent && i < text.size() && text[i] == '%') {
            percent = true;
            i = skipBlanks(text, i + 1);
        } else if (std::size_t c = currency ? 0 : currencyAt(text, i); c > 0) {
            currency = true;
            i = skipBlanks(text, i + c);
        } else {
            break;
        }
    }
    if (i != text.size())
        return std::nullopt;
    return p;
}

// digits as a decimal number plus one in its last place.
void incremented(std::string& digits) {
    // The carry runs leftwards over nines: 1299 becomes 1300, while 999 runs out of digits and
    // becomes 1000.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::string grouped(const std::string& whole, const std::string& group) {
    if (group.empty())
        return whole;
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: for 1234567 before
        // index 1 (6 left) and index 4 (3 left).
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += group;
        out += whole[i];
    }
    return out;
}

} // namespace

// Both may hold: "1,234" is 1234 with a decimal point and 1.234 with a decimal comma.
NumberConventions numberConventions(std::string_view text) {
    return {parse(text, DecimalMark::Point).has_value(), parse(text, DecimalMark::Comma).has_value()};
}

bool isNumberText(std::string_view text) {
    return numberConventions(text).any();
}

// The sign and affixes stay out of the arithmetic, so digits round by size alone: "-2.5" becomes
// "-3" at no decimals.
std::optional<std::string> withDecimals(std::string_view text, int decimals, DecimalMark mark) {
    std::optional<Parsed> p = parse(text, mark);
    if (!p || decimals < 0)
        return std::nullopt;
    std::string whole = p->whole, fraction = p->fraction;
    if (p->exponent) {
        // 1.5e3: the value through a double, written out without the exponent.
        std::string plain =
            (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction) +
            std::string(text.substr(text.find_first_of("eE", p->mantissaBegin),
                                    p->mantissaEnd - text.find_first_of("eE", p->mantissaBegin)));
        // A value beyond the range of a double, such as 1e400, gives an empty result.
        double value = 0;
        if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec != std::errc())
            return std::nullopt;
        // The largest double has 309 digits before the point, which leaves room for 90 decimals;
        // when the text does not fit, to_chars reports an error and nothing is returned.
        std::array<char, 400> buffer{};
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                           std::chars_format::fixed, decimals);
        if (written.ec != std::errc())
            return std::nullopt;
        const std::string fixed(buffer.data(), written.ptr);
        // With no decimals to_chars writes no point, and the string is the whole part alone.
        const std::size_t point = fixed.find('.');
        whole = fixed.substr(0, point);
        fraction = point == std::string::npos ? std::string() : fixed.substr(point + 1);
    } else {
        if (whole.empty())
            whole = "0";
        const std::size_t keep = std::size_t(decimals);
        if (fraction.size() > keep) {
            const bool up = fraction[keep] >= '5';
            fraction.resize(keep);
            if (up) {
                // Joined so that a carry can cross the mark, then split again keep digits from the
                // end: 9.96 at one decimal is cut to "99", becomes "100", and splits into 10 and
                // 0.
                std::string digits = whole + fraction;
                incremented(digits);
                whole = digits.substr(0, digits.size() - keep);
                fraction = digits.substr(digits.size() - keep);
            }
        }
        // Pads a short fraction with zeros: 5 at two decimals becomes 5.00.
        fraction.resize(keep, '0');
    }
    std::string out(text.substr(0, p->mantissaBegin));
    // Grouping is applied afresh because rounding may add a digit: 999,999.9 at no decimals
    // becomes 1,000,000.
    out += grouped(whole, p->group);
    if (decimals > 0)
        out += (mark == DecimalMark::Point ? '.' : ',') + fraction;
    out += text.substr(p->mantissaEnd);
    return out;
}

} // namespace zp::table
