#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zp {

// What a grid cell holds. Text is always valid UTF-8: invalid input is repaired on entry.
class CellValue final {
public:
    enum class Kind { Empty, Null, Integer, Double, Text };

    CellValue() = default; // empty
    static CellValue null();
    static CellValue integer(std::int32_t value);
    static CellValue number(double value);
    static CellValue text(std::string_view utf8);
    // The same, keeping the string given (repaired in place where it is not valid UTF-8).
    static CellValue takeText(std::string&& utf8);

    Kind kind() const noexcept;
    bool isEmpty() const noexcept { return kind() == Kind::Empty; }
    bool isNull() const noexcept { return kind() == Kind::Null; }

    // Empty gives "", a number its shortest decimal form, text itself; null fails with
    // 94 "Invalid use of Null".
    std::string toText() const;

    friend bool operator==(const CellValue&, const CellValue&) = default;

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    using Storage = std::variant<std::monostate, NullTag, std::int32_t, double, std::string>;
    explicit CellValue(Storage storage);
    Storage storage_;
};

} // namespace zp
