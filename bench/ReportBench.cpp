// zp_bench_report: prints large grids with the report engine on the Qt PDF printer and, in the
// same rounds, the same drawing done by bare programs on the same device; shows the engine's time
// and memory as ratios to those floors. Every measured run is a fresh child process
// (the program runs itself with --child), so peak memory is that run's own.

#include "app/SampleGrid.h"
#include "bench/BareReport.h"
#include "bench/CountingPrinterCatalog.h"
#include "bench/EngineRun.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/core/Failure.h"
#include "platform/core/GridComponentSource.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "report/ReportLayout.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zp;
using namespace zp::bench;
using namespace zp::sample;

// Also one of the strings checkPage looks for on page 1, where it is written out again as a
// literal: a new title has to be changed in both places or the text check fails.
const std::string reportTitle = "Zorvane Print Demo";

// ---------------------------------------------------------------------------------------------
// Small process and text helpers

struct Captured {
    // The -1 stands until run has waited for the program. A program ended by signal 9 gives 137,
    // one that could not be started gives 127.
    int status = -1; // exit code, or 128 + signal
    std::string out;
};

// Runs a program with arguments, its standard output captured, standard error passed through.
Captured run(const std::vector<std::string>& argv) {
    // Index 0 is the end the parent reads, index 1 the end the child writes as its standard
    // output.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // execvp takes an array of char pointers closed by a null pointer. The pointers refer to
        // the strings of argv, which the child has as its own copy after fork, so nothing has to
        // be copied again.
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::perror(args[0]);
        // Reached only when execvp failed. _exit skips the stdio flush and the exit handlers, so
        // text the parent had buffered before the fork is not written a second time by the child.
        _exit(127);
    }
    // The parent gives up its copy of the write end. While it held one, read would never report
    // the end of the output and the loop below would hang after the child had exited.
    close(pipeFds[1]);
    Captured result;
    char buffer[65536];
    // The output is drained before waitpid is called. The other order could deadlock: a child with
    // more output than the pipe holds blocks in write and never exits.
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The path the children are started from. Taking it from /proc rather than from argv[0] makes it
// independent of the working directory and of PATH. readlink adds no terminating zero, so the
// string is built from the returned length.
std::string selfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        throw std::runtime_error("cannot find the program's own path");
    }
    return std::string(path, static_cast<std::size_t>(n));
}

// "key=value" fields of the one line a child writes that starts with "ZPRESULT ".
std::map<std::string, std::string> resultFields(const std::string& out) {
    // Lines without the prefix are passed over, so other output of the child does no harm.
    // "ZPRESULT wall=1.5 pages=3 file=/tmp/a b.pdf" gives wall "1.5", pages "3" and file "/tmp/a
    // b.pdf". A child that died before its line leaves the map empty, which the callers take as a
    // failed run.
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("ZPRESULT ", 0) != 0) {
            continue;
        }
        // file= comes last and takes the rest of the line (a file name may hold spaces).
        std::string rest = line.substr(9);
        // The file name is cut off before the rest is split at blanks; otherwise a name with a
        // space would lose its second half, and one with a "=" in it could add a field of its own.
        const auto filePos = rest.find("file=");
        if (filePos != std::string::npos) {
            fields["file"] = rest.substr(filePos + 5);
            rest.resize(filePos);
        }
        std::istringstream words(rest);
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq != std::string::npos) {
                fields[word.substr(0, eq)] = word.substr(eq + 1);
            }
        }
    }
    return fields;
}

// A figure in kB from the process's status file, such as "VmRSS:     5120 kB", which gives 5120:
// strtol skips the blanks after the colon and stops at the unit. The colon is part of the prefix
// so that a key cannot match a longer one. Returns -1 when the key is not there.
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes its own copy, since it sorts. An odd count gives the middle value, an even one the mean of
// the two middle ones: 4, 1, 2, 3 gives 2.5. No values give 0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string withThousands(long long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is before index 1 (six left) and index 4 (three left): 1,234,567. The test on i
        // keeps a six-digit number from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return v < 0 ? "-" + out : out;
}

// ---------------------------------------------------------------------------------------------
// Child modes: each prints one ZPRESULT line and exits

CellTexts textsFrom(const std::string& name) {
    // Every name but "long" means the sample texts, "sample" included.
    return name == "long" ? CellTexts::LongNotes : CellTexts::Sample;
}

// The bare program the engine's PDF is compared with, and how close its size must be.
const std::string PerCall = "per-call";
// Both names must be keys of bareKinds: they are sent to the child as its kind and later used to
// look up that program's runs, where an unknown name throws.
const std::string Batched = "batched";
// In bytes, either way. It is applied to the difference in size between the engine's PDF and the
// batched program's.
constexpr long long SameFileSlack = 16;

// The bare programs by the name their runs go by.
const std::map<std::string, BareDrawing>& bareKinds() {
    // Being a map, it hands the names out in alphabetical order (batched, drawtext, per-call), and
    // driverMain builds the order of each round from that.
    static const std::map<std::string, BareDrawing> kinds{
        {"drawtext", BareDrawing::DrawText},
        {"per-call", BareDrawing::GlyphRunsPerCall},
        {"batched", BareDrawing::GlyphRunsBatched},
    };
    return kinds;
}

