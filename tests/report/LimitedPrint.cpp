// The sample grid on the PDF printer, drawn as on the given number of processors: the program a
// test runs under a limit on its address space. On success it writes the saved file's path and
// its own peak address space in KiB (VmPeak) on standard output, one a line; on failure the
// failure's number and description on standard error, and exits 1.
//
//     zp_test_limited_print <processors> <rows> <folder>

#include "app/SampleGrid.h"
#include "platform/core/GridComponentSource.h"
#include "platform/core/ThreadTestSeam.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "report/GridReport.h"
#include "tests/support/FailureNumber.h"
#include "tests/support/QtPrinterProbe.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0);
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zp_test_limited_print <processors> <rows> <folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    zp::test_seam::setUsableProcessors(std::atoi(argv[1]));
    zp::QtPrinterCatalog device(QString::fromLocal8Bit(argv[3]));
    device.setJobName("Limited");
    zp::MemoryGrid grid;
    zp::sample::fillSampleGrid(grid, std::atoi(argv[2]), zp::sample::CellTexts::Sample);
    zp::GridComponentSource source(grid);
    if (const std::optional<zp::Failure> failure =
            zp::test::failureOf([&] { zp::printGridReport(source, "Limited", device.printer()); })) {
        std::fprintf(stderr, "%d %s\n", failure->number(), failure->description().c_str());
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(zp::test::QtPrinterProbe::lastSavedFile(device.printer())),
                peakKiB().constData());
    return 0;
}
