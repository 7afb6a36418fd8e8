#include "app/ApplicationAssembly.h"
#include "app/ApplicationIcon.h"
#include "platform/desktop/DBusNotifier.h"
#include "platform/widgets/QtMessageBox.h"

#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Without any of these Qt would pick xcb, fail to connect and abort with a message that says
// little to someone who started us from a terminal or a script.
bool displayConfigured() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

// This program as a shell word: the suggestion below must work when pasted as it stands, from
// any folder, whether or not the program is on the PATH.
std::string ownCommand(const char* argv0) {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || path.empty())
        path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "zorvaneprint";
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") ==
        std::string::npos)
        return path;
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

int main(int argc, char* argv[]) {
    if (!displayConfigured()) {
        std::fprintf(stderr,
                     "zorvaneprint: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "ZorvanePrint is a desktop application and needs a graphical session.\n"
                     "To run it without one, start it under a virtual X server (Debian package xvfb):\n"
                     "    xvfb-run -a %s\n",
                     ownCommand(argc > 0 ? argv[0] : nullptr).c_str());
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral(ZP_ORGANIZATION_NAME));
    QApplication::setOrganizationDomain(QStringLiteral(ZP_ORGANIZATION_DOMAIN));
    QApplication::setApplicationName(QStringLiteral(ZP_APPLICATION_NAME));
    QApplication::setApplicationVersion(QStringLiteral(ZP_VERSION));
    // Lets the window system match our windows with the installed .desktop file and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZP_APP_ID));
    QApplication::setWindowIcon(zp::applicationIcon());

    zp::DBusNotifier notifier; // first: the device borrows it; it reaches the bus in the background
    zp::QtMessageBox messages;
    QSettings settings; // the user's, under the organisation and application names above
    zp::ApplicationAssembly application(messages, &settings);
    application.setNotifier(notifier);
    application.window().show();
    return app.exec();
}