// Runs this process on the last processor it may use only (the first takes most of the
// machine's interrupts).
void onlyOneProcessor() {
    cpu_set_t had;
    CPU_ZERO(&had);
    if (sched_getaffinity(0, sizeof had, &had) != 0)
        throw std::runtime_error("cannot read the processors this process may use");
    // The search runs down from the highest number and takes the first processor in the mask the
    // process was given, so a limit set from outside is respected. With 0 to 3 allowed, that is 3.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &had)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0)
                throw std::runtime_error("cannot keep this process to one processor");
            return;
        }
}

// One print, engine or bare, of a freshly filled grid; time, CPU and memory of the print alone.
int childPrint(const std::string& kind, std::int32_t rows, CellTexts texts, const std::string& folder) {
    // Has to happen before the QGuiApplication is made, which picks its platform plugin while it
    // is constructed. With "offscreen" no display is needed; a platform chosen by the caller is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QGuiApplication holds on to argc and argv by reference, so they are locals that live as long
    // as the application does.
    int argc = 1;
    char name[] = "zp_bench_report";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    MemoryGrid grid;
    fillSampleGrid(grid, rows, texts);
    // Made ahead of the clock and of the first memory reading, so that its set-up is not charged
    // to the print. A bare run leaves it empty.
    std::optional<EngineRun> engine;
    if (kind == "engine") {
        engine.emplace(QString::fromStdString(folder));
    }
    // Read once the grid is filled, so that the grid's own memory is in it. The memory target
    // subtracts this from the peak to get what the print itself took.
    const long rssBefore = statusKb("VmRSS");

    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    QString pdf;
    // Stays 0 for the engine. That does no harm, as Driver::print counts the pages of each PDF
    // with pdfinfo and does not read this field.
    std::int32_t pages = 0;
    if (kind == "engine") {
        pdf = engine->print(grid, reportTitle);
    } else {
        pdf = QDir(QString::fromStdString(folder)).filePath(QStringLiteral("bare.pdf"));
        pages = printBareReport(grid, reportTitle, pdf, bareKinds().at(kind)).pages;
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu1 = cpuSeconds();

    // file= must stay last, because resultFields takes everything after it as the name. VmHWM is
    // the highest resident memory since the process began, filling the grid included, and not the
    // peak of the print alone.
    std::printf("ZPRESULT wall=%.4f cpu=%.4f peak_kb=%ld rss_before_kb=%ld pages=%d file=%s\n",
                std::chrono::duration<double>(t1 - t0).count(), cpu1 - cpu0, statusKb("VmHWM"), rssBefore,
                static_cast<int>(pages), pdf.toStdString().c_str());
    return 0;
}

// One row whose Description holds a note of the given length, printed on the recording device;
// counts how often the report measured that cell's text.
int childCountMeasurements(std::size_t length) {
    // A report that measured once per character would log length^2 bytes: cap it so that such a
    // run dies instead of the machine.
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer reserves far more address space than that
    rlimit limit{4L << 30, 4L << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
    alarm(120);

    MemoryGrid grid;
    addSampleColumns(grid, FittedDescriptionWidth);
    grid.setRowCount(1);
    grid.setCellValue(0, 0, CellValue::integer(1));
    for (std::int32_t c = 1; c < grid.columnCount() - 1; ++c) {
        grid.setCellValue(0, c, CellValue::text(sampleText(grid.columnKey(c), 1)));
    }
    std::string note = "Long note: ";
    while (note.size() < length) {
        note += longNote();
    }
    note.resize(length);
    grid.setCellValue(0, grid.columnCount() - 1, CellValue::text(note));

    RecordingPrinterCatalog device;
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    PrintCommand report(device, messages, dialogs);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = report.printReport(grid, reportTitle);
    const auto t1 = std::chrono::steady_clock::now();
    long widths = 0;
    long heights = 0;
    std::string shown;
    for (const std::string& line : device.log()) {
        if (line.rfind("TextWidth \"Long note", 0) == 0) {
            ++widths;
        } else if (line.rfind("TextHeight \"Long note", 0) == 0) {
            ++heights;
        } else if (line.rfind("Text \"Long note", 0) == 0) {
            shown = line.substr(7, std::min<std::size_t>(line.size() - 7, 40));
        }
    }
    std::printf("ZPRESULT ok=%d widths=%ld heights=%ld wall=%.6f\n", ok ? 1 : 0, widths, heights,
                std::chrono::duration<double>(t1 - t0).count());
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// The driver

struct Run {
    // Seconds, like cpu below; both cover the print alone, without start-up or filling the grid.
    double wall = 0;
    double cpu = 0;
    long peakKb = 0;
    long rssBeforeKb = 0;
    std::int32_t pages = 0;
    // The size of the PDF on disk; stays 0 when the file cannot be found.
    long long bytes = 0;
    std::string file;
};

// Asks pdfinfo, so that engine and bare programs are counted by the same outside tool. A line
// "Pages:          12" gives 12. If the tool is absent, fails or prints no such line, the result
// is -1, which the checks on pages must allow for.
std::int32_t pdfPages(const std::string& file) {
    const Captured info = run({"pdfinfo", file});
    const std::regex pagesLine(R"(Pages:\s+(\d+))");
    std::smatch m;
    if (info.status == 0 && std::regex_search(info.out, m, pagesLine)) {
        return std::stoi(m[1]);
    }
    return -1;
}

// The same number as first and last page limits pdftotext to one page, and "-" sends the text to
// standard output, where run captures it.
std::string pageText(const std::string& file, std::int32_t page) {
    const std::string p = std::to_string(page);
    return run({"pdftotext", "-f", p, "-l", p, file, "-"}).out;
}

class Driver {
public:
    Driver(std::string self, std::string folder)
        : self_(std::move(self))
        , folder_(std::move(folder)) {}

    // Whether the children run on one processor (the paired rounds: every program then does its
    // work on the same one, so that the engine's pages drawn on several cannot pass for less
    // work) or on all this process may use.
    enum class Processors { One, All };
    void setProcessors(Processors processors) { processors_ = processors; }

    Run print(const std::string& kind, std::int32_t rows, const std::string& texts) {
        const std::string dir = folder_ + "/" + kind + "-" + std::to_string(++serial_);
        mkdir(dir.c_str(), 0700);
        std::vector<std::string> command{self_,     "--child", kind,    "--rows", std::to_string(rows),
                                         "--texts", texts,     "--dir", dir};
        if (processors_ == Processors::One)
            command.push_back("--one-processor");
        const Captured c = run(command);
        auto fields = resultFields(c.out);
        if (c.status != 0 || fields.empty()) {
            throw std::runtime_error(kind + " run failed (status " + std::to_string(c.status) + ")");
        }
        Run r;
        r.wall = std::stod(fields["wall"]);
        r.cpu = std::stod(fields["cpu"]);
        r.peakKb = std::stol(fields["peak_kb"]);
        r.rssBeforeKb = std::stol(fields["rss_before_kb"]);
        r.file = fields["file"];
        struct stat st {};
        if (stat(r.file.c_str(), &st) == 0) {
            r.bytes = static_cast<long long>(st.st_size);
        }
        r.pages = pdfPages(r.file);
        return r;
    }

    std::map<std::string, std::string> count(std::size_t length) {
        const Captured c = run({self_, "--child", "count", "--length", std::to_string(length)});
        auto fields = resultFields(c.out);
        // Set even when the child was stopped and wrote no line. The caller sees such a run by
        // this status and by the missing "widths".
        fields["status"] = std::to_string(c.status);
        return fields;
    }

private:
    std::string self_;
    std::string folder_;
    int serial_ = 0;
    Processors processors_ = Processors::All;
};

// Runs of each program at one size: the engine and the bare programs, in rounds.
struct Paired {
    // By program name. Entry i of every list comes from round i, and pairedRatio depends on that,
    // so runs must be added a full round at a time.
    std::map<std::string, std::vector<Run>> runs;
    std::map<std::string, Run> kept; // the last round's PDFs, kept for the output checks
    // Throws when there are no runs, so a Paired that was skipped (long or linear rows of 0) must
    // not be asked for them.
    const std::vector<Run>& engine() const { return runs.at("engine"); }
};

// The field is given as a pointer to a member, such as &Run::wall, so one function serves wall and
// CPU time. medianLong does the same for the fields in kB.
double med(const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> v;
    for (const Run& r : runs) {
        v.push_back(r.*field);
    }
    return median(v);
}

double medianLong(const std::vector<Run>& runs, long Run::*field) {
    std::vector<double> v;
    for (const Run& r : runs) {
        v.push_back(static_cast<double>(r.*field));
    }
    return median(v);
}

// The median over rounds of the engine's figure over the bare program's of the same round.
double pairedRatio(const Paired& p, const std::string& bare, double Run::*field) {
    const std::vector<Run>& e = p.engine();
    const std::vector<Run>& b = p.runs.at(bare);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < e.size() && i < b.size(); ++i) {
        // Dividing within a round cancels a load that slowed both programs. Engine times 2, 3, 4
        // against 4, 4, 16 give 0.5, 0.75 and 0.25, so the median is 0.5; the ratio of the two
        // medians would have been 3 / 4 = 0.75.
        ratios.push_back(e[i].*field / b[i].*field);
    }
    return median(ratios);
}

// The engine and each of the given bare programs, one run each per round; the order turns by one
// each round so that drift in the machine's load hits every program alike.
Paired pairedRuns(Driver& driver, std::int32_t rows, const std::string& texts, int rounds,
                  const std::vector<std::string>& bares) {
    std::vector<std::string> kinds{"engine"};
    kinds.insert(kinds.end(), bares.begin(), bares.end());
    Paired p;
    for (int i = 0; i < rounds; ++i) {
        std::map<std::string, Run> round;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const std::string& kind = kinds[(k + std::size_t(i)) % kinds.size()];
            round[kind] = driver.print(kind, rows, texts);
        }
        const Run& e = round["engine"];
        std::printf("  %-6s %9s rows, round %d: engine %7.3f s", texts.c_str(), withThousands(rows).c_str(),
                    i + 1, e.wall);
        for (const std::string& b : bares) {
            std::printf("  %s %7.3f s (%.3fx)", b.c_str(), round[b].wall, e.wall / round[b].wall);
        }
        std::printf("\n");
        std::fflush(stdout);
        for (auto& [kind, run] : round) {
            p.runs[kind].push_back(run);
            if (i + 1 < rounds) {
                std::remove(run.file.c_str());
            } else {
                p.kept[kind] = run;
            }
        }
    }
    return p;
}

void printPairedTable(const std::string& label, std::int32_t rows, const Paired& p) {
    std::printf("\n%s, %s rows, %zu round%s (medians)\n", label.c_str(), withThousands(rows).c_str(),
                p.engine().size(), p.engine().size() == 1 ? "" : "s");
    std::printf("  %-9s %9s %9s %7s %13s %10s %12s\n", "", "wall s", "cpu s", "pages", "bytes", "peak MiB",
                "at start MiB");
    for (const auto& [kind, runs] : p.runs) {
        const Run& k = p.kept.at(kind);
        std::printf("  %-9s %9.3f %9.3f %7d %13s %10.1f %12.1f\n", kind.c_str(), med(runs, &Run::wall),
                    med(runs, &Run::cpu), k.pages, withThousands(k.bytes).c_str(),
                    medianLong(runs, &Run::peakKb) / 1024, medianLong(runs, &Run::rssBeforeKb) / 1024);
    }
    for (const auto& [kind, runs] : p.runs) {
        if (kind == "engine") {
            continue;
        }
        std::printf("  engine / %-9s wall %.3fx (median of rounds), cpu %.3fx, peak memory %.3fx\n",
                    kind.c_str(), pairedRatio(p, kind, &Run::wall), pairedRatio(p, kind, &Run::cpu),
                    medianLong(p.engine(), &Run::peakKb) / medianLong(runs, &Run::peakKb));
    }
}

// The page's texts: every row on it whole (all six cells), the footer, and on page 1 the title
// and captions. Returns the rows found, or a reason.
struct PageCheck {
    // Stays false until every check has passed; each early return leaves it so and gives the
    // reason in detail.
    bool ok = false;
    std::string detail;
    std::vector<long> rows;
};

PageCheck checkPage(const std::string& file, std::int32_t page) {
    const std::string text = pageText(file, page);
    PageCheck check;
    std::set<std::string> words;
    const std::regex nameRe(R"(Name (\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), nameRe); it != std::sregex_iterator();
         ++it) {
        check.rows.push_back(std::stol((*it)[1]));
    }
    const auto has = [&](const std::string& s) { return text.find(s) != std::string::npos; };
    if (!has("Page " + std::to_string(page))) {
        check.detail = "footer \"Page " + std::to_string(page) + "\" missing";
        return check;
    }
    if (page == 1) {
        for (const char* s : {"Zorvane Print Demo", "ID", "Phone Mobile", "Email", "Description"}) {
            if (!has(s)) {
                check.detail = std::string("\"") + s + "\" missing";
                return check;
            }
        }
    }
    if (check.rows.empty()) {
        check.detail = "no rows found";
        return check;
    }
    std::sort(check.rows.begin(), check.rows.end());
    for (std::size_t i = 1; i < check.rows.size(); ++i) {
        if (check.rows[i] != check.rows[i - 1] + 1) {
            check.detail = "rows not consecutive";
            return check;
        }
    }
    // A cell's text is there whole, or (where it does not fit its cell) its first characters
    // followed by "...".
    const auto hasCell = [&](const std::string& full) {
        if (has(full)) {
            return true;
        }
        for (std::size_t n = full.size() - 1; n > 0; --n) {
            if (has(full.substr(0, n) + "...")) {
                return true;
            }
        }
        return false;
    };
    for (const long r : check.rows) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02ld", r);
        for (const char* key : {"Phone Mobile ", "Phone ", "Email ", "Description "}) {
            if (!hasCell(key + std::string(digits))) {
                check.detail = std::string("\"") + key + digits + "\" missing";
                return check;
            }
        }
    }
    check.ok = true;
    check.detail =
        "rows " + std::to_string(check.rows.front()) + "-" + std::to_string(check.rows.back()) + " whole";
    return check;
}

