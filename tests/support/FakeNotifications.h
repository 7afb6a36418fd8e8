#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace zp::test {

struct Shown {
    QString appName, summary, body;
    QStringList actions;
    QVariantMap hints;
};

// The notification service of a desktop, as far as the notifier uses it: a test registers it on
// a bus of its own under org.freedesktop.Notifications.
class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    std::vector<Shown> shown;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        shown.push_back({appName, summary, body, actions, hints});
        return uint(shown.size()) + 40; // ids of the service's own choosing
    }
    void CloseNotification(uint) {}
};

} // namespace zp::test
