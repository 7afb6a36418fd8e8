#include "table/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zp::table {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != lower(word[i]))
            return false;
    return true;
}

// Sections split at semicolons outside quotes, escapes and brackets.
std::vector<std::string_view> splitSections(std::string_view code) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    bool quoted = false, bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracket) {
            bracket = c != ']';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == ';') {
            parts.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(code.substr(start));
    return parts;
}

// A value rounded to decimals places, as decimal digits: the whole part without leading zeros
// ("" for none) and exactly decimals fraction digits. Rounded from the value's 15 significant
// digits, half away from zero, as spreadsheets show 2.675 with two decimals as 2.68.
struct Decimal {
    std::string whole;
    std::string fraction;
};

Decimal roundedDecimal(double value, int decimals) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0 || !std::isfinite(value)) {
        d.fraction.assign(std::size_t(decimals), '0');
        return d;
    }
    char buffer[40];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = std::atoi(p + 1); // value = d.ddd x 10^exponent
    // Digits before the point: exponent + 1; keep that many plus the decimals.
    const int keep = exponent + 1 + decimals;
    if (keep < 0) {
        d.fraction.assign(std::size_t(decimals), '0');
        return d;
    }
    std::string kept = digits.substr(0, std::size_t(std::min<int>(keep, int(digits.size()))));
    kept.resize(std::size_t(keep), '0');
    int point = exponent + 1; // digits of kept before the point
    if (std::size_t(keep) < digits.size() && digits[std::size_t(keep)] >= '5') {
        int i = keep - 1;
        for (; i >= 0 && kept[std::size_t(i)] == '9'; --i)
            kept[std::size_t(i)] = '0';
        if (i >= 0) {
            ++kept[std::size_t(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++point;
        }
    }
    if (point > 0) {
        d.whole = kept.substr(0, std::size_t(point));
        d.fraction = kept.substr(std::size_t(point));
    } else {
        d.fraction = std::string(std::size_t(-point), '0') + kept;
    }
    const std::size_t lead = d.whole.find_first_not_of('0');
    d.whole = lead == std::string::npos ? std::string() : d.whole.substr(lead);
    return d;
}

constexpr std::array<const char*, 12> MonthNames{"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> DayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

std::string padded(std::int64_t n, int width) {
    std::string text = std::to_string(n);
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width - int(text.size())), '0');
    return text;
}

constexpr double LastSerial1900 = 2958465.0; // 9999-12-31

} // namespace

std::string generalNumber(double value) {
    if (value == 0.0)
        return "0";
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, written.ptr);
    if (const std::size_t e = text.find('e'); e != std::string::npos)
        text[e] = 'E';
    return text;
}

std::string_view NumberFormat::builtIn(std::int32_t id) {
    switch (id) {
    case 1:
        return "0";
    case 2:
        return "0.00";
    case 3:
        return "#,##0";
    case 4:
        return "#,##0.00";
    case 5:
    case 6:
        return "#,##0;-#,##0"; // currency formats: the symbol is the reader's locale's
    case 7:
    case 8:
        return "#,##0.00;-#,##0.00";
    case 9:
        return "0%";
    case 10:
        return "0.00%";
    case 11:
        return "0.00E+00";
    case 12:
        return "# ?/?";
    case 13:
        return "# ?\?/?\?";
    case 14:
        return "yyyy-mm-dd";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 22:
        return "yyyy-mm-dd h:mm";
    case 37:
        return "#,##0 ;(#,##0)";
    case 38:
        return "#,##0 ;[Red](#,##0)";
    case 39:
        return "#,##0.00;(#,##0.00)";
    case 40:
        return "#,##0.00;[Red](#,##0.00)";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mmss.0";
    case 48:
        return "##0.0E+0";
    case 49:
        return "@";
    default:
        return "General";
    }
}

NumberFormat::NumberFormat(std::string_view code) {
    for (const std::string_view part : splitSections(code)) {
        if (sections_.size() == 4)
            break;
        sections_.push_back(parse(part));
    }
    date_ = !sections_.empty() && sections_.front().date;
}

