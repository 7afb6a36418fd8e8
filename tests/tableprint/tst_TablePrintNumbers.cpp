#include "tests/support/PdfFile.h"

#include <QDate>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <ZorvanePrint/TablePrint.h>

using namespace zp;
using zp::test::PdfFile;

// printTable of a model's numbers, dates and times on an application's QPdfWriter: none is cut,
// each column that did not fit is named once in the warnings.
class tst_TablePrintNumbers : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Fourteen columns on an A4 page: doubles of many digits, dates and date-times, integers,
    // and one column of digits held as strings, which is a text and so is cut as one.
    void numbersOfAModelAreNeverCut() {
        constexpr int Columns = 14;
        constexpr int Rows = 20;
        QStandardItemModel model(Rows, Columns);
        for (int c = 0; c < Columns; ++c)
            model.setHeaderData(c, Qt::Horizontal, QStringLiteral("Value %1").arg(c + 1));
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns - 1; ++c) {
                QVariant value;
                switch (c % 4) {
                case 0:
                    value = 1234567.891 * (r + 1);
                    break;
                case 1:
                    value = QDate(2024, 2, 29).addDays(r);
                    break;
                case 2:
                    value = QDateTime(QDate(2024, 12, 24), QTime(13, 5));
                    break;
                default:
                    value = 123456789 + r;
                    break;
                }
                model.setData(model.index(r, c), value);
            }
            model.setData(model.index(r, Columns - 1), QStringLiteral("12345678901234567890"));
        }
        const QString path = dir_.filePath(QStringLiteral("numbers.pdf"));
        PrintResult result;
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            result = printTable(model, QString(), writer);
        }
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        const PdfFile pdf(path);
        int cut = 0;
        for (const PdfFile::Word& w : pdf.words(1)) {
            if (!w.text.endsWith(QLatin1String("...")) || !w.text.front().isDigit())
                continue;
            // Only in the last column: the texts.
            QVERIFY2(w.box.left() > pdf.pageSize(1).width() * 0.85, qPrintable(w.text));
            ++cut;
        }
        QCOMPARE(cut, Rows);
        QCOMPARE(result.warnings.size(), std::size_t{1});
        const QString warning = QString::fromStdString(result.warnings.front());
        QVERIFY2(warning.startsWith(QLatin1String("Numbers wider than their cells: \"Value 1\" ")),
                 qPrintable(warning));
        for (int c = 0; c < Columns; ++c)
            QVERIFY(warning.count(QStringLiteral("\"Value %1\"").arg(c + 1)) <= 1);
        QVERIFY(!warning.contains(QStringLiteral("\"Value %1\"").arg(Columns)));
    }
};

QTEST_MAIN(tst_TablePrintNumbers)
#include "tst_TablePrintNumbers.moc"
