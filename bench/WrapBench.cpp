// zp_bench_wrap: what wrapped cells cost. The sample report of 1,000,000 rows (--rows) printed
// to "Save as PDF" on every processor with TextOverflow::Shorten and with Wrap, in fresh child
// processes taking turns (the order turning each round), each timed from the filled grid to the
// finished PDF. With Wrap every row is measured for the plan (on the page threads) before the
// pages are painted.
// Target: Wrap in at most 1.5x the time of Shorten (median over rounds of each round's ratio);
// exit status 1 when missed.

#include "app/SampleGrid.h"
#include "bench/EngineRun.h"
#include "platform/testing/MemoryGrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace zp;

constexpr double TargetRatio = 1.5;

double cpuSeconds();

int child(const std::string& mode, int rows, const QString& folder) {
    MemoryGrid grid;
    sample::fillSampleGrid(grid, rows, sample::CellTexts::Sample);
    bench::EngineRun run(folder);
    ReportOptions options;
    if (mode == "wrap")
        options.textOverflow = ReportOptions::TextOverflow::Wrap;
    if (mode == "wrap-counted") {
        options.textOverflow = ReportOptions::TextOverflow::Wrap;
        options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
    }
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    const QString pdf = run.print(grid, "Wrapped", options);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%.4f %.4f %lld\n", seconds, cpuSeconds() - cpuBefore,
                static_cast<long long>(QFile(pdf).size()));
    QFile::remove(pdf);
    return 0;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Times {
    double wall = -1;
    double cpu = -1;
};

// One child's wall and CPU time; negative when it failed.
Times timed(const QString& self, const std::string& mode, int rows, const QString& folder) {
    QProcess p;
    p.start(self, {QStringLiteral("--child"), QString::fromStdString(mode), QStringLiteral("--rows"),
                   QString::number(rows), QStringLiteral("--dir"), folder});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", mode.c_str(), p.readAllStandardError().constData());
        return {};
    }
    const QStringList fields = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
    return {fields.value(0).toDouble(), fields.value(1).toDouble()};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rows = 1000000;
    int rounds = 3;
    std::string mode;
    QString folder;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs"))
            rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--child"))
            mode = argv[++i];
        else if (!std::strcmp(argv[i], "--dir"))
            folder = QString::fromLocal8Bit(argv[++i]);
    }
    if (!mode.empty())
        return child(mode, rows, folder);

    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> shorten, wrap, ratios, cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        const bool wrapFirst = round % 2 == 1;
        Times s, w;
        if (wrapFirst)
            w = timed(self, "wrap", rows, dir.path());
        s = timed(self, "shorten", rows, dir.path());
        if (!wrapFirst)
            w = timed(self, "wrap", rows, dir.path());
        if (s.wall <= 0 || w.wall <= 0)
            return 2;
        shorten.push_back(s.wall);
        wrap.push_back(w.wall);
        ratios.push_back(w.wall / s.wall);
        cpuRatios.push_back(w.cpu / s.cpu);
        std::printf("round %d: shorten %.3f s (cpu %.3f s), wrap %.3f s (cpu %.3f s), %.3fx (cpu %.3fx)\n",
                    round + 1, s.wall, s.cpu, w.wall, w.cpu, w.wall / s.wall, w.cpu / s.cpu);
    }
    const double ratio = median(ratios);
    std::printf("%d sample rows, %d rounds (medians): shorten %.3f s, wrap %.3f s; cpu %.3fx\n", rows, rounds,
                median(shorten), median(wrap), median(cpuRatios));
    const bool met = ratio <= TargetRatio;
    std::printf("%s  wrap: %d rows print in %.3fx the time with Shorten (target <= %.1fx)\n",
                met ? "PASS" : "FAIL", rows, ratio, TargetRatio);
    return met ? 0 : 1;
}
