#include <QGuiApplication>

#include <cstdio>

#include "table/TableCommand.h"

namespace {

// Qt's warnings (a missing runtime folder, font fallbacks) are no business of a script reading
// our stderr; its own critical errors still show.
void onlySevere(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "zorvaneprint-table: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(onlySevere);
    // Fonts and PDF drawing need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zorvaneprint-table"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZP_VERSION));
    return zp::table::TableCommand::run(QGuiApplication::arguments());
}
