// Soak: prints the demo's sample grid again and again in one process, through the Qt printer
// device to its PDF printer, and compares the process's memory after the first few reports with
// the memory at the end. Whatever a report leaves behind shows as growth between the two.
//   zp_soak [reports, default 1000]
// Exit status 0 when the peak (VmHWM) and the resident size (VmRSS) after all reports are within
// 10 % of their values after 10 reports, 1 when not, 2 when a report fails.
#include "app/SampleGrid.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/core/CellValue.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int Rows = 120;
constexpr int EarlyReports = 10;
constexpr double Tolerance = 0.10;
constexpr const char* Title = "Zorvane Print Demo";

struct Memory {
    long peakKb = 0;     // VmHWM
    long residentKb = 0; // VmRSS
};

Memory memoryNow() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> m.peakKb;
        } else if (key == "VmRSS:") {
            status >> m.residentKb;
        }
        status.ignore(1 << 16, '\n');
    }
    return m;
}

bool within(long early, long late) {
    return std::abs(static_cast<double>(late - early)) <= Tolerance * static_cast<double>(early);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const int reports = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (reports < EarlyReports) {
        std::fprintf(stderr, "zp_soak: at least %d reports\n", EarlyReports);
        return 2;
    }

    QTemporaryDir documents;
    if (!documents.isValid()) {
        std::fprintf(stderr, "zp_soak: no temporary folder\n");
        return 2;
    }
    zp::QtPrinterCatalog device(documents.path());
    device.setJobName(Title);
    device.setPrinter({zp::QtPrinterCatalog::PdfPrinterName});
    zp::RecordingMessageBox messages;
    zp::test::ScriptedDialogs dialogs;
    zp::PrintCommand module(device, messages, dialogs);
    zp::MemoryGrid grid;
    zp::sample::fillSampleGrid(grid, Rows, zp::sample::CellTexts::Sample);

    Memory early;
    for (int i = 1; i <= reports; ++i) {
        if (!module.printReport(grid, Title)) {
            std::fprintf(stderr, "zp_soak: report %d failed: %s\n", i,
                         messages.messages().empty() ? "(no message)"
                                                     : messages.messages().back().text.c_str());
            return 2;
        }
        const QDir folder(documents.path());
        const QStringList written = folder.entryList(QDir::Files);
        if (written.size() != 1 || QFileInfo(folder.filePath(written.front())).size() == 0) {
            std::fprintf(stderr, "zp_soak: report %d left %lld files, the first of them empty or absent\n", i,
                         static_cast<long long>(written.size()));
            return 2;
        }
        if (i == 1) {
            std::printf("first PDF: %lld bytes\n",
                        static_cast<long long>(QFileInfo(folder.filePath(written.front())).size()));
        }
        QFile::remove(folder.filePath(written.front()));
        // What the event loop does between two commands in the application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (i == EarlyReports) {
            early = memoryNow();
        }
    }
    const Memory late = memoryNow();

    std::printf("after %d reports: VmHWM %ld kB, VmRSS %ld kB\n", EarlyReports, early.peakKb,
                early.residentKb);
    std::printf("after %d reports: VmHWM %ld kB, VmRSS %ld kB\n", reports, late.peakKb, late.residentKb);
    const bool pass = within(early.peakKb, late.peakKb) && within(early.residentKb, late.residentKb);
    std::printf("%s (each within %.0f %%)\n", pass ? "PASS" : "FAIL", Tolerance * 100);
    return pass ? 0 : 1;
}
