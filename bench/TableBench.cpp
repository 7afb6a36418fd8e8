// zp_bench_table: the command-line program's CSV path against the in-memory grid. Prints the
// sample texts from a CSV file (indexed, read row by row) and from a MemoryGrid with the
// same columns, widths and alignments, alternately, each run a fresh child process; then prints
// a large CSV file with zorvaneprint-table itself and takes its peak memory, from the file and
// through a pipe; times the column keys of 200,000 empty and 100,000 distinct headers, and one
// column picked of 100,000 and all of them printed with the program; prints a table of 30
// columns at their own widths across pages against one of 6, per printed cell; and, where
// LibreOffice is installed, times its headless conversion of the same CSV to PDF against ours.

#include "app/SampleGrid.h"
#include "bench/EngineRun.h"
#include "platform/core/GridComponentSource.h"
#include "platform/testing/MemoryGrid.h"
#include "table/ColumnWidths.h"
#include "table/CsvTable.h"
#include "table/TableGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zp;

// Nine copies against one, in time and in file size.
constexpr double CopiesTarget = 1.2;
constexpr double SpeedTarget = 1.15;     // CSV / in-memory grid
constexpr double MemoryTargetMiB = 150;  // a million rows through the program
constexpr double OfficeTarget = 0.33;    // ours / LibreOffice's conversion
constexpr double HeaderTarget = 1.0;     // seconds: a table of 200,000 header fields opened
constexpr double ColumnsOneTarget = 0.5; // seconds: one column picked of 100,000
constexpr double ColumnsAllTarget = 3.0; // seconds: all 100,000 printed
constexpr double WideTarget = 1.1;       // per printed cell: 30 columns across pages / 6 on one
constexpr int NarrowColumns = 6;
constexpr int WideColumns = 30;
// A pipe is copied into a temporary file and read from there: the same peak as the file, give
// or take the copy's buffer.
constexpr double PipeOverFileMiB = 8;
const std::string Title = "Zorvane Print Demo";

struct Measured {
    int status = -1;
    double wall = 0;   // seconds, the whole process
    double timed = -1; // seconds, what the child timed itself ("timed=<s>" on its output)
    double cells = -1; // the cells it printed, where it says ("cells=<n>")
    double peakMiB = 0;
};

// Runs a program to its end and reads its output; wall time and peak memory are the child's
// own (wait4).
Measured measure(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::perror(args[0]);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measured m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.peakMiB = double(usage.ru_maxrss) / 1024.0;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (const auto at = out.find("timed="); at != std::string::npos)
        m.timed = std::stod(out.substr(at + 6));
    if (const auto at = out.find("cells="); at != std::string::npos)
        m.cells = std::stod(out.substr(at + 6));
    return m;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string selfPath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
}

