#include "platform/printserver/CupsConnection.h"

#include <QTest>

using zp::CupsConnection;
using Unit = CupsConnection::ResolutionUnit;

Q_DECLARE_METATYPE(Unit)

// A queue's default resolution as a print server states it: driverless printers often give
// theirs per centimetre, which the report needs per inch.
class CupsResolutionTest final : public QObject {
    Q_OBJECT

private slots:
    void readAsDotsPerInch_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::newRow("600 dpi") << 600 << 600 << Unit::PerInch << 600 << 600;
        QTest::newRow("600 x 300 dpi") << 600 << 300 << Unit::PerInch << 600 << 300;
        QTest::newRow("118 dots per cm") << 118 << 118 << Unit::PerCentimetre << 300 << 300;
        QTest::newRow("236 x 118 dots per cm") << 236 << 118 << Unit::PerCentimetre << 599 << 300;
        QTest::newRow("zero") << 0 << 600 << Unit::PerInch << 300 << 300;
        QTest::newRow("negative") << -600 << -600 << Unit::PerInch << 300 << 300;
        QTest::newRow("beyond 100,000 dpi once per inch")
            << 40000 << 40000 << Unit::PerCentimetre << 300 << 300;
    }

    void readAsDotsPerInch() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(Unit, unit);
        const zp::PrinterResolution r = CupsConnection::resolution(x, y, unit);
        QTEST(r.x, "dpiX");
        QTEST(r.y, "dpiY");
    }
};

QTEST_APPLESS_MAIN(CupsResolutionTest)
#include "tst_CupsResolution.moc"
