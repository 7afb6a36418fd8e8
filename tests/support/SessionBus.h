#pragma once

#include "tests/support/StartOrSkip.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zp::test {

// A private D-Bus session bus for one test: a dbus-daemon with a configuration of its own
// (socket in a temporary folder, no service activation, so no real desktop service can
// appear on it). Nothing in the process is pointed at it; tests open connections with
// connect() and hand them to the code under test.
//
// Every call is bounded in time.
class SessionBus final {
public:
    SessionBus();
    ~SessionBus(); // closes the connections opened by connect(), then stops the daemon
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the daemon and waits for its address. On failure returns false with the reason;
    // use ZP_START_SESSION_BUS in a test to skip (or, under CI, fail) with it.
    bool start(QString* whyNot);
    QString address() const { return address_; }

    // A new connection to the bus under a name of its own; it is closed with the bus.
    QDBusConnection connect(const QString& name);

    // Freezes the daemon (SIGSTOP): it still takes connections but never answers. resume()
    // lets it go on (SIGCONT).
    void pause();
    void resume();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    QString address_;
    QStringList connections_;
};

} // namespace zp::test

// Starts the bus or skips the test with the reason (under CI fails it instead).
#define ZP_START_SESSION_BUS(bus) ZP_START_OR_SKIP(bus, "session bus")
