#pragma once

#include "platform/core/Notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

class QThread;

namespace zp {

// Notifications through the desktop's notification service (org.freedesktop.Notifications) on a
// D-Bus connection. A saved document's notification names the file and its folder and offers
// to open the file or to show it in its folder: through the file manager's
// org.freedesktop.FileManager1 where the session has one, else by opening the folder with the
// default handler (QDesktopServices). Every call is asynchronous: a missing or slow service
// neither blocks nor fails anything, and then nothing is shown. Actions are only followed
// while this object lives and the event loop runs.
//
// Connecting to a bus can itself take a long time (a bus daemon that is stopped answers after
// libdbus' timeouts of 25 seconds each), so the notifier made for a bus by its address connects
// on a thread of its own: construction never waits, notifications asked for meanwhile are sent
// once the bus and the notification service have answered, and a bus that could not be reached
// is tried again at the next notification. Destroying the notifier waits for a connection
// attempt under way. A saved document's notice that no service took (no bus, no notification
// service, or the service refused it) is handed on by documentNotShown, so that the application
// can tell it in its own window instead.
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    static constexpr const char* ActionOpen = "open";
    static constexpr const char* ActionShowInFolder = "show";

    // Connects to the session bus (DBUS_SESSION_BUS_ADDRESS) in the background.
    explicit DBusNotifier(QObject* parent = nullptr);
    // Connects to the bus at address in the background.
    explicit DBusNotifier(const QString& address, QObject* parent = nullptr);
    // Talks on a connection the caller has already opened.
    explicit DBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);
    ~DBusNotifier() override;

    void documentSaved(const std::string& path) noexcept override;
    void jobWaiting(const std::string& printer, const std::string& jobName,
                    const std::string& reason) noexcept override;

signals:
    // The notice of the document saved as file reached no one.
    void documentNotShown(const QString& file);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Notification {
        QString summary, body, file;
    };
    void connectInBackground();
    void onConnectAttemptEnded();
    void useBus();
    void send(const Notification& notification);
    void notify(const QString& summary, const QString& body, const QString& file);
    QString bodyText(const QString& plain) const;
    void showInFolder(const QString& file);

    QString address_; // empty: the session bus
    QDBusConnection bus_;
    std::unique_ptr<QThread> connecting_; // the attempt under way, if any
    QString connected_;                   // the connection the last attempt opened, by name
    bool ready_ = false;                  // the service's capabilities are known (or will never be)
    std::vector<Notification> waiting_;   // asked for before the bus was ready
    bool markup_ = false;           // the service reads the body as markup, so plain text must be escaped
    std::map<uint, QString> files_; // open notifications of saved documents: id -> file
};

} // namespace zp
