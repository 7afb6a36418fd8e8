#pragma once

#include <cstdint>
#include <string>

#include "platform/core/GridComponent.h"

// The demo window's sample grid for tests, benchmarks and the soak, on any grid.
namespace zp::sample {

// The demo's six columns (ID, Name, Phone Mobile, Phone, Email, Description) with the demo's
// widths and alignments; Description gets the width the last-column fit gives it in the window.
void addSampleColumns(GridComponent& grid);

// What the cells hold: the demo's short texts ("Name 07"), or the same texts followed by a long
// note in the Description column, the kind of cell real grids carry.
enum class CellTexts { Sample, LongNotes };

// A grid of the sample's columns and rows 1..rows: ID the integer r, every other column its key,
// a space and r with at least two digits.
void fillSampleGrid(GridComponent& grid, std::int32_t rows, CellTexts texts);

// The sample text of a text column for row r ("Name 07"), as the demo writes it.
std::string sampleText(const std::string& key, std::int32_t row);

// The note appended to Description in the long-notes variant, longNoteLength characters.
inline constexpr std::size_t longNoteLength = 2000;
const std::string& longNote();

} // namespace zp::sample