// Words of a page as a sorted list, to compare the two programs' pages.
std::vector<std::string> pageWords(const std::string& file, std::int32_t page) {
    std::istringstream in(pageText(file, page));
    std::vector<std::string> words;
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    // Sorting makes the comparison independent of the order in which pdftotext meets the words.
    // Repeated words are kept, so a word drawn once too often still shows up as a difference.
    std::sort(words.begin(), words.end());
    return words;
}

// Where two PDFs' renderings of a page (150 dpi, no anti-aliasing) differ by more than one pixel:
// every dark pixel of each must have a dark pixel of the other at most one pixel away. Empty
// when they agree.
std::string renderingApart(const std::string& a, const std::string& b, std::int32_t page,
                           const std::string& folder) {
    const std::string p = std::to_string(page);
    const auto render = [&](const std::string& file, const std::string& name) {
        const std::string out = folder + "/" + name;
        run({"pdftoppm", "-f", p, "-l", p, "-r", "150", "-gray", "-aa", "no", "-aaVector", "no",
             "-singlefile", file, out});
        QImage image(QString::fromStdString(out + ".pgm"));
        std::remove((out + ".pgm").c_str());
        return image.convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage ia = render(a, "render-a");
    const QImage ib = render(b, "render-b");
    if (ia.isNull() || ib.isNull() || ia.size() != ib.size()) {
        return "not rendered alike";
    }
    const auto dark = [](const QImage& im, int x, int y) { return im.constScanLine(y)[x] < 128; };
    const auto near = [&](const QImage& im, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < im.width() && ny < im.height() && dark(im, nx, ny)) {
                    return true;
                }
            }
        }
        return false;
    };
    long off = 0;
    for (int y = 0; y < ia.height(); ++y) {
        for (int x = 0; x < ia.width(); ++x) {
            if ((dark(ia, x, y) && !near(ib, x, y)) || (dark(ib, x, y) && !near(ia, x, y))) {
                ++off;
            }
        }
    }
    return off == 0 ? std::string() : std::to_string(off) + " pixels more than one pixel apart";
}

