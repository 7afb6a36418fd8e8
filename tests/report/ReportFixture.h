#pragma once

#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingLog.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "report/ReportLayout.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zp::test {

// A content rectangle, produced through the paper and the unprintable offsets the report reads.
// left <= 720 and top <= 360; 720 - left and 360 - top must be whole device pixels.
struct Content {
    std::int32_t left = 720;
    std::int32_t top = 360;
    std::int32_t width = 10800;
    std::int32_t height = 15336;
    std::int32_t dpi = 720; // two twips per pixel
};

inline RecordingPrinterCatalog::Paper paperFor(const Content& c) {
    // Pixels of 4.8 twips at 300 dpi: whole pixels are multiples of 24 twips in five pixels.
    const auto pixels = [&](std::int32_t twips) {
        return static_cast<std::int32_t>(std::lround(twips * c.dpi / 1440.0));
    };
    return {c.width + 1440, c.height + 504, c.dpi, c.dpi, pixels(720 - c.left), pixels(360 - c.top)};
}

// One report's world: the recording device, the message box, the print command and a grid.
struct ReportFixture {
    RecordingPrinterCatalog device;
    RecordingMessageBox messages;
    ScriptedDialogs dialogs;
    PrintCommand module{device, messages, dialogs};
    MemoryGrid grid;

    ReportFixture() = default;
    explicit ReportFixture(const Content& content) { device.setPaper(paperFor(content)); }

    bool print(const std::string& title = {}) { return module.printReport(grid, title); }
    // The page metrics of the current printer as it stands (logged as one Geometry).
    PageMetrics metrics() { return layout::pageMetrics(device.printer().pageGeometry()); }

    // Columns "A", "B", ... with these widths, captions equal to their keys.
    void addColumns(const std::vector<std::int16_t>& widths) {
        char key = 'A';
        for (const std::int16_t w : widths) {
            const std::string k(1, key++);
            grid.addColumn(k, k, w);
        }
    }

    std::vector<std::string> linesStartingWith(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const auto& line : device.log()) {
            if (line.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }
};

using Printed = recording::PrintedLine;
using Box = recording::BoxLine;

inline std::vector<Printed> printedOf(const std::vector<std::string>& log) {
    std::vector<Printed> all;
    for (const auto& line : log) {
        if (auto p = recording::printedLine(line)) {
            all.push_back(std::move(*p));
        }
    }
    return all;
}

// What landed on each page: the row boxes (outlines) and the printed texts.
struct Page {
    std::vector<Box> rowBoxes;
    std::vector<Printed> printed;
};

inline std::vector<Page> pagesOf(const std::vector<std::string>& log) {
    std::vector<Page> pages(1);
    for (const auto& line : log) {
        if (line == "NewPage") {
            pages.emplace_back();
        }
        if (auto box = recording::boxLine(line); box && !box->filled) {
            pages.back().rowBoxes.push_back(std::move(*box));
        }
        if (auto p = recording::printedLine(line)) {
            pages.back().printed.push_back(std::move(*p));
        }
    }
    return pages;
}

// The log from the first failed operation on, or empty when no device operation failed.
inline std::vector<std::string> logFromFailure(const std::vector<std::string>& log) {
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].starts_with("!")) {
            return {log.begin() + static_cast<std::ptrdiff_t>(i), log.end()};
        }
    }
    return {};
}

} // namespace zp::test
