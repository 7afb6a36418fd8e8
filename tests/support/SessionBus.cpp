#include "tests/support/SessionBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace zp::test {

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 5000;

} // namespace

SessionBus::SessionBus() = default;

// Connections are closed while the daemon still runs, so they don't see the bus vanish. The
// members go afterwards, so the folder is deleted once the daemon is gone.
SessionBus::~SessionBus() {
    resume(); // a frozen daemon cannot act on SIGTERM
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(StopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(StopTimeoutMs);
        }
    }
}

bool SessionBus::start(QString* whyNot) {
    auto fail = [&](const QString& reason) {
        if (whyNot)
            *whyNot = reason;
        return false;
    };
    if (!address_.isEmpty())
        return true;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return fail(QStringLiteral("dbus-daemon is not installed (Debian package dbus)"));
    dir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zp-bus-XXXXXX")));
    if (!dir_->isValid())
        return fail(QStringLiteral("cannot create a temporary folder: ") + dir_->errorString());

    const QString config = dir_->filePath(QStringLiteral("session.conf"));
    QFile file(config);
    const QByteArray text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" +
        QFile::encodeName(dir_->path().toHtmlEscaped()) +
        "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return fail(QStringLiteral("cannot write ") + config);
    file.close();

    process_ = std::make_unique<QProcess>();
    process_->setProgram(daemon);
    process_->setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
    // A test that crashes must not leave a daemon behind.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start();
    if (!process_->waitForStarted(StartTimeoutMs))
        return fail(QStringLiteral("cannot run dbus-daemon: ") + process_->errorString());
    const QDeadlineTimer deadline(StartTimeoutMs);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && process_->state() == QProcess::Running) {
        process_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += process_->readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return fail(QStringLiteral("dbus-daemon gave no address: ") +
                    QString::fromLocal8Bit(process_->readAllStandardError()));
    address_ = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
    return true;
}

// Call after start(), with a name not yet in use: for a known name Qt hands back the existing
// connection instead of opening another.
QDBusConnection SessionBus::connect(const QString& name) {
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

// Checks the state first, since without a running process the pid would be 0, which addresses the
// caller's own process group.
void SessionBus::pause() {
    if (process_ && process_->state() == QProcess::Running)
        ::kill(pid_t(process_->processId()), SIGSTOP);
}

void SessionBus::resume() {
    if (process_ && process_->state() == QProcess::Running)
        ::kill(pid_t(process_->processId()), SIGCONT);
}

} // namespace zp::test
