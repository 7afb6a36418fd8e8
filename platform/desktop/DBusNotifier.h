#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>

#include "platform/core/Notifier.h"

namespace zp {

// Notifications through the desktop's notification service (org.freedesktop.Notifications) on a
// D-Bus connection. A saved document's notification names the file and its folder and offers
// to open the file or to show it in its folder: through the file manager's
// org.freedesktop.FileManager1 where the session has one, else by opening the folder with the
// default handler (QDesktopServices). Every call is asynchronous: a missing or slow service
// neither blocks nor fails anything, and then nothing is shown. Actions are only followed
// while this object lives and the event loop runs.
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    static constexpr const char* ActionOpen = "open";
    static constexpr const char* ActionShowInFolder = "show";

    // Talks on bus (the session bus unless a test brings its own).
    explicit DBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DBusNotifier() override;

    void documentSaved(const std::string& path) noexcept override;
    void jobWaiting(const std::string& printer, const std::string& jobName,
                    const std::string& reason) noexcept override;

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void notify(const QString& summary, const QString& body, const QString& file);
    QString bodyText(const QString& plain) const;
    void showInFolder(const QString& file);

    QDBusConnection bus_;
    bool markup_ = false; // the service reads the body as markup, so plain text must be escaped
    std::map<uint, QString> files_; // open notifications of saved documents: id -> file
};

} // namespace zp
