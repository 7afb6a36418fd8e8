#include "platform/core/Failure.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/files/HomeFolder.h"
#include "tests/support/PageByPage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

using zp::HomeFolder;
using zp::QtPrinterCatalog;

namespace {

constexpr uid_t NoSuchUser = 3999999999u;

QString accountHome() {
    return QFile::decodeName(::getpwuid(::getuid())->pw_dir);
}

// Sets HOME (or unsets it, for a null value) for one test and puts it back afterwards.
class HomeVariable final {
public:
    explicit HomeVariable(const QByteArray& value)
        : saved_(qgetenv("HOME"))
        , wasSet_(qEnvironmentVariableIsSet("HOME")) {
        if (value.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", value);
    }
    ~HomeVariable() {
        if (wasSet_)
            qputenv("HOME", saved_);
        else
            qunsetenv("HOME");
    }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    QByteArray saved_;
    bool wasSet_;
};

} // namespace

// Where the PDF printer saves when HOME is missing or useless: never under the filesystem root.
class HomeFolderTest final : public QObject {
    Q_OBJECT

private slots:
    void homeFolder_data() {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<bool>("knownUser");
        QTest::addColumn<QString>("expected"); // "account" for the account database's entry
        QTest::newRow("absolute HOME") << QByteArray("/srv/someone") << true << "/srv/someone";
        QTest::newRow("unset HOME") << QByteArray() << true << "account";
        QTest::newRow("empty HOME") << QByteArray("") << true << "account";
        QTest::newRow("relative HOME") << QByteArray("home/someone") << true << "account";
        QTest::newRow("unset HOME, user without account") << QByteArray() << false << "";
    }

    void homeFolder() {
        QFETCH(QByteArray, home);
        QFETCH(bool, knownUser);
        QFETCH(QString, expected);
        const HomeVariable variable(home);
        if (expected == QLatin1String("account"))
            expected = accountHome();
        QCOMPARE(HomeFolder::of(knownUser ? ::getuid() : NoSuchUser), expected);
    }

    void pdfPrinterSavesInTheAccountsHome() {
        const HomeVariable unset{QByteArray()};
        const QString expected = QDir(accountHome()).filePath(QStringLiteral("Documents"));
        QCOMPARE(HomeFolder::documents(), expected);
    }

    void noHomeFolderIsAClearFailure() {
        QtPrinterCatalog device{QString()};
        try {
            zp::test::renderText(device.printer(), 0, 0, "Hello");
            QFAIL("no failure");
        } catch (const zp::Failure& f) {
            QCOMPARE(f.number(), 75);
            QVERIFY2(QString::fromStdString(f.description()).contains(QLatin1String("no home folder")),
                     f.description().c_str());
        }
    }
};

QTEST_MAIN(HomeFolderTest)
#include "tst_HomeFolder.moc"
