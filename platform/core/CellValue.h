#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zp {

// What a grid cell holds. Text is always valid UTF-8: invalid input is repaired on entry.
// A number is an Integer, a Double, or NumberText: a number its grid keeps in the text form it
// shows (a CSV file's "807.000000", a model's date as its view writes it), which the report
// prints whole, never cut (see isNumber).
class CellValue final {
public:
    enum class Kind { Empty, Null, Integer, Double, Text, NumberText };

    CellValue() = default; // empty
    static CellValue null();
    static CellValue integer(std::int32_t value);
    static CellValue number(double value);
    static CellValue text(std::string_view utf8);
    // The same, keeping the string given (repaired in place where it is not valid UTF-8).
    static CellValue takeText(std::string&& utf8);
    // A number in the text form its grid shows, kept as given (repaired as text is).
    static CellValue takeNumberText(std::string&& utf8);

    Kind kind() const noexcept;
    bool isEmpty() const noexcept { return kind() == Kind::Empty; }
    bool isNull() const noexcept { return kind() == Kind::Null; }
    // Integer, Double or NumberText: a value the report shows whole or not at all.
    bool isNumber() const noexcept;

    // Empty gives "", an Integer or Double its shortest decimal form, text and NumberText
    // themselves; null fails with 94 "Invalid use of Null".
    std::string toText() const;

    friend bool operator==(const CellValue&, const CellValue&) = default;

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    struct NumberString {
        std::string text;
        friend bool operator==(const NumberString&, const NumberString&) = default;
    };
    using Storage = std::variant<std::monostate, NullTag, std::int32_t, double, std::string, NumberString>;
    explicit CellValue(Storage storage);
    Storage storage_;
};

} // namespace zp