NumberFormat::Section NumberFormat::parse(std::string_view code) {
    Section s;
    auto literal = [&](std::string text) {
        if (!s.tokens.empty() && s.tokens.back().kind == Kind::Literal)
            s.tokens.back().text += text;
        else
            s.tokens.push_back({Kind::Literal, 0, 0, std::move(text)});
    };
    auto run = [&](std::size_t i, char c) {
        std::size_t n = 0;
        while (i + n < code.size() && lower(code[i + n]) == c)
            ++n;
        return n;
    };
    bool afterPoint = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char l = lower(c);
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            literal(
                std::string(code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1)));
            i = end == std::string_view::npos ? code.size() : end;
        } else if (c == '\\') {
            if (i + 1 < code.size())
                literal(std::string(1, code[++i]));
        } else if (c == '_') {
            ++i;
            literal(" ");
        } else if (c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i);
            const std::string_view inside =
                code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1);
            i = end == std::string_view::npos ? code.size() : end;
            if (!inside.empty() && inside[0] == '$') {
                literal(std::string(inside.substr(1, inside.find('-') == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : inside.find('-') - 1)));
            } else if (!inside.empty() &&
                       (lower(inside[0]) == 'h' || lower(inside[0]) == 'm' || lower(inside[0]) == 's') &&
                       inside.find_first_not_of(inside[0]) == std::string_view::npos) {
                s.tokens.push_back({Kind::Elapsed, lower(inside[0]), std::int32_t(inside.size()), {}});
                s.date = true;
            } else if (!inside.empty() && (inside[0] == '<' || inside[0] == '>' || inside[0] == '=')) {
                s.sound = false; // conditions choose sections by value: not applied
            }                    // else a colour: nothing to print
        } else if (c == '0' || c == '#' || c == '?') {
            if (afterPoint && !s.tokens.empty() && s.tokens.back().kind == Kind::SubSecond) {
                s.tokens.back().count += 1;
                continue;
            }
            s.tokens.push_back({Kind::Digit, c, 0, {}});
        } else if (c == '.') {
            bool second = false;
            for (auto it = s.tokens.rbegin(); it != s.tokens.rend(); ++it)
                if (it->kind != Kind::Literal) {
                    second = it->kind == Kind::Second;
                    break;
                }
            if (second && i + 1 < code.size() && code[i + 1] == '0') {
                s.tokens.push_back({Kind::SubSecond, 0, 0, {}});
                afterPoint = true;
            } else {
                s.tokens.push_back({Kind::Point, 0, 0, {}});
            }
        } else if (c == ',') {
            // Between whole digits it groups them; after the last one it divides by 1000.
            const bool digitBefore = !s.tokens.empty() && s.tokens.back().kind == Kind::Digit;
            const bool digitAfter =
                i + 1 < code.size() && (code[i + 1] == '0' || code[i + 1] == '#' || code[i + 1] == '?');
            if (digitBefore && digitAfter) {
                s.grouped = true;
            } else if (digitBefore || (!s.tokens.empty() && s.tokens.back().kind == Kind::Literal &&
                                       s.tokens.back().count == -2)) {
                s.tokens.push_back({Kind::Literal, 0, -2, {}}); // a scaling comma, printed as nothing
            } else {
                literal(",");
            }
        } else if (c == '%') {
            ++s.percents;
            s.tokens.push_back({Kind::Percent, 0, 0, {}});
        } else if (l == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            Token t{Kind::Exponent, code[i + 1], 0, {}};
            i += 2;
            while (i < code.size() && (code[i] == '0' || code[i] == '#'))
                ++t.count, ++i;
            --i;
            s.tokens.push_back(t);
        } else if (startsWithNoCase(code, i, "general")) {
            s.tokens.push_back({Kind::General, 0, 0, {}});
            i += 6;
        } else if (startsWithNoCase(code, i, "am/pm")) {
            s.tokens.push_back({Kind::AmPm, 'A', c == 'a', {}});
            s.date = true;
            i += 4;
        } else if (startsWithNoCase(code, i, "a/p")) {
            s.tokens.push_back({Kind::AmPm, 'a', c == 'a', {}});
            s.date = true;
            i += 2;
        } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
            const std::size_t n = run(i, l);
            const Kind kind = l == 'y'   ? Kind::Year
                              : l == 'm' ? Kind::Month
                              : l == 'd' ? Kind::Day
                              : l == 'h' ? Kind::Hour
                                         : Kind::Second;
            s.tokens.push_back({kind, 0, std::int32_t(n), {}});
            s.date = true;
            i += n - 1;
        } else if (c == '@') {
            s.tokens.push_back({Kind::Text, 0, 0, {}});
        } else if (l == 'b' || l == 'e' || l == 'g') {
            s.sound = false; // Buddhist or era calendars: not applied
        } else {
            literal(std::string(1, c));
        }
        if (c == '/' && !s.date)
            for (const Token& t : s.tokens)
                if (t.kind == Kind::Digit)
                    s.sound = false; // a fraction (# ?/?): not applied
    }
    // Month or minute: minutes right after hours or right before seconds.
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        if (s.tokens[i].kind != Kind::Month || s.tokens[i].count > 2)
            continue;
        auto neighbour = [&](int step) {
            for (std::int64_t j = std::int64_t(i) + step; j >= 0 && j < std::int64_t(s.tokens.size());
                 j += step)
                if (s.tokens[std::size_t(j)].kind != Kind::Literal)
                    return s.tokens[std::size_t(j)].kind;
            return Kind::Literal;
        };
        const Kind before = neighbour(-1);
        if (before == Kind::Hour || (before == Kind::Elapsed) || neighbour(1) == Kind::Second)
            s.tokens[i].kind = Kind::Minute;
    }
    // Scaling commas: each divides by 1000.
    std::int32_t scaling = 0;
    for (const Token& t : s.tokens)
        scaling += t.kind == Kind::Literal && t.count == -2;
    s.scale = scaling;
    return s;
}

