#include "tests/support/PdfFile.h"

#include <QHeaderView>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <ZorvanePrint/TablePrint.h>
#include <cmath>

using zp::test::PdfFile;

// A view wider than the page, printed by the library at the widths its header shows.
class tst_TablePrintWide : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each section at its pixels on the screen, the key column at the left of every page across:
    // on every page its text stands at the same place, the next column's text one key section
    // further, and every cell of every row is printed on one page or another.
    void sectionsAtTheirScreenWidths() {
        constexpr int Rows = 50;
        constexpr int Columns = 24;
        constexpr int KeyPixels = 70;
        QStandardItemModel model(Rows, Columns);
        QStringList captions{QStringLiteral("Key")};
        for (int c = 1; c < Columns; ++c)
            captions << QStringLiteral("M%1").arg(c);
        model.setHorizontalHeaderLabels(captions);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                model.setItem(r, c,
                              new QStandardItem(c == 0 ? QStringLiteral("K%1").arg(r + 1)
                                                       : QStringLiteral("%1.%2").arg(r + 1).arg(c)));
        QTableView view;
        view.setModel(&model);
        view.horizontalHeader()->resizeSection(0, KeyPixels);
        for (int c = 1; c < Columns; ++c)
            view.horizontalHeader()->resizeSection(c, 90);
        const QString path = dir_.filePath(QStringLiteral("wide.pdf"));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            zp::ReportOptions options;
            options.width = zp::ReportOptions::Width::Natural;
            options.repeatColumns = 1;
            const zp::PrintResult result = zp::printTable(view, QStringLiteral("Wide"), writer, options);
            QVERIFY2(result.succeeded(), result.messageText().c_str());
        }
        const PdfFile pdf(path);
        QVERIFY2(pdf.pageCount() >= 4, qPrintable(QString::number(pdf.pageCount())));
        const double keyPoints = KeyPixels * 72.0 / view.horizontalHeader()->logicalDpiX();
        QSet<QString> cells;
        double keyLeft = -1;
        for (int n = 1; n <= pdf.pageCount(); ++n) {
            const QList<PdfFile::Word> words = pdf.words(n);
            for (int i = 0; i + 1 < words.size(); ++i) {
                if (!words[i].text.startsWith(QLatin1Char('K')) || words[i].text == QLatin1String("Key"))
                    continue;
                if (keyLeft < 0)
                    keyLeft = words[i].box.left();
                QCOMPARE(words[i].box.left(), keyLeft);
                const double next = words[i + 1].box.left() - keyLeft;
                QVERIFY2(
                    std::abs(next - keyPoints) < 0.5,
                    qPrintable(QStringLiteral("page %1: %2 pt, not %3").arg(n).arg(next).arg(keyPoints)));
            }
            for (const PdfFile::Word& w : words)
                cells.insert(w.text);
        }
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c < Columns; ++c)
                QVERIFY2(cells.contains(QStringLiteral("%1.%2").arg(r).arg(c)),
                         qPrintable(QStringLiteral("%1.%2").arg(r).arg(c)));
    }
};

QTEST_MAIN(tst_TablePrintWide)
#include "tst_TablePrintWide.moc"
