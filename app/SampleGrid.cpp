#include "app/SampleGrid.h"

#include "platform/core/CellValue.h"
#include "platform/core/GridColumn.h"

#include <array>
#include <cstdio>

namespace zp::sample {

namespace {

struct SampleColumn {
    const char* key;
    std::optional<std::int16_t> width; // none: Description, whose width the caller chooses
    int headerAlign;                   // -1: the grid's default
};

constexpr std::array<SampleColumn, 6> sampleColumns{{
    {"ID", 45, align::Right},
    {"Name", 60, -1},
    {"Phone Mobile", 80, align::Center},
    {"Phone", 80, align::Center},
    {"Email", 80, -1},
    {"Description", std::nullopt, -1},
}};

} // namespace

void addSampleColumns(GridComponent& grid, std::optional<std::int16_t> descriptionWidth) {
    for (const SampleColumn& column : sampleColumns) {
        // A width in the table wins, so ID stays at 45 whatever the caller passes.
        const std::optional<std::int16_t> width = column.width ? column.width : descriptionWidth;
        if (column.headerAlign < 0) {
            grid.addColumn(column.key, column.key, width);
        } else {
            grid.addColumn(column.key, column.key, width, column.headerAlign);
        }
    }
    // "Phone Mobile" keeps the grid's cell alignment although its header is centred like Phone's.
    grid.columnByKey("ID").setAlign(align::Right);
    grid.columnByKey("Phone").setAlign(align::Center);
}

std::string sampleText(const std::string& key, std::int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(number));
    return key + " " + digits;
}

const std::string& longNote() {
    static const std::string note = [] {
        static const std::string sentence =
            "Called back about the delivery window; prefers mornings, gate code at the side entrance. ";
        std::string text;
        // Whole sentences overshoot before the cut: 23 copies of 89 characters make 2047, trimmed
        // to 2000.
        while (text.size() < longNoteLength) {
            text += sentence;
        }
        text.resize(longNoteLength);
        return text;
    }();
    return note;
}

void fillSampleRows(GridComponent& grid, std::int32_t rows, CellTexts texts) {
    grid.setRowCount(rows);
    const std::int32_t columns = grid.columnCount();
    std::array<std::string, sampleColumns.size()> keys;
    for (std::int32_t c = 1; c < columns; ++c) {
        keys[static_cast<std::size_t>(c)] = grid.columnKey(c);
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::int32_t number = r + 1; // what the row shows: users count from 1
        grid.setCellValue(r, 0, CellValue::integer(number));
        for (std::int32_t c = 1; c < columns; ++c) {
            std::string text = sampleText(keys[static_cast<std::size_t>(c)], number);
            if (texts == CellTexts::LongNotes && c == columns - 1) {
                text += ": ";
                text += longNote();
            }
            grid.setCellValue(r, c, CellValue::text(text));
        }
    }
}

void fillSampleGrid(GridComponent& grid, std::int32_t rows, CellTexts texts) {
    grid.beginUpdate();
    addSampleColumns(grid, FittedDescriptionWidth);
    fillSampleRows(grid, rows, texts);
    grid.endUpdate();
}

} // namespace zp::sample
