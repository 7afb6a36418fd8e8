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
#include <QThread>
#include <QVariantMap>
#include <atomic>

namespace zp {

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// The action every notification service runs when the notification itself is clicked.
const QString DefaultAction = QStringLiteral("default");

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(NotificationsService, NotificationsPath, NotificationsService,
                                          method);
}

// Slots run from the event loop: nothing may escape them, and a notification that goes wrong
// is not worth a message box.
template <typename Work> void quietly(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

// The signals that follow up our notifications: by the service's name, which the bus resolves
// with a call of its own, so this runs where waiting is harmless.
void listenForActions(QDBusConnection& bus, QObject* receiver) {
    bus.connect(NotificationsService, NotificationsPath, NotificationsService,
                QStringLiteral("ActionInvoked"), receiver, SLOT(onActionInvoked(uint, QString)));
    bus.connect(NotificationsService, NotificationsPath, NotificationsService,
                QStringLiteral("NotificationClosed"), receiver, SLOT(onNotificationClosed(uint, uint)));
}

} // namespace

DBusNotifier::DBusNotifier(QObject* parent)
    : DBusNotifier(QString(), parent) {}

DBusNotifier::DBusNotifier(const QString& address, QObject* parent)
    : QObject(parent)
    , address_(address)
    , bus_(QString()) {
    connectInBackground();
}

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , bus_(bus) {
    if (!bus_.isConnected()) {
        ready_ = true; // to show nothing: the caller's connection is the only one
        return;
    }
    listenForActions(bus_, this);
    useBus();
}

DBusNotifier::~DBusNotifier() {
    if (connecting_)
        connecting_->wait(); // it hooks the bus's signals to this object
    // connected_ is set only for a connection opened here by name; one passed in by the caller
    // stays open.
    if (!connected_.isEmpty())
        QDBusConnection::disconnectFromBus(connected_);
}

void DBusNotifier::connectInBackground() {
    if (connecting_)
        return;
    static std::atomic<int> attempts{0};
    const QString name = QStringLiteral("zorvaneprint-notifier-%1").arg(++attempts);
    connecting_.reset(QThread::create([this, name, address = address_] {
        QDBusConnection bus = address.isEmpty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                  : QDBusConnection::connectToBus(address, name);
        if (bus.isConnected())
            listenForActions(bus, this);
    }));
    connecting_->setObjectName(QStringLiteral("D-Bus connect"));
    connect(connecting_.get(), &QThread::finished, this, [this, name] {
        quietly([&] {
            connected_ = name;
            onConnectAttemptEnded();
        });
    });
    connecting_->start();
}

void DBusNotifier::onConnectAttemptEnded() {
    // finished is emitted while the thread is still winding up, and destroying a running QThread
    // aborts the program. The reset then lets a later notify start a new attempt.
    connecting_->wait();
    connecting_.reset();
    bus_ = QDBusConnection(connected_);
    if (bus_.isConnected()) {
        useBus();
        return;
    }
    // Nothing to show them on; the next notification tries again.
    QDBusConnection::disconnectFromBus(connected_);
    connected_.clear();
    bus_ = QDBusConnection(QString());
    std::vector<Notification> unshown;
    // Swapped out before emitting, since a receiver may call documentSaved again and add to
    // waiting_ during the loop. Notifications without a file are dropped silently.
    unshown.swap(waiting_);
    for (const Notification& n : unshown)
        if (!n.file.isEmpty())
            emit documentNotShown(n.file);
}

// Learns whether the service reads markup, then sends what waited for it.
void DBusNotifier::useBus() {
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        quietly([&] {
            const QDBusPendingReply<QStringList> reply = *call;
            if (reply.isValid())
                markup_ = reply.value().contains(QStringLiteral("body-markup"));
            ready_ = true;
            std::vector<Notification> waiting;
            waiting.swap(waiting_);
            for (const Notification& n : waiting)
                send(n);
        });
        call->deleteLater();
    });
}

void DBusNotifier::documentSaved(const std::string& path) noexcept {
    quietly([&] {
        const QFileInfo file(QString::fromStdString(path));
        notify(
            QStringLiteral("PDF saved"),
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
        // The empty file marks a notification without buttons, for which documentNotShown is never
        // emitted.
        notify(QStringLiteral("Print job waiting"), body + QLatin1Char('.'), QString());
    });
}

// Called from send rather than when a notification is queued, because markup_ is not known until
// the service has answered.
QString DBusNotifier::bodyText(const QString& plain) const {
    // A service that reads markup would take "<" or "&" in a file name for a tag.
    return markup_ ? plain.toHtmlEscaped() : plain;
}

void DBusNotifier::notify(const QString& summary, const QString& body, const QString& file) {
    if (!ready_) {
        waiting_.push_back({summary, body, file});
        // Not connected means an attempt is running or the last one failed; only the second case
        // starts a new one. When connected, the GetCapabilities reply will empty the queue.
        if (!bus_.isConnected())
            connectInBackground();
        return;
    }
    send({summary, body, file});
}

void DBusNotifier::send(const Notification& notification) {
    const QString& file = notification.file;
    if (!bus_.isConnected()) {
        if (!file.isEmpty())
            emit documentNotShown(file);
        return;
    }
    QStringList actions;
    if (!file.isEmpty())
        actions << DefaultAction << QStringLiteral("Open") << QLatin1String(ActionOpen)
                << QStringLiteral("Open") << QLatin1String(ActionShowInFolder)
                << QStringLiteral("Show in Folder");
    QVariantMap hints;
    const QString desktopEntry = QGuiApplication::desktopFileName();
    if (!desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << desktopEntry << notification.summary
         << bodyText(notification.body) << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, file](QDBusPendingCallWatcher* pending) {
                quietly([&] {
                    const QDBusPendingReply<uint> reply = *pending;
                    if (file.isEmpty())
                        return;
                    if (reply.isValid())
                        files_[reply.value()] = file;
                    else
                        emit documentNotShown(file);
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
    // Drops the entry so that files_ does not grow with each saved document; an id that is not in
    // it is ignored.
    quietly([&] { files_.erase(id); });
}

void DBusNotifier::showInFolder(const QString& file) {
    QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService, FileManagerPath,
                                                       FileManagerService, QStringLiteral("ShowItems"));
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
