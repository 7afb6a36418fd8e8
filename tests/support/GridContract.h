#pragma once

#include "platform/core/GridComponent.h"

#include <QMetaType>
#include <functional>

namespace zp::test {

// What every GridComponent promises, written once and run by each grid's own test against its
// grid, so that the in-memory grid the report is tested with cannot drift from the widget.
using GridAction = std::function<void(GridComponent&)>;

// The refusals: columns "ID" (45 twips, right-aligned header and cells), "Name" and "Phone",
// three rows, cell (0, 0) holding 7. Adds the columns action, number and description (a part of
// the failure's text) and one row per refusal; a grid's test may add rows of its own after them
// (the widget refuses null cells and unknown alignments, which the in-memory grid holds).
void addGridRefusalRows();

// Runs the current row on grid, an empty grid: builds the grid above, checks that the action
// fails with the row's number and text and that the grid is as it was.
void checkGridRefusal(GridComponent& grid);

} // namespace zp::test

Q_DECLARE_METATYPE(zp::test::GridAction)