// Collects the target lines. Any failed line makes driverMain return 1; INFO lines are printed
// beside it and change neither count.
struct Verdict {
    int passed = 0;
    int failed = 0;
    void line(bool pass, const std::string& what) {
        std::printf("%s  %s\n", pass ? "PASS" : "FAIL", what.c_str());
        (pass ? passed : failed) += 1;
    }
};

// Every figure is passed as a double, so the formats use %.0f for row counts too. A format may use
// fewer than three figures, as printf ignores surplus arguments. Text beyond 511 characters is cut
// off.
std::string fmt(const char* format, double a, double b = 0, double c = 0) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// The sizes may come in any order, since the largest and smallest are looked up where needed. A
// longRows or linearRows of 0 skips that part together with its targets.
struct Options {
    std::vector<std::int32_t> rows{100000, 10000};
    std::int32_t longRows = 10000;
    std::int32_t linearRows = 0;
    int runs = 3;
    bool keep = false;
};

int driverMain(const Options& options) {
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "zp_bench_report: no temporary folder\n");
        return 2;
    }
    tmp.setAutoRemove(!options.keep);
    // Qt wants a private runtime folder; give the children one rather than a warning each.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const std::string runtime = tmp.path().toStdString() + "/runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    Driver driver(selfPath(), tmp.path().toStdString());
    const std::string folder = tmp.path().toStdString();
    Verdict verdict;

    std::printf(
        "zp_bench_report: %d rounds per size (the engine and each bare program once a round, in turn, each "
        "a fresh process)\n",
        options.runs);
    std::printf("engine:    printGridReport on QtPrinterCatalog, \"Save as PDF\"\n");
    std::printf("bare programs: the same boxes and texts on the same PDF device, geometry fixed once\n");
    std::printf("  drawtext  QPainter::drawText, laying every text out again (for information)\n");
    std::printf(
        "  per-call  the device's glyph runs on Qt's PDF writer, one operation per call (the device before "
        "it batched)\n");
    std::printf("  batched   the same on the report's own PDF writer, as the device draws (the floor)\n\n");

    // Long texts on the recording device: text measurements of one cell against its length.
    std::printf("Fitting one cell (recording device): measurements of that cell's text by its length\n");
    std::map<std::size_t, long> measurements;
    for (const std::size_t length : {100u, 1000u, 10000u, 100000u}) {
        auto f = driver.count(length);
        if (f["status"] != "0" || f.count("widths") == 0) {
            std::printf("  %7s characters: the run failed or was stopped (status %s)\n",
                        withThousands(static_cast<long long>(length)).c_str(), f["status"].c_str());
            measurements[length] = -1;
            break;
        }
        measurements[length] = std::stol(f["widths"]) + std::stol(f["heights"]);
        std::printf("  %7s characters: %3s TextWidth + %s TextHeight, %.2f ms for the whole report\n",
                    withThousands(static_cast<long long>(length)).c_str(), f["widths"].c_str(),
                    f["heights"].c_str(), std::stod(f["wall"]) * 1000);
        std::fflush(stdout);
    }

    // Font changes and measurements per report, on a device that only counts.
    std::printf("\nCounts per report (counting device, sample texts)\n");
    std::map<std::int32_t, CountingPrinterCatalog::Counts> counts;
    for (const std::int32_t rows : {1000, 10000}) {
        MemoryGrid grid;
        fillSampleGrid(grid, rows, CellTexts::Sample);
        CountingPrinterCatalog device;
        RecordingMessageBox messages;
        test::ScriptedDialogs dialogs;
        PrintCommand report(device, messages, dialogs);
        report.printReport(grid, reportTitle);
        counts[rows] = device.counts();
        const auto& k = device.counts();
        const double cells = 6.0 * rows;
        std::printf(
            "  %6s rows: font changes %" PRId64 ", TextWidth %" PRId64 " (%.2f per cell), TextHeight %" PRId64
            " (%.2f per cell), Print %" PRId64 ", Line %" PRId64 "\n",
            withThousands(rows).c_str(), k.fontChanges, k.textWidth, static_cast<double>(k.textWidth) / cells,
            k.textHeight, static_cast<double>(k.textHeight) / cells, k.print, k.line);
    }

    // The page plan alone: what a preview or a page count costs before anything is drawn.
    std::printf("\nPage plan (counting device, sample columns)\n");
    std::map<std::int32_t, std::int64_t> planMeasurements;
    double millionPlanMicroseconds = 0;
    for (const std::int32_t rows : {1, 1000000}) {
        MemoryGrid grid;
        fillSampleGrid(grid, 1, CellTexts::Sample);
        GridComponentSource source(grid);
        CountingPrinterCatalog device;
        PageDevice& page = device.printer();
        ReportLayoutInput input;
        input.page = page.pageGeometry();
        input.columns = layout::printedColumns(source);
        input.title = reportTitle;
        input.rowCount = rows;
        constexpr int Rounds = 200;
        const auto start = std::chrono::steady_clock::now();
        std::int32_t pages = 0;
        for (int i = 0; i < Rounds; ++i)
            pages = layout::plan(input, page).pageCount();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
            Rounds;
        const auto& k = device.counts();
        planMeasurements[rows] = (k.textWidth + k.textHeight) / Rounds;
        if (rows == 1000000)
            millionPlanMicroseconds = us;
        std::printf("  %9s rows: %d pages planned in %.1f us, %" PRId64 " text measurements\n",
                    withThousands(rows).c_str(), pages, us, planMeasurements[rows]);
    }

    std::printf("\nPaired runs\n");
    std::vector<std::string> bares;
    for (const auto& [kind, drawing] : bareKinds()) {
        bares.push_back(kind);
    }
    std::printf("(each round's programs on one processor, the last this process may use)\n");
    driver.setProcessors(Driver::Processors::One);
    std::map<std::int32_t, Paired> sample;
    for (const std::int32_t rows : options.rows) {
        sample[rows] = pairedRuns(driver, rows, "sample", options.runs, bares);
    }
    Paired longNotes;
    if (options.longRows > 0) {
        longNotes = pairedRuns(driver, options.longRows, "long", options.runs, {PerCall, Batched});
    }
    // The large size once, between two runs of the largest sample size, so that the growth is
    // measured in one stretch of the machine's load.
    Paired linear;
    std::vector<Run> bracket;
    driver.setProcessors(Driver::Processors::All);
    if (options.linearRows > 0) {
        const std::int32_t big = *std::max_element(options.rows.begin(), options.rows.end());
        bracket.push_back(driver.print("engine", big, "sample"));
        linear = pairedRuns(driver, options.linearRows, "sample", 1, {});
        bracket.push_back(driver.print("engine", big, "sample"));
        for (const Run& r : bracket) {
            std::remove(r.file.c_str());
        }
        std::printf("  sample %9s rows, before and after: engine %7.3f s, %7.3f s\n",
                    withThousands(big).c_str(), bracket.front().wall, bracket.back().wall);
    }
    for (const auto& [rows, p] : sample) {
        printPairedTable("Sample texts", rows, p);
    }
    if (options.longRows > 0) {
        printPairedTable("Long notes (Description + " + std::to_string(longNoteLength) + " characters)",
                         options.longRows, longNotes);
    }
    if (options.linearRows > 0) {
        printPairedTable("Sample texts, engine alone", options.linearRows, linear);
    }

    std::printf("\nTargets\n");
    verdict.line(
        planMeasurements[1000000] == planMeasurements[1],
        fmt("page plan: 1,000,000 rows take %.0f text measurements, as 1 row does (%.0f), in %.1f us",
            double(planMeasurements[1000000]), double(planMeasurements[1]), millionPlanMicroseconds));
    const std::int32_t big = *std::max_element(options.rows.begin(), options.rows.end());
    const std::int32_t small = *std::min_element(options.rows.begin(), options.rows.end());
    const Paired& pb = sample[big];
    {
        const double ratio = pairedRatio(pb, PerCall, &Run::wall);
        verdict.line(ratio <= 0.65,
                     fmt("speed: %.0f rows print in %.3fx the per-call glyph-run program's time "
                         "(target <= 0.65x)",
                         big, ratio));
        std::printf("INFO  speed: %.0f rows print in %.3fx the old drawText program's time\n", double(big),
                    pairedRatio(pb, "drawtext", &Run::wall));
    }
    {
        const double ratio = pairedRatio(pb, Batched, &Run::wall);
        verdict.line(ratio <= 1.05,
                     fmt("speed: %.0f rows print in %.3fx the batched glyph-run program's time "
                         "(target <= 1.05x)",
                         big, ratio));
    }
    {
        // The batched program draws what the device draws, batched as the device batches: its PDF
        // is the engine's, but for the dates in it.
        const Run& e = pb.kept.at("engine");
        const Run& b = pb.kept.at(Batched);
        bool ok = std::llabs(e.bytes - b.bytes) <= SameFileSlack && e.pages == b.pages;
        std::string detail =
            "engine " + withThousands(e.bytes) + " bytes, batched " + withThousands(b.bytes) + " bytes";
        for (const std::int32_t page : {1, e.pages / 2, e.pages}) {
            if (page >= 1 && pageText(e.file, page) != pageText(b.file, page)) {
                ok = false;
                detail += "; page " + std::to_string(page) + " reads differently";
            }
        }
        verdict.line(ok, "honest floor: the batched program writes the engine's PDF (" + detail + ")");
    }
    {
        // The engine's pages against the same pages drawn one operation per call.
        const Run& e = pb.kept.at("engine");
        const Run& b = pb.kept.at(PerCall);
        bool ok = e.pages == b.pages && e.bytes <= b.bytes;
        std::string detail = "pages " + std::to_string(e.pages) + " and " + std::to_string(b.pages) + ", " +
                             withThousands(e.bytes) + " bytes against " + withThousands(b.bytes);
        for (const std::int32_t page : {1, 2, e.pages / 2, e.pages}) {
            if (page < 1) {
                continue;
            }
            if (pageText(e.file, page) != pageText(b.file, page)) {
                ok = false;
                detail += "; page " + std::to_string(page) + " reads differently";
            }
            const std::string apart = renderingApart(e.file, b.file, page, folder);
            if (!apart.empty()) {
                ok = false;
                detail += "; page " + std::to_string(page) + ": " + apart;
            }
        }
        verdict.line(ok,
                     "output as per call: same pages, same text per page, renderings at 150 dpi within one "
                     "pixel, file no larger (" +
                         detail + ")");
    }
    {
        const Run& e = pb.kept.at("engine");
        const Run& b = pb.kept.at(PerCall);
        bool ok = e.pages > 0 && e.pages == b.pages;
        std::string detail =
            "pages engine " + std::to_string(e.pages) + ", per-call " + std::to_string(b.pages);
        long lastRow = 0;
        for (const std::int32_t page : {1, e.pages / 2, e.pages}) {
            if (page < 1) {
                continue;
            }
            const PageCheck c = checkPage(e.file, page);
            ok = ok && c.ok;
            detail += "; page " + std::to_string(page) + ": " + c.detail;
            if (!c.rows.empty()) {
                lastRow = std::max(lastRow, c.rows.back());
            }
            if (pageWords(e.file, page) != pageWords(b.file, page)) {
                ok = false;
                detail += " (differs from the per-call program's page)";
            }
        }
        ok = ok && lastRow == big;
        verdict.line(ok, "texts extractable (pdftotext): " + detail);
    }
    if (options.rows.size() > 1 && small < big) {
        const double ratio = med(sample[big].engine(), &Run::wall) / med(sample[small].engine(), &Run::wall);
        const double cpuRatio = med(sample[big].engine(), &Run::cpu) / med(sample[small].engine(), &Run::cpu);
        const double limit = 1.1 * big / small;
        verdict.line(ratio <= limit,
                     fmt("linear: %.0f rows cost %.2fx ", big, ratio) +
                         fmt("the time of %.0f rows (cpu %.2fx; target <= %.1fx)", small, cpuRatio, limit));
    }
    if (options.linearRows > big) {
        const double ratio = med(linear.engine(), &Run::wall) / med(bracket, &Run::wall);
        const double limit = 1.1 * options.linearRows / big;
        verdict.line(
            ratio <= limit,
            fmt("linear: %.0f rows cost %.2fx ", options.linearRows, ratio) +
                fmt("the time of %.0f rows run just before and after (target <= %.1fx)", big, limit));
        const double ownMiB =
            (medianLong(linear.engine(), &Run::peakKb) - medianLong(linear.engine(), &Run::rssBeforeKb)) /
            1024;
        verdict.line(ownMiB <= 50, fmt("memory: the print of %.0f rows takes %.1f MiB above the grid's "
                                       "(peak less the memory at start; target <= 50 MiB)",
                                       options.linearRows, ownMiB));
    }
    {
        const double ratio =
            medianLong(pb.engine(), &Run::peakKb) / medianLong(pb.runs.at(PerCall), &Run::peakKb);
        verdict.line(
            ratio <= 1.2,
            fmt("memory: %.0f rows peak at %.3fx the per-call program's peak (target <= 1.2x)", big, ratio));
    }
    {
        const long m = measurements.count(100000) ? measurements[100000] : -1;
        verdict.line(m >= 0 && m <= 30, "long texts: a 100,000-character cell takes " +
                                            (m < 0 ? std::string("(run failed)") : std::to_string(m)) +
                                            " text measurements (target <= about 30)");
    }
    {
        const auto& a = counts[1000];
        const auto& b = counts[10000];
        // The plan measures in each of the report's fonts once and the painting draws in each once
        // per page part: the number does not grow with the rows.
        const bool ok = a.fontChanges == b.fontChanges && a.fontChanges <= 12;
        verdict.line(ok, "font set-up once per report: " + std::to_string(a.fontChanges) +
                             " font changes for 1,000 rows, " + std::to_string(b.fontChanges) +
                             " for 10,000 rows");
    }
    if (options.longRows > 0) {
        const double ratio = pairedRatio(longNotes, PerCall, &Run::wall);
        verdict.line(ratio <= 1.15, fmt("long notes: %.0f rows print in %.3fx the per-call program's time "
                                        "(target <= 1.15x)",
                                        options.longRows, ratio));
        std::printf("INFO  long notes: %s rows print in %.3fx the batched program's time\n",
                    withThousands(options.longRows).c_str(), pairedRatio(longNotes, Batched, &Run::wall));
    }
    std::printf("\n%d passed, %d failed\n", verdict.passed, verdict.failed);
    if (options.keep) {
        std::printf("PDFs kept in %s\n", tmp.path().toStdString().c_str());
    }
    return verdict.failed == 0 ? 0 : 1;
}

