#include "platform/core/CellValue.h"
#include "platform/core/Failure.h"

#include <QTest>

using namespace zp;

class tst_CellValue final : public QObject {
    Q_OBJECT

private slots:
    void toText_data();
    void toText();
    void isNumber_data();
    void isNumber();
    void nullHasNoText();
    void invalidUtf8IsRepairedOnEntry();
};

void tst_CellValue::toText_data() {
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << CellValue() << "";
    QTest::newRow("integer") << CellValue::integer(120) << "120";
    QTest::newRow("negative integer") << CellValue::integer(-7) << "-7";
    QTest::newRow("whole double") << CellValue::number(3.0) << "3";
    QTest::newRow("fraction") << CellValue::number(2.5) << "2.5";
    QTest::newRow("tenth, shortest form") << CellValue::number(0.1) << "0.1";
    QTest::newRow("text") << CellValue::text("Name 07") << "Name 07";
    QTest::newRow("empty text") << CellValue::text("") << "";
    QTest::newRow("number as written") << CellValue::takeNumberText("807.000000") << "807.000000";
}

void tst_CellValue::toText() {
    QFETCH(CellValue, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(value.toText()), text);
}

void tst_CellValue::isNumber_data() {
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<bool>("number");
    QTest::newRow("empty") << CellValue() << false;
    QTest::newRow("null") << CellValue::null() << false;
    QTest::newRow("integer") << CellValue::integer(7) << true;
    QTest::newRow("double") << CellValue::number(0.5) << true;
    QTest::newRow("number as written") << CellValue::takeNumberText("3.16887651727315e-11") << true;
    QTest::newRow("digits as a text") << CellValue::text("12") << false;
}

void tst_CellValue::isNumber() {
    QFETCH(CellValue, value);
    QFETCH(bool, number);
    QCOMPARE(value.isNumber(), number);
}

void tst_CellValue::nullHasNoText() {
    try {
        CellValue::null().toText();
        // Reached when toText() returned normally. QFAIL records the failure, so a Null that
        // silently gives some text cannot pass.
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.messageText(), std::string("94  Invalid use of Null"));
    }
}

void tst_CellValue::invalidUtf8IsRepairedOnEntry() {
    const std::string repaired("ab\xEF\xBF\xBD"
                               "c\xEF\xBF\xBD");
    QCOMPARE(CellValue::text("ab\xFF"
                             "c\xE2\x82")
                 .toText(),
             repaired);
    QCOMPARE(CellValue::takeText(std::string("ab\xFF"
                                             "c\xE2\x82"))
                 .toText(),
             repaired);
    QCOMPARE(CellValue::takeText(std::string("Name 07")), CellValue::text("Name 07"));
}

QTEST_APPLESS_MAIN(tst_CellValue)
#include "tst_cellvalue.moc"
