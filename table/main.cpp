#include "platform/core/Interruption.h"
#include "table/TableCommand.h"

#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <malloc.h>

namespace {

// Qt's warnings (a missing runtime folder, font fallbacks) are no business of a script reading
// our stderr; its own critical errors still show.
void onlySevere(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "zorvaneprint-table: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    // Pages are drawn on every processor, each thread with its own heap; with the allocator's
    // sliding threshold, the large per-page buffers a thread frees stay in its heap, which then
    // holds a few pages' worth of memory that nothing uses (some 20 MiB on 15 threads). Fixed at
    // its initial 128 KiB, such buffers go back to the system as they are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A heap gives its free top back at 512 KiB rather than 128: each give-back interrupts every
    // processor the threads run on, and at 128 KiB a million rows took some 12,000 of them
    // (2.2 s against 1.85 s, peak 54 against 57 MiB).
    mallopt(M_TRIM_THRESHOLD, 512 * 1024);
    qInstallMessageHandler(onlySevere);
    // Before any thread starts, so that every thread takes them the same way: INT, TERM and HUP
    // stop the job (cancelled on the print server, files removed; see TableCommand), and a file
    // size limit fails the write that meets it ("File too large") instead of killing us silently.
    zp::Interruption::catchSignals();
    std::signal(SIGXFSZ, SIG_IGN);
    // Fonts and PDF drawing need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zorvaneprint-table"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZP_VERSION));
    return zp::table::TableCommand::run(QGuiApplication::arguments());
}
