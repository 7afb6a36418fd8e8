#include "table/NumberFormat.h"

#include <QTest>

using zp::table::DateSystem;
using zp::table::NumberFormat;

// The text a spreadsheet number format gives a cell's number, as the sheet shows it.
class tst_NumberFormat : public QObject {
    Q_OBJECT

private slots:
    void format_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("date");
        // General: 15 significant digits, so that binary fractions print as typed.
        QTest::newRow("general sum") << "General" << 0.1 + 0.2 << "0.3" << false;
        QTest::newRow("general large") << "General" << 1e20 << "1E+20" << false;
        QTest::newRow("general negative") << "General" << -42.5 << "-42.5" << false;
        // Fixed decimals round the 15 digits half away from zero (2.675 is 2.67499... in binary).
        QTest::newRow("integer rounds half up") << "0" << 2.5 << "3" << false;
        QTest::newRow("two decimals") << "0.00" << 2.675 << "2.68" << false;
        QTest::newRow("grouped") << "#,##0.00" << 1234567.891 << "1,234,567.89" << false;
        QTest::newRow("grouped negative") << "#,##0" << -1234.5 << "-1,235" << false;
        QTest::newRow("rounds to a new digit") << "#,##0.0" << 999999.96 << "1,000,000.0" << false;
        QTest::newRow("optional decimals") << "0.0#" << 3.14159 << "3.14" << false;
        QTest::newRow("optional decimals dropped") << "#.##" << 3.1 << "3.1" << false;
        QTest::newRow("below one, no whole digit") << "#.00" << 0.5 << ".50" << false;
        QTest::newRow("percent") << "0%" << 0.125 << "13%" << false;
        QTest::newRow("percent with decimals") << "0.00%" << 0.12345 << "12.35%" << false;
        QTest::newRow("thousands scaling") << "0.0,,\"M\"" << 12345678.0 << "12.3M" << false;
        QTest::newRow("scientific") << "0.00E+00" << 12345.678 << "1.23E+04" << false;
        QTest::newRow("scientific small") << "0.00E+00" << 0.00012 << "1.20E-04" << false;
        QTest::newRow("engineering") << "##0.0E+0" << 12345.678 << "12.3E+3" << false;
        QTest::newRow("digits among literals") << "000-0000" << 5551234.0 << "555-1234" << false;
        QTest::newRow("quoted currency") << "\"$\"#,##0.00" << 12.5 << "$12.50" << false;
        QTest::newRow("currency tag") << "[$\u20AC-407] #,##0.00" << 12.5 << "\u20AC 12.50" << false;
        QTest::newRow("negative section, colour")
            << "#,##0.00_);[Red](#,##0.00)" << -5.0 << "(5.00)" << false;
        QTest::newRow("positive with its padding") << "#,##0.00_);[Red](#,##0.00)" << 5.0 << "5.00 " << false;
        QTest::newRow("zero section") << "0.00;-0.00;\"zero\"" << 0.0 << "zero" << false;
        QTest::newRow("escaped and filled") << "0\\ \"kg\"* " << 7.0 << "7 kg" << false;
        QTest::newRow("text placeholder for a number") << "@" << 7.0 << "7" << false;
        // What is not applied shows the number as General, never a wrong text.
        QTest::newRow("condition") << "[>100]0;0.00" << 5.0 << "5" << false;
        QTest::newRow("fraction") << "# ?/?" << 0.5 << "0.5" << false;
        // Dates and times (1900 system).
        QTest::newRow("iso date") << "yyyy-mm-dd" << 45296.0 << "2024-01-05" << true;
        QTest::newRow("month name") << "d-mmm-yy" << 45296.0 << "5-Jan-24" << true;
        QTest::newRow("long date") << "dddd, mmmm d, yyyy" << 45296.0 << "Friday, January 5, 2024" << true;
        QTest::newRow("12 hours") << "h:mm AM/PM" << 0.75 << "6:00 PM" << true;
        QTest::newRow("12 hours at midnight") << "h:mm a/p" << 0.0001 << "12:00 a" << true;
        QTest::newRow("minutes after hours, month elsewhere")
            << "m/d/yyyy h:mm" << 45296.5 << "1/5/2024 12:00" << true;
        QTest::newRow("seconds rounded") << "h:mm:ss" << 0.5 + 5.6 / 86400 << "12:00:06" << true;
        QTest::newRow("a second short of midnight rounds to the next day")
            << "yyyy-mm-dd hh:mm:ss" << 45296.0 + 86399.6 / 86400 << "2024-01-06 00:00:00" << true;
        QTest::newRow("minutes truncated when seconds are not shown")
            << "h:mm" << (10 * 3600 + 29 * 60 + 59) / 86400.0 << "10:29" << true;
        QTest::newRow("hundredths of seconds") << "mm:ss.00" << 0.000123 << "00:10.63" << true;
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << 1.5 << "36:00:00" << true;
        QTest::newRow("day 60 of 1900") << "yyyy-mm-dd" << 60.0 << "1900-02-29" << true;
        QTest::newRow("day 61 of 1900") << "yyyy-mm-dd" << 61.0 << "1900-03-01" << true;
        QTest::newRow("before 1900 is a number") << "yyyy-mm-dd" << -1.0 << "-1" << true;
    }
    void format() {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QFETCH(bool, date);
        const NumberFormat format(code.toStdString());
        QCOMPARE(format.showsDate(), date);
        QCOMPARE(QString::fromStdString(format.format(value, DateSystem::From1900)), shown);
    }

    void builtInAndSystems() {
        QCOMPARE(QString::fromStdString(
                     NumberFormat(NumberFormat::builtIn(14)).format(45296.0, DateSystem::From1904)),
                 QStringLiteral("2028-01-06"));
        QCOMPARE(
            QString::fromStdString(NumberFormat(NumberFormat::builtIn(10)).format(0.5, DateSystem::From1900)),
            QStringLiteral("50.00%"));
        QCOMPARE(NumberFormat::builtIn(200), std::string_view("General"));
    }
};

QTEST_GUILESS_MAIN(tst_NumberFormat)
#include "tst_NumberFormat.moc"
