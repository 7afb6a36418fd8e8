#include "table/CsvColumnKinds.h"

#include <clocale>

namespace zp::table {

CsvColumnKinds::CsvColumnKinds(std::optional<DecimalMark> mark)
    : allowed_(!mark                         ? PointBit | CommaBit
               : *mark == DecimalMark::Point ? PointBit
                                             : CommaBit) {}

void CsvColumnKinds::setColumns(std::size_t columns) {
    conventions_.resize(columns, allowed_);
    numberSeen_.resize(columns, 0);
}

void CsvColumnKinds::noteNumber(std::size_t column, std::string_view text) {
    const NumberConventions found = numberConventions(text);
    conventions_[column] &=
        static_cast<unsigned char>((found.point ? PointBit : 0) | (found.comma ? CommaBit : 0));
    numberSeen_[column] = numberSeen_[column] || conventions_[column];
}

DecimalMark CsvColumnKinds::decimalMark(std::size_t column) const {
    switch (conventions_[column]) {
    case PointBit:
        return DecimalMark::Point;
    case CommaBit:
        return DecimalMark::Comma;
    default: // either way, or no number at all
        return std::localeconv()->decimal_point[0] == ',' ? DecimalMark::Comma : DecimalMark::Point;
    }
}

} // namespace zp::table