// "100000,10000" gives those two sizes in that order. An item that does not begin with a number
// makes stol throw, which main turns into a message and exit status 2.
std::vector<std::int32_t> parseList(const std::string& s) {
    std::vector<std::int32_t> values;
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        values.push_back(static_cast<std::int32_t>(std::stol(item)));
    }
    return values;
}

void usage() {
    std::fprintf(
        stderr,
        "usage: zp_bench_report [--rows N[,N...]] [--long-rows N] [--linear-rows N] [--runs K] [--keep]\n"
        "  --rows         grid sizes with the sample texts (default 100000,10000)\n"
        "  --long-rows    rows of the long-notes variant, 0 to skip (default 10000)\n"
        "  --linear-rows  a larger size the engine prints once, between two runs of the largest --rows,\n"
        "                 for growth and memory (default 0: none)\n"
        "  --runs         rounds per size, each runs every program once (default 3)\n"
        "  --keep         keep the PDFs of the last rounds\n");
}

} // namespace

// One program in two roles. Without --child it is the driver; with it, it does a single measured
// run and ends. Both share this parsing, so the options Driver puts together must match the names
// tested here.
int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        std::string child;
        std::string texts = "sample";
        std::string dir;
        std::int32_t rows = 0;
        std::size_t length = 0;
        Options options;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Takes the argument after the option and moves i on to it, so that the loop does not
            // read the value as an option of its own. An option at the very end throws and ends
            // the program with 2.
            const auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) {
                    throw std::invalid_argument(a + " needs a value");
                }
                return args[++i];
            };
            if (a == "--child") {
                child = value();
            } else if (a == "--rows") {
                options.rows = parseList(value());
                // For a child, which is given a single number. The driver uses the whole list in
                // options.rows.
                rows = options.rows.front();
            } else if (a == "--texts") {
                texts = value();
            } else if (a == "--dir") {
                dir = value();
            } else if (a == "--length") {
                length = std::stoul(value());
            } else if (a == "--long-rows") {
                options.longRows = static_cast<std::int32_t>(std::stol(value()));
            } else if (a == "--linear-rows") {
                options.linearRows = static_cast<std::int32_t>(std::stol(value()));
            } else if (a == "--runs") {
                options.runs = std::stoi(value());
            } else if (a == "--keep") {
                options.keep = true;
            } else if (a == "--one-processor") {
                // Done at once, while the arguments are read, and so before the QGuiApplication or
                // any worker thread exists. On Linux a new thread inherits the mask of the one
                // that starts it; threads started earlier would keep the old mask.
                onlyOneProcessor();
            } else {
                usage();
                return 2;
            }
        }
        if (child == "engine" || bareKinds().count(child) != 0) {
            return childPrint(child, rows, textsFrom(texts), dir);
        }
        if (child == "count") {
            return childCountMeasurements(length);
        }
        // driverMain relies on both: it dereferences the largest and smallest size, and without a
        // round there would be no runs to take a ratio of.
        if (options.rows.empty() || options.runs < 1) {
            usage();
            return 2;
        }
        return driverMain(options);
    } catch (const zp::Failure& f) {
        std::fprintf(stderr, "zp_bench_report: %s\n", f.messageText().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zp_bench_report: %s\n", e.what());
    }
    // Reached after either message. In a child this status makes Driver::print throw in the
    // parent, so the error ends the whole benchmark there too.
    return 2;
}
