#include "platform/desktop/DBusNotifier.h"
#include "tests/support/FakeNotifications.h"
#include "tests/support/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using zp::DBusNotifier;
using zp::test::FakeNotifications;
using zp::test::SessionBus;
using zp::test::Shown;

namespace {

// Also used as the interface name of the ActionInvoked signal, since the notification service
// gives both the same name.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// Plays the file manager that can show a file selected in its folder. The class info sets the
// D-Bus interface name that the exported slot answers under; without it Qt would derive a name
// from the class.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shownItems;

public slots:
    // Appends instead of replacing, so a second call would show in the final count.
    void ShowItems(const QStringList& uris, const QString&) { shownItems += uris; }
};

// Stands in for the desktop's default handler of file: URLs.
class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    // Lives as long as the test object, so init() empties it. URLs caught in an earlier test would
    // otherwise be counted again.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class tst_DBusNotifier : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savedDocumentNamesFileAndFolder_data();
    void savedDocumentNamesFileAndFolder();
    void actionsOpenOrShowTheFile_data();
    void actionsOpenOrShowTheFile();
    void waitingJobSaysWhereAndWhy();
    void withoutAServiceNothingIsShownAndNothingFails();
    void stoppedBusIsNotWaitedFor();

private:
    // Puts the fake service on the bus under the real service's name. The caller owns the service
    // and must keep it alive for the test.
    void serve(FakeNotifications& service, const QStringList& capabilities);

    // Replaced before each test row, so names registered by one row are not found by the next.
    std::unique_ptr<SessionBus> bus_;
    UrlCatcher urls_;
};

void tst_DBusNotifier::init() {
    bus_ = std::make_unique<SessionBus>();
    ZP_START_SESSION_BUS(*bus_);
    urls_.opened.clear();
    // Sends file: URLs to urls_ for the length of a test. Without it QDesktopServices would pass
    // them to the desktop and open real programs.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls_, "open");
}

void tst_DBusNotifier::cleanup() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    bus_.reset();
}

void tst_DBusNotifier::serve(FakeNotifications& service, const QStringList& capabilities) {
    // Set before the service can be reached, because a notifier may ask for the capabilities as
    // soon as the name is on the bus.
    service.capabilities = capabilities;
    QDBusConnection connection = bus_->connect(QStringLiteral("notifications"));
    // The object comes before the name: whoever sees the name appear can call the object at once.
    // A failing QVERIFY leaves just this helper, and the calling test goes on.
    QVERIFY(connection.registerObject(Path, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService(Service));
}

void tst_DBusNotifier::savedDocumentNamesFileAndFolder_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("serviceReadsMarkup");
    QTest::addColumn<QString>("bodyHas");
    QTest::newRow("plain service") << "Zorvane Print Demo.pdf" << false << "Zorvane Print Demo.pdf";
    QTest::newRow("markup service, plain name") << "Report (2).pdf" << true << "Report (2).pdf";
    // A name that reads as markup must reach the user as written, not as a tag.
    QTest::newRow("markup service, name with <b> & co") << "<b>Q&A.pdf" << true << "&lt;b&gt;Q&amp;A.pdf";
    // A service that does not announce body-markup shows the text as it is. Escaping the name for
    // it would put a visible &lt;b&gt; in front of the user.
    QTest::newRow("plain service, name with <b> & co") << "<b>Q&A.pdf" << false << "<b>Q&A.pdf";
}

void tst_DBusNotifier::savedDocumentNamesFileAndFolder() {
    QFETCH(QString, fileName);
    QFETCH(bool, serviceReadsMarkup);
    QFETCH(QString, bodyHas);
    FakeNotifications service;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    if (serviceReadsMarkup)
        capabilities << QStringLiteral("body-markup");
    serve(service, capabilities);

    DBusNotifier notifier(bus_->connect(QStringLiteral("application")));
    QTest::qWait(50); // lets the notifier learn the service's capabilities first
    const QString folder = QDir::temp().filePath(QStringLiteral("Documents"));
    notifier.documentSaved(QDir(folder).filePath(fileName).toStdString());

    QTRY_COMPARE(service.shown.size(), std::size_t(1));
    const Shown& shown = service.shown.front();
    QCOMPARE(shown.appName, QCoreApplication::applicationName());
    QCOMPARE(shown.summary, QStringLiteral("PDF saved"));
    // The body must contain the name in the form this service needs. For "<b>Q&A.pdf" that is
    // "&lt;b&gt;Q&amp;A.pdf" with body-markup, and the plain name without.
    QVERIFY2(shown.body.contains(bodyHas), qPrintable(shown.body));
    QVERIFY2(shown.body.contains(QDir::toNativeSeparators(folder)), qPrintable(shown.body));
    // Pairs of key and caption.
    QCOMPARE(shown.actions.size() % 2, 0);
    QVERIFY(shown.actions.contains(QLatin1String(DBusNotifier::ActionOpen)));
    QVERIFY(shown.actions.contains(QLatin1String(DBusNotifier::ActionShowInFolder)));
    QVERIFY(shown.actions.contains(QStringLiteral("Show in Folder")));
}

void tst_DBusNotifier::actionsOpenOrShowTheFile_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("withFileManager");
    QTest::addColumn<QString>("defaultHandlerGets"); // "file", "folder" or nothing
    QTest::addColumn<bool>("fileManagerShowsIt");
    QTest::newRow("open") << "open" << true << "file" << false;
    // "default" is the key a notification service sends when the notification itself is clicked.
    // It must do the same as "open".
    QTest::newRow("click on the notification") << "default" << false << "file" << false;
    QTest::newRow("show in folder, file manager") << "show" << true << "" << true;
    // Without a file manager on the bus, the fallback is to open the folder with the default
    // handler. The file itself must not be opened.
    QTest::newRow("show in folder, no file manager") << "show" << false << "folder" << false;
}

