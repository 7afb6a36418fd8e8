#include "platform/core/CheckedMath.h"
#include "platform/core/Failure.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace zp;

class tst_CheckedMath final : public QObject {
    Q_OBJECT

private slots:
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void conversionOutOfRangeOverflows_data();
    void conversionOutOfRangeOverflows();
    void arithmetic_data();
    void arithmetic();
    void divisionByZero();
};

void tst_CheckedMath::roundsHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("337.5 up to even") << 337.5 << 338;
    // 352.5 lies halfway between 352 and 353 and goes to the even 352, while 337.5 above goes up
    // to 338. Rounding halves away from zero would give 353 here.
    QTest::newRow("352.5 down to even") << 352.5 << 352;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("-3.5") << -3.5 << -4;
    QTest::newRow("242.4") << 242.4 << 242;
    QTest::newRow("24.6") << 24.6 << 25;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("int16 max") << 32767.4 << 32767;
    QTest::newRow("int16 min") << -32768.0 << -32768;
    // The range is checked after rounding: values that round onto a limit still fit.
    QTest::newRow("int16 min - 0.4") << -32768.4 << -32768;
    // Halfway between -32769 and -32768. The even neighbour is -32768, so the value still fits,
    // although it is below the limit before rounding.
    QTest::newRow("int16 min - 0.5, to even") << -32768.5 << -32768;
}

// One expected number serves both conversions, so a row added to this table must fit 16 bits after
// rounding.
void tst_CheckedMath::roundsHalfToEven() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(checked::toInt32(value), expected);
    QCOMPARE(int(checked::toInt16(value)), expected);
}

void tst_CheckedMath::conversionOutOfRangeOverflows_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fitsInt32");
    // Halfway between 32767 and 32768, and the even one is 32768: one past the 16-bit limit, but
    // well inside 32 bits.
    QTest::newRow("32767.5 rounds to 32768") << 32767.5 << true;
    // Rounds to -32769, one below the 16-bit minimum. With -32768.5 in the table above, this marks
    // where the range ends.
    QTest::newRow("-32768.6") << -32768.6 << true;
    QTest::newRow("int32 max + 1") << 2147483648.0 << false;
    // A double holds this half exactly. It rounds to the even 2147483648, which no longer fits 32
    // bits.
    QTest::newRow("int32 max + 0.5 rounds to even, out") << 2147483647.5 << false;
    QTest::newRow("int32 min - 1") << -2147483649.0 << false;
    // NaN compares false with both limits, so a check that asks whether the value is below the
    // minimum or above the maximum would let it through. It has to end as an overflow too.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
}

// The 16-bit conversion must fail for all rows, the 32-bit one just where fitsInt32 is false.
void tst_CheckedMath::conversionOutOfRangeOverflows() {
    QFETCH(double, value);
    QFETCH(bool, fitsInt32);
    try {
        checked::toInt16(value);
        QFAIL("toInt16 did not fail");
    } catch (const Failure& f) {
        QCOMPARE(f.number(), 6);
        QCOMPARE(QString::fromStdString(f.description()), QStringLiteral("Overflow"));
    }
    // Cleared in the catch block alone, so it stays true when toInt32 returns normally. The
    // comparison after it then catches both a missing and an unwanted overflow.
    bool converted = true;
    try {
        checked::toInt32(value);
    } catch (const Failure& f) {
        QCOMPARE(f.number(), 6);
        converted = false;
    }
    QCOMPARE(converted, fitsInt32);
}

void tst_CheckedMath::arithmetic_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("add16 at max") << "add16" << qint64(32000) << qint64(767) << false << qint64(32767);
    QTest::newRow("add16 past max") << "add16" << qint64(32000) << qint64(768) << true << qint64(0);
    QTest::newRow("sub16 at min") << "sub16" << qint64(-32000) << qint64(768) << false << qint64(-32768);
    QTest::newRow("sub16 past min") << "sub16" << qint64(-32000) << qint64(769) << true << qint64(0);
    QTest::newRow("mul16 3 x 10922") << "mul16" << qint64(3) << qint64(10922) << false << qint64(32766);
    QTest::newRow("mul16 3 x 10923") << "mul16" << qint64(3) << qint64(10923) << true << qint64(0);
    QTest::newRow("mul16 5 x -6554") << "mul16" << qint64(5) << qint64(-6554) << true << qint64(0);
    QTest::newRow("add32 at max") << "add32" << qint64(2147483600) << qint64(47) << false
                                  << qint64(2147483647);
    QTest::newRow("add32 past max") << "add32" << qint64(2147483600) << qint64(48) << true << qint64(0);
    QTest::newRow("sub32 past min") << "sub32" << qint64(-2147483647) << qint64(2) << true << qint64(0);
    QTest::newRow("mul32 past max") << "mul32" << qint64(65536) << qint64(32768) << true << qint64(0);
    QTest::newRow("mul32 64-bit overflow")
        << "mul32" << std::numeric_limits<qint64>::max() << qint64(2) << true << qint64(0);
}

void tst_CheckedMath::arithmetic() {
    QFETCH(QString, op);
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, overflows);
    QFETCH(qint64, expected);
    // Wraps the six functions in one signature so that a row can pick one by name. The 16-bit ones
    // take their operands cut to 32 bits, so rows for them must keep a and b within that range.
    const std::function<qint64()> ops[] = {
        [&] { return qint64(checked::add16(std::int32_t(a), std::int32_t(b))); },
        [&] { return qint64(checked::sub16(std::int32_t(a), std::int32_t(b))); },
        [&] { return qint64(checked::mul16(std::int32_t(a), std::int32_t(b))); },
        [&] { return qint64(checked::add32(a, b)); },
        [&] { return qint64(checked::sub32(a, b)); },
        [&] { return qint64(checked::mul32(a, b)); },
    };
    // Must list the names in the order of ops, since the index found here selects the function. A
    // misspelt op in a row gives -1 and would read outside the array.
    const QStringList names{"add16", "sub16", "mul16", "add32", "sub32", "mul32"};
    const auto& run = ops[names.indexOf(op)];
    if (overflows) {
        try {
            run();
            QFAIL("no overflow");
        } catch (const Failure& f) {
            QCOMPARE(f.number(), 6);
            QCOMPARE(f.messageText(), std::string("6  Overflow"));
        }
    } else {
        QCOMPARE(run(), expected);
    }
}

void tst_CheckedMath::divisionByZero() {
    QCOMPARE(checked::divide(370, 185), 2.0);
    try {
        checked::divide(370, 0);
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.messageText(), std::string("11  Division by zero"));
    }
}

QTEST_APPLESS_MAIN(tst_CheckedMath)
#include "tst_checkedmath.moc"