std::string NumberFormat::format(double value, DateSystem system) const {
    if (!std::isfinite(value))
        return generalNumber(value);
    if (sections_.empty())
        return generalNumber(value);
    const Section* section = &sections_[0];
    bool ourSign = value < 0;
    if (value < 0 && sections_.size() >= 2 && !sections_[1].tokens.empty()) {
        section = &sections_[1];
        ourSign = false;
    } else if (value == 0 && sections_.size() >= 3) {
        section = &sections_[2];
    }
    if (!section->sound)
        return generalNumber(value);
    if (section->date) {
        bool shown = true;
        std::string text = dateTime(*section, value, system, shown);
        return shown ? text : generalNumber(value);
    }
    std::string text = number(*section, section == &sections_[0] ? value : std::fabs(value));
    if (ourSign && text.find_first_of("123456789") != std::string::npos)
        text = '-' + text; // not insert(0, ...): GCC 12 at -O3 warns of a false overlap
    return text;
}

std::string NumberFormat::number(const Section& s, double value) {
    value = std::fabs(value);
    std::int32_t wholeDigits = 0, fractionDigits = 0, exponentAt = -1;
    bool point = false, anyDigit = false;
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        if (t.kind == Kind::Point && exponentAt < 0)
            point = true;
        else if (t.kind == Kind::Exponent && exponentAt < 0)
            exponentAt = std::int32_t(i);
        else if (t.kind == Kind::Digit && exponentAt < 0)
            (point ? fractionDigits : wholeDigits) += 1, anyDigit = true;
    }
    for (std::int32_t p = 0; p < s.percents; ++p)
        value *= 100.0;
    for (std::int32_t k = 0; k < s.scale; ++k)
        value /= 1000.0;

    Decimal d;
    std::int64_t exponent = 0;
    if (exponentAt >= 0) {
        const std::int32_t k = std::max(1, wholeDigits);
        bool engineering = false;
        for (const Token& t : s.tokens)
            if (t.kind == Kind::Digit) {
                engineering = t.symbol == '#' && k > 1;
                break;
            }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (value != 0.0) {
                const auto e10 = std::int64_t(std::floor(std::log10(value)));
                exponent = engineering ? (e10 >= 0 ? e10 / k * k : -((-e10 + k - 1) / k * k)) : e10 - (k - 1);
                if (attempt == 1)
                    exponent += engineering ? k : 1;
            }
            d = roundedDecimal(value / std::pow(10.0, double(exponent)), fractionDigits);
            if (std::int32_t(d.whole.size()) <= k)
                break;
        }
    } else {
        d = roundedDecimal(value, fractionDigits);
    }

    // Whole digits from the right, one a placeholder, the first placeholder taking what is left
    // over; where no digit is left, 0 pads a zero, ? a blank, # nothing.
    std::vector<std::string> whole; // per whole placeholder, left to right
    for (std::size_t i = 0; i < s.tokens.size() && (exponentAt < 0 || std::int32_t(i) < exponentAt); ++i) {
        if (s.tokens[i].kind == Kind::Point)
            break;
        if (s.tokens[i].kind == Kind::Digit)
            whole.emplace_back(1, s.tokens[i].symbol);
    }
    const auto placeholders = std::int64_t(whole.size());
    const auto length = std::int64_t(d.whole.size());
    std::int64_t wholeDigitsShown = 0;
    for (std::int64_t k = 0; k < placeholders; ++k) {
        const char symbol = whole[std::size_t(k)][0];
        const std::int64_t at = length - (placeholders - k); // this placeholder's digit
        std::string& text = whole[std::size_t(k)];
        if (k == 0 && at >= 0)
            text = d.whole.substr(0, std::size_t(at + 1));
        else if (at >= 0)
            text = std::string(1, d.whole[std::size_t(at)]);
        else
            text = symbol == '#' ? std::string() : std::string(1, symbol == '0' ? '0' : ' ');
        for (const char ch : text)
            wholeDigitsShown += ch >= '0' && ch <= '9';
    }

    std::string text;
    std::size_t wholeAt = 0;
    std::int32_t fractionAt = 0;
    bool inFraction = false;
    const std::string fractionText = [&] {
        // Trailing zeros: # drops them, ? blanks them.
        std::string f = d.fraction;
        std::vector<char> symbols;
        for (std::size_t i = 0, p = 0;
             i < s.tokens.size() && (exponentAt < 0 || std::int32_t(i) < exponentAt); ++i) {
            if (s.tokens[i].kind == Kind::Point)
                p = 1;
            else if (p && s.tokens[i].kind == Kind::Digit)
                symbols.push_back(s.tokens[i].symbol);
        }
        for (std::size_t i = f.size(); i-- > 0;) {
            if (f[i] != '0' || symbols[i] == '0')
                break;
            f[i] = symbols[i] == '?' ? ' ' : '\0';
        }
        return f;
    }();
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        switch (t.kind) {
        case Kind::Literal:
            text += t.text;
            break;
        case Kind::Digit:
            if (inFraction) {
                if (fractionAt < std::int32_t(fractionText.size()) &&
                    fractionText[std::size_t(fractionAt)] != '\0')
                    text += fractionText[std::size_t(fractionAt)];
                ++fractionAt;
            } else if (exponentAt >= 0 && std::int32_t(i) > exponentAt) {
            } else if (wholeAt < whole.size()) {
                for (const char ch : whole[wholeAt]) {
                    text += ch;
                    if (ch >= '0' && ch <= '9' && --wholeDigitsShown > 0 && wholeDigitsShown % 3 == 0 &&
                        s.grouped)
                        text += ',';
                }
                ++wholeAt;
            }
            break;
        case Kind::Point:
            if (exponentAt < 0 || std::int32_t(i) < exponentAt) {
                inFraction = true;
                text += '.';
            }
            break;
        case Kind::Percent:
            text += '%';
            break;
        case Kind::Exponent: {
            inFraction = false;
            text += 'E';
            if (exponent < 0)
                text += '-';
            else if (t.symbol == '+')
                text += '+';
            text += padded(exponent < 0 ? -exponent : exponent, t.count);
            break;
        }
        case Kind::General:
            text += generalNumber(value);
            break;
        case Kind::Text:
            text += generalNumber(value);
            break;
        default:
            break;
        }
    }
    if (!anyDigit && std::none_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) {
            return t.kind == Kind::General || t.kind == Kind::Text || t.kind == Kind::Literal;
        }))
        return generalNumber(value);
    return text;
}

