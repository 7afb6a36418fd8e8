// zorvaneprint-sqltable <database file> [table]: shows a table of an SQLite database and prints
// it as a ruled, paginated report.
#include "SqlTableWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvaneprint-sqltable"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a table of an SQLite database and prints it."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("database"), QStringLiteral("The SQLite database file."));
    parser.addPositionalArgument(QStringLiteral("table"),
                                 QStringLiteral("The table to show (default: the first)."),
                                 QStringLiteral("[table]"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty() || args.size() > 2)
        parser.showHelp(2);
    QString error;
    const auto window = SqlTableWindow::open(args.at(0), args.value(1), error);
    if (!window) {
        std::fprintf(stderr, "zorvaneprint-sqltable: %s\n", qPrintable(error));
        return 1;
    }
    window->show();
    return QApplication::exec();
}
