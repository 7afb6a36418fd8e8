#pragma once

#include <QStringList>

namespace zp::table {

// The zorvaneprint-table program: reads the command line, opens the CSV file or the SQLite
// query, prints it as the report and says what went wrong on stderr. Needs a QGuiApplication.
class TableCommand final {
public:
    // PrintFailed: nothing of the job will print. MayStillPrint: the print server took the job
    // and its cancel could not be confirmed, so a script must not simply print again.
    enum ExitStatus : int { Done = 0, PrintFailed = 1, BadUsage = 2, MayStillPrint = 3 };

    // arguments as main() got them, the program name first.
    static int run(const QStringList& arguments);
};

} // namespace zp::table
