#include "platform/desktop/DBusNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace zp {

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// The action every notification service runs when the notification itself is clicked.
const QString DefaultAction = QStringLiteral("default");

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(NotificationsService, NotificationsPath, NotificationsService, method);
}

// Slots run from the event loop: nothing may escape them, and a notification that goes wrong
// is not worth a message box.
template <typename Work> void quietly(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

} // namespace

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    if (!bus_.isConnected())
        return;
    bus_.connect(NotificationsService, NotificationsPath, NotificationsService, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(NotificationsService, NotificationsPath, NotificationsService,
                 QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))),
                                                this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        quietly([&] {
            const QDBusPendingReply<QStringList> reply = *call;
            if (reply.isValid())
                markup_ = reply.value().contains(QStringLiteral("body-markup"));
        });
        call->deleteLater();
    });
}

DBusNotifier::~DBusNotifier() = default;

void DBusNotifier::documentSaved(const std::string& path) noexcept {
    quietly([&] {
        const QFileInfo file(QString::fromStdString(path));
        notify(QStringLiteral("PDF saved"),
               QStringLiteral("%1\nin %2").arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())),
               file.absoluteFilePath());
    });
}

void DBusNotifier::jobWaiting(const std::string& printer, const std::string& jobName,
                              const std::string& reason) noexcept {
    quietly([&] {
        QString body = QStringLiteral("\"%1\" waits on the printer %2")
                           .arg(QString::fromStdString(jobName), QString::fromStdString(printer));
        if (!reason.empty())
            body += QStringLiteral(": ") + QString::fromStdString(reason);
        notify(QStringLiteral("Print job waiting"), body + QLatin1Char('.'), QString());
    });
}

QString DBusNotifier::bodyText(const QString& plain) const {
    // A service that reads markup would take "<" or "&" in a file name for a tag.
    return markup_ ? plain.toHtmlEscaped() : plain;
}

void DBusNotifier::notify(const QString& summary, const QString& body, const QString& file) {
    if (!bus_.isConnected())
        return;
    QStringList actions;
    if (!file.isEmpty())
        actions << DefaultAction << QStringLiteral("Open") << QLatin1String(ActionOpen) << QStringLiteral("Open")
                << QLatin1String(ActionShowInFolder) << QStringLiteral("Show in Folder");
    QVariantMap hints;
    const QString desktopEntry = QGuiApplication::desktopFileName();
    if (!desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << desktopEntry << summary << bodyText(body) << actions
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, file](QDBusPendingCallWatcher* pending) {
        quietly([&] {
            const QDBusPendingReply<uint> reply = *pending;
            if (reply.isValid() && !file.isEmpty())
                files_[reply.value()] = file;
        });
        pending->deleteLater();
    });
}

void DBusNotifier::onActionInvoked(uint id, const QString& actionKey) {
    quietly([&] {
        const auto found = files_.find(id);
        if (found == files_.end())
            return; // another application's notification, or one whose file we no longer track
        const QString file = found->second;
        if (actionKey == QLatin1String(ActionShowInFolder))
            showInFolder(file);
        else if (actionKey == QLatin1String(ActionOpen) || actionKey == DefaultAction)
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
}

void DBusNotifier::onNotificationClosed(uint id, uint) {
    quietly([&] { files_.erase(id); });
}

void DBusNotifier::showInFolder(const QString& file) {
    QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerService,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [file](QDBusPendingCallWatcher* pending) {
        quietly([&] {
            // No file manager on the bus (or it failed): the folder's default handler instead.
            if (pending->isError())
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        });
        pending->deleteLater();
    });
}

} // namespace zp