std::string NumberFormat::dateTime(const Section& s, double value, DateSystem system, bool& shown) {
    using namespace std::chrono;
    if (value < 0 || value > LastSerial1900 + 1462.0) {
        shown = false;
        return {};
    }
    std::int32_t subDigits = 0;
    bool twelveHours = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Kind::SubSecond)
            subDigits = std::max(subDigits, std::min(t.count, 3));
        twelveHours = twelveHours || t.kind == Kind::AmPm;
    }
    auto days = std::int64_t(std::floor(value));
    std::int64_t ms = std::llround((value - double(days)) * 86400000.0);
    const std::int64_t unit = subDigits == 0 ? 1000 : subDigits == 1 ? 100 : subDigits == 2 ? 10 : 1;
    ms = (ms + unit / 2) / unit * unit;
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    std::int32_t y = 0;
    unsigned m = 0, dd = 0, weekday = 0;
    auto civil = [&](sys_days day) {
        const year_month_day ymd{day};
        y = int(ymd.year());
        m = unsigned(ymd.month());
        dd = unsigned(ymd.day());
        weekday = std::chrono::weekday{day}.c_encoding();
    };
    if (system == DateSystem::From1904) {
        civil(sys_days{year{1904} / January / 1} + std::chrono::days{days});
    } else if (days == 60) {
        y = 1900, m = 2, dd = 29, weekday = 3; // the day the 1900 system counts that never was
    } else if (days == 0) {
        y = 1900, m = 1, dd = 0, weekday = 6;
    } else {
        civil(sys_days{year{1899} / December / (days < 60 ? 31 : 30)} + std::chrono::days{days});
    }
    if (y > 9999) {
        shown = false;
        return {};
    }
    const std::int64_t hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60;
    std::string text;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Kind::Literal:
            text += t.text;
            break;
        case Kind::Year:
            text += t.count <= 2 ? padded(y % 100, 2) : padded(y, 4);
            break;
        case Kind::Month:
            if (t.count <= 2)
                text += padded(m, t.count);
            else if (t.count == 3)
                text += std::string(MonthNames[m - 1]).substr(0, 3);
            else if (t.count == 5)
                text += MonthNames[m - 1][0];
            else
                text += MonthNames[m - 1];
            break;
        case Kind::Day:
            if (t.count <= 2)
                text += padded(dd, t.count);
            else if (t.count == 3)
                text += std::string(DayNames[weekday]).substr(0, 3);
            else
                text += DayNames[weekday];
            break;
        case Kind::Hour: {
            std::int64_t h = hours;
            if (twelveHours)
                h = h % 12 == 0 ? 12 : h % 12;
            text += padded(h, std::min(t.count, 2));
            break;
        }
        case Kind::Minute:
            text += padded(minutes, std::min(t.count, 2));
            break;
        case Kind::Second:
            text += padded(seconds, std::min(t.count, 2));
            break;
        case Kind::SubSecond:
            text += '.';
            text += padded(ms % 1000, 3).substr(0, std::size_t(std::min(t.count, 3)));
            break;
        case Kind::AmPm: {
            const bool pm = hours >= 12;
            std::string mark = t.symbol == 'A' ? (pm ? "PM" : "AM") : (pm ? "P" : "A");
            if (t.count == 1)
                for (char& ch : mark)
                    ch = lower(ch);
            text += mark;
            break;
        }
        case Kind::Elapsed: {
            const std::int64_t total = days * 86400000 + ms;
            const std::int64_t n = t.symbol == 'h'   ? total / 3600000
                                   : t.symbol == 'm' ? total / 60000
                                                     : total / 1000;
            text += padded(n, t.count);
            break;
        }
        case Kind::Point:
            text += '.';
            break;
        case Kind::Digit:
            text += t.symbol == '0' ? "0" : "";
            break;
        case Kind::Percent:
            text += '%';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace zp::table
