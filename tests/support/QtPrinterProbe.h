#pragma once

#include "platform/devices/QtPrinter.h"

#include <QString>

namespace zp::test {

// The tests' and benchmarks' look at what a QtPrinter did, which nothing in production asks.
class QtPrinterProbe final {
public:
    static bool hasDocument(const QtPrinter& printer) { return printer.hasDocument(); }
    static QString lastSavedFile(const QtPrinter& printer) { return printer.lastSavedFile(); }
    static int lastJobId(const QtPrinter& printer) { return printer.lastJobId(); }
};

} // namespace zp::test