// The sample grid's rows as a CSV file: the same texts the in-memory grid holds.
void writeSampleCsv(const std::string& path, std::int32_t rows) {
    MemoryGrid columns;
    sample::addSampleColumns(columns, sample::FittedDescriptionWidth);
    std::ofstream out(path, std::ios::binary);
    for (std::int32_t c = 0; c < columns.columnCount(); ++c)
        out << (c > 0 ? "," : "") << columns.columnHeader(c);
    out << '\n';
    for (std::int32_t r = 1; r <= rows; ++r) {
        out << r;
        for (std::int32_t c = 1; c < columns.columnCount(); ++c)
            out << ',' << sample::sampleText(columns.columnKey(c), r);
        out << '\n';
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// A key column and numbers of four to eight digits with two decimals, the same mix in every
// column, as a table of measurements has them.
void writeNumbersCsv(const std::string& path, std::int32_t rows, int columns) {
    std::ofstream out(path, std::ios::binary);
    out << "Key";
    for (int c = 1; c < columns; ++c)
        out << ",Measure " << c;
    out << '\n';
    for (std::int32_t r = 1; r <= rows; ++r) {
        out << 'K' << r;
        for (int c = 1; c < columns; ++c) {
            const std::uint64_t h = (std::uint64_t(r) * 2654435761u + std::uint64_t(c) * 40503u) % 100000000u;
            out << ',' << (h >> (c % 4 * 4)) << '.' << h % 100 / 10 << h % 10;
        }
        out << '\n';
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// The table program's way with a CSV file at its columns' own widths, the first on every page
// across: opened, its widths measured, printed, timed from opening the file; or, from memory,
// the same cells copied into an in-memory grid first and timed from printing it. Says the cells
// printed (repeated ones counted on every page).
enum class WideSource { File, Memory };
int wideChild(bench::EngineRun& engine, const std::string& csvPath, WideSource from) {
    auto t0 = std::chrono::steady_clock::now();
    table::CsvTable csv(csvPath, {});
    table::TableGrid grid(csv);
    std::vector<std::int32_t> columns;
    for (std::int32_t c = 0; c < grid.columnCount(); ++c)
        columns.push_back(c);
    grid.showColumns(columns);
    const std::vector<std::int32_t> widths = table::measureColumnWidths(grid, columns, engine.measure());
    for (const std::int32_t c : columns) {
        grid.setColumnWidth(c, widths[std::size_t(c)]);
        grid.setCellAlign(c, csv.numeric(c) ? align::Right : align::Left);
    }
    MemoryGrid memory;
    if (from == WideSource::Memory) {
        for (const std::int32_t c : columns)
            memory.addColumn(std::to_string(c), grid.columnHeader(c), std::int16_t(widths[std::size_t(c)]),
                             grid.columnHeaderAlign(c));
        memory.setRowCount(grid.rowCount());
        for (std::int32_t r = 0; r < grid.rowCount(); ++r)
            for (const std::int32_t c : columns)
                memory.setCellValue(r, c, grid.cellValue(r, c));
        t0 = std::chrono::steady_clock::now();
    }
    ReportOptions options;
    options.width = ReportOptions::Width::Natural;
    options.repeatColumns = 1;
    double cells = 0;
    ReportProgress progress;
    progress.planned = [&](const PagePlan& plan) {
        for (const ColumnPage& page : plan.columnPages)
            cells += double(page.size()) * plan.rowCount;
    };
    if (from == WideSource::Memory) {
        GridComponentSource source(memory);
        engine.print(source, Title, options, progress);
    } else {
        engine.print(grid, Title, options, progress);
    }
    std::printf("timed=%.6f\ncells=%.0f\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cells);
    return 0;
}

// One report in this process: from the filled grid, or from opening the CSV file, to the saved
// PDF.
int child(const std::string& mode, const std::string& arg, const std::string& folder) {
    bench::EngineRun engine(QString::fromStdString(folder));
    if (mode == "wide" || mode == "wide-memory")
        return wideChild(engine, arg, mode == "wide" ? WideSource::File : WideSource::Memory);
    MemoryGrid memory;
    const auto timed = [](auto&& work) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        std::printf("timed=%.6f\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        return 0;
    };
    if (mode == "memory") {
        sample::fillSampleGrid(memory, std::int32_t(std::stol(arg)), sample::CellTexts::Sample);
        return timed([&] { engine.print(memory, Title); });
    }
    // The same layout as the in-memory grid, so both print the same boxes and texts.
    sample::addSampleColumns(memory, sample::FittedDescriptionWidth);
    memory.setRowCount(1);
    return timed([&] {
        table::CsvTable csv(arg, {});
        table::TableGrid grid(csv);
        for (std::int32_t c = 0; c < grid.columnCount(); ++c) {
            grid.setColumnWidth(c, memory.columnWidth(c));
            grid.setCellAlign(c, memory.cellAlign(0, c));
        }
        engine.print(grid, Title);
    });
}

std::string findOffice() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found.toStdString();
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "--child") {
            QGuiApplication app(argc, argv);
            return child(args[1], args[2], args[3]);
        }
        std::int32_t rows = 100000, bigRows = 1000000, pipeRows = 2000000, wideRows = 100000;
        int runs = 3;
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == "--rows")
                rows = std::int32_t(std::stol(args[i + 1]));
            else if (args[i] == "--big-rows")
                bigRows = std::int32_t(std::stol(args[i + 1]));
            else if (args[i] == "--pipe-rows")
                pipeRows = std::int32_t(std::stol(args[i + 1]));
            else if (args[i] == "--wide-rows")
                wideRows = std::int32_t(std::stol(args[i + 1]));
            else if (args[i] == "--runs")
                runs = std::stoi(args[i + 1]);
            else
                throw std::invalid_argument("unknown argument " + args[i]);
        }
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string csv = folder + "/sample.csv";
        writeSampleCsv(csv, rows);
        const std::string self = selfPath();
        int failed = 0;
        const auto verdict = [&](bool pass, const std::string& text) {
            std::printf("%s  %s\n", pass ? "PASS" : "FAIL", text.c_str());
            failed += pass ? 0 : 1;
        };

        std::vector<double> memoryWall, csvWall, pairs, memoryPeak, csvPeak;
        for (int run = 0; run < runs; ++run) {
            const Measured m = measure({self, "--child", "memory", std::to_string(rows), folder});
            const Measured c = measure({self, "--child", "csv", csv, folder});
            if (m.status != 0 || c.status != 0 || m.timed <= 0 || c.timed <= 0)
                throw std::runtime_error("a benchmark run failed");
            memoryWall.push_back(m.timed);
            csvWall.push_back(c.timed);
            pairs.push_back(c.timed / m.timed);
            memoryPeak.push_back(m.peakMiB);
            csvPeak.push_back(c.peakMiB);
        }
        std::printf("Sample texts, %d rows, %d paired runs (medians)\n", rows, runs);
        std::printf("  %-14s %8s %10s   (wall: printing from the filled grid, or from opening the file)\n",
                    "", "wall s", "peak MiB");
        std::printf("  %-14s %8.3f %10.1f\n", "memory grid", medianOf(memoryWall), medianOf(memoryPeak));
        std::printf("  %-14s %8.3f %10.1f\n", "CSV file", medianOf(csvWall), medianOf(csvPeak));
        const double ratio = medianOf(pairs);
        char line[256];
        std::snprintf(
            line, sizeof line,
            "speed: %d CSV rows print in %.3fx the in-memory grid's time (median of pairs; target <= %.2fx)",
            rows, ratio, SpeedTarget);
        verdict(ratio <= SpeedTarget, line);

        const std::string program = ZP_TABLE_BINARY;
        // Copies share their pages: nine cost little more than one, in time and in file size.
        {
            const std::string one = folder + "/one.pdf", nine = folder + "/nine.pdf";
            std::vector<double> oneWall, nineWall;
            for (int run = 0; run < runs; ++run) {
                const Measured a = measure({program, csv, "--output", one, "--quiet", "--force"});
                const Measured b =
                    measure({program, csv, "--copies", "9", "--output", nine, "--quiet", "--force"});
                if (a.status != 0 || b.status != 0)
                    throw std::runtime_error("a copies run failed");
                oneWall.push_back(a.wall);
                nineWall.push_back(b.wall);
            }
            const double time = medianOf(nineWall) / medianOf(oneWall);
            const double size = double(QFileInfo(QString::fromStdString(nine)).size()) /
                                double(QFileInfo(QString::fromStdString(one)).size());
            std::snprintf(line, sizeof line,
                          "copies: 9 copies of %d rows take %.2fx one copy's time (%.3f s against %.3f s) "
                          "and %.2fx its file (target <= %.1fx each)",
                          rows, time, medianOf(nineWall), medianOf(oneWall), size, CopiesTarget);
            verdict(time <= CopiesTarget && size <= CopiesTarget, line);
            QFile::remove(QString::fromStdString(one));
            QFile::remove(QString::fromStdString(nine));
        }
        if (bigRows > 0) {
            const std::string big = folder + "/big.csv";
            writeSampleCsv(big, bigRows);
            const std::string pdf = folder + "/big.pdf";
            const Measured m = measure({program, big, "--output", pdf, "--quiet"});
            std::snprintf(line, sizeof line,
                          "memory: %d rows (%.0f MiB of CSV) print with zorvaneprint-table in %.1f s, peak "
                          "%.1f MiB (target <= %.0f MiB)",
                          bigRows, double(QFileInfo(QString::fromStdString(big)).size()) / 1048576.0, m.wall,
                          m.peakMiB, MemoryTargetMiB);
            verdict(m.status == 0 && m.peakMiB <= MemoryTargetMiB, line);
            QFile::remove(QString::fromStdString(big));
            QFile::remove(QString::fromStdString(pdf));
        }

        if (pipeRows > 0) {
            const std::string big = folder + "/piped.csv";
            writeSampleCsv(big, pipeRows);
            const std::string pdf = folder + "/piped.pdf";
            const Measured file = measure({program, big, "--output", pdf, "--quiet"});
            QFile::remove(QString::fromStdString(pdf));
            // wait4 on the shell reports the largest of what it waited for: the program.
            std::string pipeline = "cat '";
            pipeline.append(big)
                .append("' | '")
                .append(program)
                .append("' - --output '")
                .append(pdf)
                .append("' --quiet");
            const Measured piped = measure({"/bin/sh", "-c", pipeline});
            std::snprintf(
                line, sizeof line,
                "pipe: %d rows through a pipe print in %.1f s, peak %.1f MiB; from the file %.1f s, "
                "peak %.1f MiB (target: pipe <= file + %.0f MiB)",
                pipeRows, piped.wall, piped.peakMiB, file.wall, file.peakMiB, PipeOverFileMiB);
            verdict(file.status == 0 && piped.status == 0 && piped.peakMiB <= file.peakMiB + PipeOverFileMiB,
                    line);
            QFile::remove(QString::fromStdString(big));
            QFile::remove(QString::fromStdString(pdf));
        }

        // Header keys made unique in one pass: empty and repeated headers are the worst case.
        for (const bool distinct : {false, true}) {
            const int fields = distinct ? 100000 : 200000;
            const std::string wide = folder + "/wide.csv";
            {
                std::ofstream out(wide, std::ios::binary);
                for (int c = 0; c < fields; ++c) {
                    if (c > 0)
                        out << ',';
                    if (distinct)
                        out << 'h' << c;
                }
                out << '\n';
            }
            const auto t0 = std::chrono::steady_clock::now();
            table::CsvTable table(wide, {});
            table::TableGrid grid(table);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::snprintf(line, sizeof line,
                          "headers: %d %s header fields open as a table in %.3f s (target <= "
                          "%.1f s)",
                          grid.columnCount(), distinct ? "distinct" : "empty", seconds, HeaderTarget);
            verdict(seconds <= HeaderTarget, line);
        }

        // Columns picked and printed in time linear in their number: one picked of 100,000, and
        // all of them.
        {
            constexpr int Columns = 100000;
            const std::string wide = folder + "/columns.csv";
            {
                std::ofstream out(wide, std::ios::binary);
                for (int row = 0; row < 4; ++row) {
                    for (int c = 1; c <= Columns; ++c)
                        out << (c > 1 ? "," : "") << (row == 0 ? "c" : "") << c + row;
                    out << '\n';
                }
            }
            const std::string pdf = folder + "/columns.pdf";
            for (const bool all : {false, true}) {
                std::vector<std::string> command{program, wide, "--output", pdf, "--force", "--quiet"};
                if (!all)
                    command.insert(command.end(), {"--columns", "c1"});
                const Measured m = measure(command);
                const double target = all ? ColumnsAllTarget : ColumnsOneTarget;
                std::snprintf(line, sizeof line,
                              "columns: %s of %d columns print in %.3f s (target <= %.1f s)",
                              all ? "all" : "one picked (--columns c1)", Columns, m.wall, target);
                verdict(m.status == 0 && m.wall <= target, line);
            }
            QFile::remove(QString::fromStdString(wide));
            QFile::remove(QString::fromStdString(pdf));
        }

        // Columns at their own widths across pages cost what columns on one page cost, per cell
        // printed: 30 columns (on several pages across, the key column on each) against 6, from
        // the file and, for what the engine alone costs, from memory.
        if (wideRows > 0) {
            const std::string narrow = folder + "/narrow.csv", wide = folder + "/wide.csv";
            writeNumbersCsv(narrow, wideRows, NarrowColumns);
            writeNumbersCsv(wide, wideRows, WideColumns);
            for (const std::string mode : {"wide", "wide-memory"}) {
                std::vector<double> narrowCost, wideCost, ratios;
                double wideCells = 0;
                for (int run = 0; run < runs; ++run) {
                    Measured n, w;
                    for (int k = 0; k < 2; ++k) { // taking turns at going first
                        if ((k == 0) == (run % 2 == 0))
                            n = measure({self, "--child", mode, narrow, folder});
                        else
                            w = measure({self, "--child", mode, wide, folder});
                    }
                    if (n.status != 0 || w.status != 0 || n.timed <= 0 || w.timed <= 0 || n.cells <= 0 ||
                        w.cells <= 0)
                        throw std::runtime_error("a wide table run failed");
                    narrowCost.push_back(n.timed / n.cells * 1e9);
                    wideCost.push_back(w.timed / w.cells * 1e9);
                    ratios.push_back(wideCost.back() / narrowCost.back());
                    wideCells = w.cells;
                }
                std::snprintf(
                    line, sizeof line,
                    "wide (%s): %d rows of %d columns at their widths (%.0f cells printed, the key on "
                    "every page across) cost %.1f ns a printed cell, %d columns on one page %.1f ns: "
                    "%.3fx (median of %d pairs; target <= %.2fx)",
                    mode == "wide" ? "from the file" : "from memory", wideRows, WideColumns, wideCells,
                    medianOf(wideCost), NarrowColumns, medianOf(narrowCost), medianOf(ratios), runs,
                    WideTarget);
                verdict(medianOf(ratios) <= WideTarget, line);
            }
            QFile::remove(QString::fromStdString(narrow));
            QFile::remove(QString::fromStdString(wide));
        }

        const std::string office = findOffice();
        if (office.empty()) {
            std::printf("SKIP  LibreOffice comparison: soffice is not installed\n");
        } else {
            std::vector<double> ratios;
            for (int run = 0; run < runs; ++run) {
                const std::string pdf = folder + "/ours-" + std::to_string(run) + ".pdf";
                const Measured ours = measure({program, csv, "--output", pdf, "--quiet"});
                const Measured theirs = measure(
                    {office, "--headless", "--convert-to", "pdf", "--outdir", folder + "/office", csv});
                if (ours.status != 0 || theirs.status != 0)
                    throw std::runtime_error("a LibreOffice comparison run failed");
                ratios.push_back(ours.wall / theirs.wall);
            }
            std::snprintf(
                line, sizeof line,
                "LibreOffice: %d rows print in %.3fx the time of its headless conversion (target <= %.2fx)",
                rows, medianOf(ratios), OfficeTarget);
            verdict(medianOf(ratios) <= OfficeTarget, line);
        }
        std::printf("\n%d failed\n", failed);
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zp_bench_table: %s\n", e.what());
        return 2;
    }
}
