#pragma once

#include "fuzz/FuzzCheck.h"
#include "platform/core/ColumnLayout.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/core/GridComponent.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The column layout text put into a grid, shared by the MemoryGrid and the ZorvaneGrid targets.
// Input: one byte choosing the grid's columns and their state, then the layout text.
//
// Invariants:
// - a put either succeeds or fails with InvalidPropertyValue, and a failed put leaves every column's width,
//   visibility and position, and the layout read back, exactly as they were;
// - a successful put of a non-empty text leaves the columns as columnlayout::parse reads that text,
//   with the display positions a permutation of 0..n - 1; the empty text changes nothing;
// - what the grid reads back parses to the same columns and puts back without failure or change,
//   before the put as well as after it.
namespace zp::fuzzing {

struct ColumnState {
    std::string key;
    std::int32_t width = 0;
    bool visible = false;
    std::int32_t position = 0;
    friend bool operator==(const ColumnState&, const ColumnState&) = default;
};

inline std::vector<ColumnState> columnStates(GridComponent& grid) {
    std::vector<ColumnState> states;
    const std::int32_t n = grid.columnCount();
    for (std::int32_t c = 0; c < n; ++c) {
        states.push_back(
            {grid.columnKey(c), grid.columnWidth(c), grid.columnVisible(c), grid.columnPosition(c)});
    }
    return states;
}

inline std::vector<ColumnState> statesOf(const std::vector<ColumnLayoutEntry>& entries) {
    std::vector<ColumnState> states;
    for (const ColumnLayoutEntry& e : entries) {
        states.push_back({e.key, e.width, e.visible, e.position});
    }
    return states;
}

inline std::string describe(const std::vector<ColumnState>& states) {
    std::string out;
    for (const ColumnState& s : states) {
        out += "[" + s.key + " w=" + std::to_string(s.width) + (s.visible ? " shown" : " hidden") +
               " p=" + std::to_string(s.position) + "] ";
    }
    return out;
}

inline std::vector<std::string> keysOf(const std::vector<ColumnState>& states) {
    std::vector<std::string> keys;
    for (const ColumnState& s : states) {
        keys.push_back(s.key);
    }
    return keys;
}

// Set-up steps a grid may refuse (a repeated key, a width it does not take) are skipped: the
// fixture is whatever the grid accepted.
inline void tryStep(auto&& step) {
    try {
        step();
    } catch (const Failure&) {
    }
}

inline constexpr int FixtureCount = 8;

inline void prepareFixture(GridComponent& grid, int fixture) {
    const auto add = [&grid](std::string_view key, std::int32_t width, bool visible) {
        tryStep([&] {
            grid.addColumn(key, key);
            const std::int32_t c = grid.columnCount() - 1;
            grid.setColumnWidth(c, width);
            grid.setColumnVisible(c, visible);
        });
    };
    switch (fixture) {
    case 0: // the demo window's columns
        add("ID", 45, true);
        add("Name", 60, true);
        add("Phone Mobile", 80, true);
        add("Phone", 80, true);
        add("Email", 80, true);
        add("Description", 100, true);
        break;
    case 1: // no columns at all
        break;
    case 2:
        add("A", 0, false);
        break;
    case 3: // a width at the top of the layout's range and one beyond it
        add("ID", 32767, true);
        add("Name", 40000, true);
        add("Email", 0, false);
        break;
    case 4: // keys that need escaping or look like parts of the format
        for (const char* key : {"a b", "x\"y", "back\\slash", "new\nline", "tab\tkey", "\x01\x7f",
                                "\xc3\xbcn\xc3\xaf"
                                "code",
                                "\xe6\x97\xa5\xe6\x9c\xac", "\xff\xfe", "width=1", " position=1", "\\x41",
                                "e\xcc\x81", "\"", "trailing "}) {
            add(key, 17, true);
        }
        break;
    case 5: // many columns, every third hidden
        for (int i = 1; i <= 60; ++i) {
            add("c" + std::to_string(i), i * 7, i % 3 != 0);
        }
        break;
    case 6: // a repeated key, where the grid allows one
        add("K", 10, true);
        add("K", 20, false);
        add("L", 30, true);
        break;
    default: // everything hidden and of no width
        for (const char* key : {"ID", "Name", "Phone"}) {
            add(key, 0, false);
        }
        break;
    }
}

inline void checkLayoutPut(GridComponent& grid, std::string_view text) {
    const std::vector<ColumnState> before = columnStates(grid);
    const std::string beforeText = grid.columnLayout();
    const std::vector<std::string> keys = keysOf(before);

    // What the grid reads back must itself be a layout the grid takes.
    try {
        ZP_FUZZ_CHECK(statesOf(columnlayout::parse(beforeText, keys)) == before, beforeText);
    } catch (const Failure& f) {
        ZP_FUZZ_CHECK(false, "the grid's own layout does not parse: " + f.messageText() + "\n" + beforeText);
    }

    try {
        grid.setColumnLayout(text);
    } catch (const Failure& f) {
        ZP_FUZZ_CHECK(f.number() == static_cast<std::int32_t>(ErrorNumber::InvalidPropertyValue),
                      f.messageText());
        ZP_FUZZ_CHECK(columnStates(grid) == before, "a refused layout changed the grid: " + f.messageText() +
                                                        "\nwas " + describe(before) + "\nnow " +
                                                        describe(columnStates(grid)));
        ZP_FUZZ_CHECK(grid.columnLayout() == beforeText, "a refused layout changed the layout text");
        return;
    }

    const std::vector<ColumnState> after = columnStates(grid);
    if (text.empty()) {
        ZP_FUZZ_CHECK(after == before, "the empty layout changed the grid");
        return;
    }

    std::vector<ColumnState> expected;
    try {
        expected = statesOf(columnlayout::parse(text, keys));
    } catch (const Failure& f) {
        ZP_FUZZ_CHECK(false, "the grid took a layout the codec refuses: " + f.messageText());
    }
    ZP_FUZZ_CHECK(after == expected, "the grid differs from the layout put: " + describe(after) +
                                         "\nexpected " + describe(expected));

    std::vector<std::int32_t> positions;
    for (const ColumnState& s : after) {
        positions.push_back(s.position);
    }
    std::sort(positions.begin(), positions.end());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        ZP_FUZZ_CHECK(positions[i] == static_cast<std::int32_t>(i), describe(after));
    }

    const std::string afterText = grid.columnLayout();
    try {
        ZP_FUZZ_CHECK(statesOf(columnlayout::parse(afterText, keys)) == expected, afterText);
        grid.setColumnLayout(afterText);
    } catch (const Failure& f) {
        ZP_FUZZ_CHECK(false,
                      "the layout read back after a put is refused: " + f.messageText() + "\n" + afterText);
    }
    ZP_FUZZ_CHECK(columnStates(grid) == expected, "putting back the layout read changed the grid");
    ZP_FUZZ_CHECK(grid.columnLayout() == afterText, "putting back the layout read changed the text");
}

inline void fuzzLayoutInput(GridComponent& grid, const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    prepareFixture(grid, data[0] % FixtureCount);
    checkLayoutPut(grid, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
}

} // namespace zp::fuzzing
