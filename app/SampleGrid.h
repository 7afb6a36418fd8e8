#pragma once

#include "platform/core/GridComponent.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The demo's sample grid, on any grid: the window loads it, and the tests, benchmarks and the
// soak print it. Calls reach the grid in the order the window makes them.
namespace zp::sample {

// What the window's last-column fit gives Description on the window's own grid.
inline constexpr std::int16_t FittedDescriptionWidth = 92;

// The demo's six columns (ID, Name, Phone Mobile, Phone, Email, Description) with the demo's
// widths and alignments. Description gets descriptionWidth, or none (the grid's default).
void addSampleColumns(GridComponent& grid, std::optional<std::int16_t> descriptionWidth);

// What the cells hold: the demo's short texts ("Name 07"), or the same texts followed by a long
// note in the Description column, the kind of cell real grids carry.
enum class CellTexts { Sample, LongNotes };

// Rows 0..rows - 1 of the sample's columns, row r numbered r + 1 as the demo shows it: ID that
// number, every other column its key, a space and the number with at least two digits.
void fillSampleRows(GridComponent& grid, std::int32_t rows, CellTexts texts);

// A whole sample grid in one update: the columns, Description at FittedDescriptionWidth, and
// the rows.
void fillSampleGrid(GridComponent& grid, std::int32_t rows, CellTexts texts);

// The sample text of a text column for the row numbered number ("Name 07"), as the demo writes it.
std::string sampleText(const std::string& key, std::int32_t number);

// The note appended to Description in the long-notes variant, longNoteLength characters.
inline constexpr std::size_t longNoteLength = 2000;
const std::string& longNote();

} // namespace zp::sample
