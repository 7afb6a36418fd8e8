#include "platform/core/CellValue.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace zp {

namespace {

std::string validated(std::string&& utf8) {
    if (!utf8::isValid(utf8))
        utf8 = utf8::repaired(utf8);
    return std::move(utf8);
}

} // namespace

CellValue::CellValue(Storage storage)
    : storage_(std::move(storage)) {}

CellValue CellValue::null() {
    return CellValue(Storage(NullTag{}));
}
CellValue CellValue::integer(std::int32_t value) {
    return CellValue(Storage(value));
}
CellValue CellValue::number(double value) {
    return CellValue(Storage(value));
}
CellValue CellValue::text(std::string_view utf8) {
    return CellValue(Storage(utf8::repaired(utf8)));
}

CellValue CellValue::takeText(std::string&& utf8) {
    return CellValue(Storage(validated(std::move(utf8))));
}

CellValue CellValue::takeNumberText(std::string&& utf8) {
    return CellValue(Storage(NumberString{validated(std::move(utf8))}));
}

bool CellValue::isNumber() const noexcept {
    const Kind k = kind();
    return k == Kind::Integer || k == Kind::Double || k == Kind::NumberText;
}

CellValue::Kind CellValue::kind() const noexcept {
    switch (storage_.index()) {
    case 0:
        return Kind::Empty;
    case 1:
        return Kind::Null;
    case 2:
        return Kind::Integer;
    case 3:
        return Kind::Double;
    case 4:
        return Kind::Text;
    default:
        return Kind::NumberText;
    }
}

std::string CellValue::toText() const {
    switch (kind()) {
    case Kind::Empty:
        return {};
    case Kind::Null:
        throw failures::invalidUseOfNull();
    case Kind::Integer:
        return std::to_string(std::get<std::int32_t>(storage_));
    case Kind::Double: {
        const double v = std::get<double>(storage_);
        if (std::isnan(v)) {
            return "NaN";
        }
        if (std::isinf(v)) {
            return v > 0 ? "Infinity" : "-Infinity";
        }
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        return std::string(buffer, result.ptr);
    }
    case Kind::Text:
        return std::get<std::string>(storage_);
    case Kind::NumberText:
        return std::get<NumberString>(storage_).text;
    }
    return {};
}

} // namespace zp