void tst_DBusNotifier::actionsOpenOrShowTheFile() {
    QFETCH(QString, action);
    QFETCH(bool, withFileManager);
    QFETCH(QString, defaultHandlerGets);
    QFETCH(bool, fileManagerShowsIt);
    FakeNotifications service;
    serve(service, {QStringLiteral("actions")});
    QDBusConnection serviceBus = QDBusConnection(QStringLiteral("notifications"));
    FakeFileManager fileManager;
    if (withFileManager) {
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    DBusNotifier notifier(bus_->connect(QStringLiteral("application")));
    const QString folder = QDir::temp().filePath(QStringLiteral("Documents"));
    const QString file = QDir(folder).filePath(QStringLiteral("Zorvane Print Demo.pdf"));
    notifier.documentSaved(file.toStdString());
    QTRY_COMPARE(service.shown.size(), std::size_t(1));
    QTest::qWait(50); // the notifier takes the service's answer, the notification's id

    // Another notification's action is not ours to follow.
    for (const uint id : {uint(41) + 100, uint(41)}) {
        QDBusMessage signal = QDBusMessage::createSignal(Path, Service, QStringLiteral("ActionInvoked"));
        signal << id << action;
        QVERIFY(serviceBus.send(signal));
    }

    if (defaultHandlerGets == QLatin1String("file"))
        QTRY_COMPARE(urls_.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    else if (defaultHandlerGets == QLatin1String("folder"))
        QTRY_COMPARE(urls_.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    if (fileManagerShowsIt)
        QTRY_COMPARE(fileManager.shownItems,
                     QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    QTest::qWait(100);
    QCOMPARE(urls_.opened.size(), defaultHandlerGets.isEmpty() ? 0 : 1);
    QCOMPARE(fileManager.shownItems.size(), fileManagerShowsIt ? 1 : 0);
}

void tst_DBusNotifier::waitingJobSaysWhereAndWhy() {
    FakeNotifications service;
    serve(service, {QStringLiteral("actions")});
    DBusNotifier notifier(bus_->connect(QStringLiteral("application")));
    notifier.jobWaiting("office", "Zorvane Print Demo", "the printer is stopped (out of paper)");
    QTRY_COMPARE(service.shown.size(), std::size_t(1));
    const Shown& shown = service.shown.front();
    QCOMPARE(shown.summary, QStringLiteral("Print job waiting"));
    for (const char* part : {"Zorvane Print Demo", "office", "the printer is stopped (out of paper)"})
        QVERIFY2(shown.body.contains(QLatin1String(part)), qPrintable(shown.body));
    // The service does offer actions here, so their absence is the notifier's choice and not a
    // missing capability.
    QVERIFY(shown.actions.isEmpty()); // nothing to open
}

void tst_DBusNotifier::withoutAServiceNothingIsShownAndNothingFails() {
    // A bus without a notification service, and no bus at all.
    DBusNotifier onEmptyBus(bus_->connect(QStringLiteral("application")));
    // There is no socket at this path, so the notifier is handed a connection that is not
    // connected.
    DBusNotifier offline(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                       QStringLiteral("offline")));
    for (DBusNotifier* notifier : {&onEmptyBus, &offline}) {
        notifier->documentSaved(QDir::temp().filePath(QStringLiteral("a.pdf")).toStdString());
        // The reason is empty here, which must be accepted just like a full one.
        notifier->jobWaiting("office", "a", "");
    }
    // Gives late replies and errors time to arrive. Reaching the next line without a crash or a
    // hang is part of what is tested.
    QTest::qWait(200);
    QVERIFY(urls_.opened.isEmpty());
    // This connection was opened here by name and not through bus_, so the test has to drop it
    // itself.
    QDBusConnection::disconnectFromBus(QStringLiteral("offline"));
}

// A bus daemon that is stopped when the application starts (as a session whose bus hangs): the
// notifier is made and asked to notify without waiting for it, and what it was asked shows once
// the bus answers. Waiting for the bus would take libdbus' 25 seconds and then fail.
void tst_DBusNotifier::stoppedBusIsNotWaitedFor() {
    FakeNotifications service;
    serve(service, {QStringLiteral("actions"), QStringLiteral("body-markup")});
    bus_->pause();
    // From another thread: a notifier that waited for the bus would hold this one.
    std::thread resumer([this] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        bus_->resume();
    });
    QElapsedTimer waited;
    waited.start();
    DBusNotifier notifier(bus_->address());
    notifier.documentSaved(QDir::temp().filePath(QStringLiteral("<b>.pdf")).toStdString());
    const qint64 ms = waited.elapsed();
    resumer.join();
    qInfo("made and asked to notify in %lld ms", ms);
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QTRY_COMPARE(service.shown.size(), std::size_t(1));
    // Sent once the service's capabilities were known.
    QVERIFY2(service.shown.front().body.contains(QLatin1String("&lt;b&gt;.pdf")),
             qPrintable(service.shown.front().body));
}

// Creates an application object, unlike the appless tests: D-Bus replies, queued signals and
// QDesktopServices need one.
QTEST_MAIN(tst_DBusNotifier)
#include "tst_DBusNotifier.moc"
