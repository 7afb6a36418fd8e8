// The column layout text put into the grid widget, on the offscreen platform (invariants in
// LayoutFuzzing.h). The widget is never shown; the header view still keeps its own sections.
#include "fuzz/LayoutFuzzing.h"
#include "platform/widgets/ZorvaneGrid.h"

#include <QApplication>
#include <QEvent>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // One application for the whole run, without libFuzzer's flags (Qt would read some of them).
    static int qtArgc = 1;
    static char name[] = "fuzz_column_layout_widget";
    static char* qtArgv[] = {name, nullptr};
    static QApplication application(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        zp::ZorvaneGrid grid;
        zp::fuzzing::fuzzLayoutInput(grid, data, size);
    }
    // What the event loop would do between two inputs: without it, posted events and deferred
    // deletions would pile up for the whole run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
