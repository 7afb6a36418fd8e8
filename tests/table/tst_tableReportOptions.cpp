#include "table/ReportArguments.h"
#include "tests/support/PdfFile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

using zp::ReportOptions;
using zp::table::ReportArguments;
using zp::test::PdfFile;

namespace {

// The options a command line gives, or the message of the value it refuses.
struct Read {
    ReportOptions options;
    QString refused;
};
Read read(const QStringList& arguments) {
    const ReportArguments report;
    QCommandLineParser parser;
    parser.addOptions(report.options());
    Read r;
    if (!parser.parse(QStringList{QStringLiteral("zorvaneprint-table")} + arguments)) {
        r.refused = parser.errorText();
        return r;
    }
    try {
        r.options =
            report.read(parser, QStringLiteral("sales.csv"), QDateTime(QDate(2026, 12, 25), QTime(21, 30)));
    } catch (const ReportArguments::BadValue& e) {
        r.refused = QString::fromStdString(e.what());
    }
    return r;
}

// The table program run on a CSV file into a PDF file: its exit status, -1 when it did not end.
int runTable(const QStringList& args, const QString& pdf, const QString& csv, QString* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(ZP_TABLE_BINARY), args + QStringList{QStringLiteral("-o"), pdf, csv});
    if (!p.waitForFinished(120000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

Q_DECLARE_METATYPE(ReportOptions::Width)
Q_DECLARE_METATYPE(ReportOptions::PageOrder)

// The table program's options that shape the report: what each gives, and the report it prints.
class tst_tableReportOptions : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // A file of the test's folder with these bytes; empty when it cannot be written.
    QString written(const QString& name, const QByteArray& bytes) const {
        QFile f(dir_.filePath(name));
        return dir_.isValid() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName()
                                                                                                : QString();
    }

private slots:
    void pages_data() {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("from"); // -1: refused
        QTest::addColumn<int>("to");
        QTest::newRow("first-last") << "2-3" << 2 << 3;
        QTest::newRow("one page") << "4" << 4 << 4;
        QTest::newRow("one page as a range") << "3-3" << 3 << 3;
        QTest::newRow("to the end") << "2-" << 2 << 0;
        QTest::newRow("page 0") << "0-2" << -1 << 0;
        QTest::newRow("backwards") << "3-2" << -1 << 0;
        QTest::newRow("no first") << "-3" << -1 << 0;
        QTest::newRow("not a number") << "two" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }
    void pages() {
        QFETCH(QString, range);
        QFETCH(int, from);
        QFETCH(int, to);
        const Read r = read({QStringLiteral("--pages"), range});
        if (from < 0) {
            QVERIFY2(r.refused.contains(QLatin1String("--pages")), qPrintable(r.refused));
            return;
        }
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(r.options.fromPage, from);
        QCOMPARE(r.options.toPage, to);
    }

    void switchesAndDefaults() {
        const Read none = read({});
        QCOMPARE(none.options.headerBand, ReportOptions::HeaderBand::FirstPage);
        QCOMPARE(none.options.pageNumbers, ReportOptions::PageNumbers::PageN);
        QCOMPARE(none.options.fromPage, 0);
        QVERIFY(none.options.footerLeft.isEmpty() && none.options.footerRight.isEmpty());
        const Read both = read({QStringLiteral("--header-every-page"), QStringLiteral("--page-of")});
        QCOMPARE(both.options.headerBand, ReportOptions::HeaderBand::EveryPage);
        QCOMPARE(both.options.pageNumbers, ReportOptions::PageNumbers::PageNOfM);
    }

    // --wrap alone, and --max-lines with it; --max-lines refused without --wrap or below 1.
    void wrapping_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<int>("maxLines"); // -1: refused
        QTest::newRow("none: shortened") << QStringList{} << false << 0;
        QTest::newRow("--wrap") << QStringList{"--wrap"} << true << 0;
        QTest::newRow("--wrap --max-lines 3") << QStringList{"--wrap", "--max-lines", "3"} << true << 3;
        QTest::newRow("--max-lines without --wrap") << QStringList{"--max-lines", "3"} << false << -1;
        QTest::newRow("--max-lines 0") << QStringList{"--wrap", "--max-lines", "0"} << true << -1;
        QTest::newRow("--max-lines not a number")
            << QStringList{"--wrap", "--max-lines", "two"} << true << -1;
    }
    void wrapping() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, wraps);
        QFETCH(int, maxLines);
        const Read r = read(arguments);
        if (maxLines < 0) {
            QVERIFY2(r.refused.contains(QLatin1String("--max-lines")), qPrintable(r.refused));
            return;
        }
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(r.options.textOverflow,
                 wraps ? ReportOptions::TextOverflow::Wrap : ReportOptions::TextOverflow::Shorten);
        QCOMPARE(r.options.maxLines, maxLines);
    }

    void footerCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        const QDateTime at(QDate(2026, 12, 25), QTime(21, 30));
        const QLocale locale = QLocale::system();
        QTest::newRow("file") << "%f"
                              << "sales.csv";
        QTest::newRow("date and time")
            << "%d %t"
            << locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(at.time(), QLocale::ShortFormat);
        QTest::newRow("percent sign") << "100%% of %f"
                                      << "100% of sales.csv";
        QTest::newRow("other codes stay") << "50% %x %"
                                          << "50% %x %";
    }
    void footerCodes() {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        const Read r = read({QStringLiteral("--footer-left"), text, QStringLiteral("--footer-right"), text});
        QCOMPARE(r.options.footerLeft, expanded);
        QCOMPARE(r.options.footerRight, expanded);
    }

    // --fit, --repeat-columns and --page-order: what each gives, and the values refused.
    void widthOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ReportOptions::Width>("width");
        QTest::addColumn<int>("pagesWide");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<ReportOptions::PageOrder>("order");
        QTest::addColumn<QString>("refused"); // the start of the message; empty: taken
        const auto down = ReportOptions::PageOrder::DownThenAcross;
        const auto across = ReportOptions::PageOrder::AcrossThenDown;
        const auto natural = ReportOptions::Width::Natural;
        QTest::newRow("none: the page's width")
            << QStringList{} << ReportOptions::Width::FitPage << 1 << 0 << down << "";
        QTest::newRow("page") << QStringList{"--fit", "page"} << ReportOptions::Width::FitPage << 1 << 0
                              << down << "";
        QTest::newRow("natural, a key column, across")
            << QStringList{"--fit", "natural", "--repeat-columns", "1", "--page-order", "across"} << natural
            << 1 << 1 << across << "";
        QTest::newRow("three pages wide, down") << QStringList{"--fit", "3", "--page-order", "down"}
                                                << ReportOptions::Width::FitPages << 3 << 0 << down << "";
        QTest::newRow("no keys asked for")
            << QStringList{"--fit", "natural", "--repeat-columns", "0"} << natural << 1 << 0 << down << "";
        QTest::newRow("0 pages wide")
            << QStringList{"--fit", "0"} << natural << 1 << 0 << down << "--fit takes";
        QTest::newRow("a word unknown")
            << QStringList{"--fit", "wide"} << natural << 1 << 0 << down << "--fit takes";
        QTest::newRow("a sign") << QStringList{"--fit", "+2"} << natural << 1 << 0 << down << "--fit takes";
        QTest::newRow("negative keys") << QStringList{"--fit", "natural", "--repeat-columns", "-1"} << natural
                                       << 1 << 0 << down << "--repeat-columns takes";
        QTest::newRow("keys not a number") << QStringList{"--fit", "2", "--repeat-columns", "one"} << natural
                                           << 1 << 0 << down << "--repeat-columns takes";
        QTest::newRow("keys on the page's width")
            << QStringList{"--repeat-columns", "1"} << natural << 1 << 0 << down << "--repeat-columns is for";
        QTest::newRow("an order unknown") << QStringList{"--fit", "natural", "--page-order", "sideways"}
                                          << natural << 1 << 0 << down << "--page-order takes";
        QTest::newRow("an order on the page's width")
            << QStringList{"--fit", "page", "--page-order", "across"} << natural << 1 << 0 << down
            << "--page-order is for";
    }
    void widthOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(ReportOptions::Width, width);
        QFETCH(int, pagesWide);
        QFETCH(int, repeat);
        QFETCH(ReportOptions::PageOrder, order);
        QFETCH(QString, refused);
        const Read r = read(arguments);
        if (!refused.isEmpty()) {
            QVERIFY2(r.refused.startsWith(refused), qPrintable(r.refused));
            return;
        }
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(r.options.width, width);
        QCOMPARE(r.options.pagesWide, pagesWide);
        QCOMPARE(r.options.repeatColumns, repeat);
        QCOMPARE(r.options.pageOrder, order);
    }

    // A table of 24 columns of numbers, printed at the columns' own widths with the key column on
    // every page across: every number reads back whole from some page, none shortened, each
    // page's rows named by their key; the pages across follow the first's rows (down, then
    // across) and "Page N of M" counts them all. A bad value is a usage mistake.
    void printsWideTablesAcross() {
        QVERIFY(dir_.isValid());
        const QString csv = dir_.filePath(QStringLiteral("wide.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        constexpr int Rows = 60;
        constexpr int Numbers = 23;
        QStringList header{QStringLiteral("Key")};
        for (int c = 1; c <= Numbers; ++c)
            header << QStringLiteral("Measure %1").arg(c);
        f.write(header.join(QLatin1Char(',')).toUtf8() + '\n');
        QMultiHash<QString, QString> numbersOf; // the key of each number's row
        for (int r = 1; r <= Rows; ++r) {
            QStringList row{QStringLiteral("K%1").arg(r)};
            for (int c = 1; c <= Numbers; ++c) {
                row << QStringLiteral("%1.%2")
                           .arg(r * 10007 + c * 131)
                           .arg(r * c % 1000000, 6, 10, QLatin1Char('0'));
                numbersOf.insert(row.front(), row.back());
            }
            f.write(row.join(QLatin1Char(',')).toUtf8() + '\n');
        }
        f.close();
        const QString pdf = dir_.filePath(QStringLiteral("wide.pdf"));
        QCOMPARE(
            runTable({QStringLiteral("--fit"), QStringLiteral("natural"), QStringLiteral("--repeat-columns"),
                      QStringLiteral("1"), QStringLiteral("--page-of")},
                     pdf, csv),
            0);
        const PdfFile file(pdf);
        const int pages = file.pageCount();
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        QSet<QString> numbers;
        QStringList keys; // of each page, the caption first where the page has the band
        for (int n = 1; n <= pages; ++n) {
            QStringList onPage;
            for (const PdfFile::Word& w : file.words(n)) {
                QVERIFY2(!w.text.endsWith(QLatin1String("...")), qPrintable(w.text));
                if (w.text.startsWith(QLatin1Char('K')))
                    onPage << w.text;
                else if (w.text.contains(QLatin1Char('.')))
                    numbers.insert(w.text);
            }
            const QString text = file.text(n).simplified();
            QVERIFY2(text.endsWith(QStringLiteral("Page %1 of %2").arg(n).arg(pages)), qPrintable(text));
            keys << onPage.join(QLatin1Char(' '));
        }
        QCOMPARE(numbers, QSet<QString>(numbersOf.cbegin(), numbersOf.cend()));
        // Down, then across: each column page starts with the band and repeats the first one's
        // pages of rows, key for key.
        qsizetype rowPages = 1;
        while (rowPages < keys.size() && !keys[rowPages].startsWith(QLatin1String("Key ")))
            ++rowPages;
        QVERIFY2(rowPages < pages && pages % rowPages == 0 &&
                     keys.front().startsWith(QLatin1String("Key K1 K2 ")),
                 qPrintable(keys.join(QLatin1Char('|'))));
        for (int n = 0; n < pages; ++n)
            QCOMPARE(keys[n], keys[n % rowPages]);
        QCOMPARE(keys.mid(0, rowPages).join(QLatin1Char(' ')).count(QLatin1Char('K')), Rows + 1);

        QString err;
        QCOMPARE(runTable({QStringLiteral("--fit"), QStringLiteral("sideways")}, dir_.filePath("bad.pdf"),
                          csv, &err),
                 2);
        QVERIFY2(err.contains(QLatin1String("--fit takes page, natural or a number of pages from 1")) &&
                     err.contains(QLatin1String("(see --help)")),
                 qPrintable(err));
        QCOMPARE(runTable({QStringLiteral("--repeat-columns"), QStringLiteral("1")}, dir_.filePath("bad.pdf"),
                          csv),
                 2);
        QVERIFY(!QFile::exists(dir_.filePath("bad.pdf")));
    }

    // --font-size: points from 4 to 72, decimals allowed; anything else refused, naming the option.
    void fontSize_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("points"); // 0: refused
        QTest::newRow("14") << "14" << 14.0;
        QTest::newRow("smallest") << "4" << 4.0;
        QTest::newRow("largest") << "72" << 72.0;
        QTest::newRow("a decimal point") << "10.5" << 10.5;
        QTest::newRow("below 4") << "3.9" << 0.0;
        QTest::newRow("above 72") << "72.5" << 0.0;
        QTest::newRow("200") << "200" << 0.0;
        QTest::newRow("not a number") << "large" << 0.0;
        QTest::newRow("not a number either") << "nan" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void fontSize() {
        QFETCH(QString, value);
        QFETCH(double, points);
        QCOMPARE(read({}).options.fontSize, 10.0);
        const Read r = read({QStringLiteral("--font-size"), value});
        if (points == 0) {
            QVERIFY2(r.refused.startsWith(QLatin1String("--font-size takes a size in points from 4 to 72")),
                     qPrintable(r.refused));
            return;
        }
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(r.options.fontSize, points);
    }

    // --paper: the five names in any case, each its size and PWG media name; none without it.
    void paper_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("media"); // empty: refused
        QTest::addColumn<QSizeF>("size");   // millimetres, portrait
        QTest::newRow("a4") << "a4"
                            << "iso_a4_210x297mm" << QSizeF(210, 297);
        QTest::newRow("Letter") << "Letter"
                                << "na_letter_8.5x11in" << QSizeF(215.9, 279.4);
        QTest::newRow("legal") << "legal"
                               << "na_legal_8.5x14in" << QSizeF(215.9, 355.6);
        QTest::newRow("A3") << "A3"
                            << "iso_a3_297x420mm" << QSizeF(297, 420);
        QTest::newRow("a5") << "a5"
                            << "iso_a5_148x210mm" << QSizeF(148, 210);
        QTest::newRow("b5") << "b5" << QString() << QSizeF();
        QTest::newRow("empty") << "" << QString() << QSizeF();
    }
    void paper() {
        QFETCH(QString, name);
        QFETCH(QString, media);
        QFETCH(QSizeF, size);
        const ReportArguments report;
        QCommandLineParser parser;
        parser.addOptions(report.options());
        QVERIFY(parser.parse({QStringLiteral("zorvaneprint-table")}));
        QVERIFY(!report.paper(parser));
        QVERIFY(parser.parse({QStringLiteral("zorvaneprint-table"), QStringLiteral("--paper"), name}));
        try {
            const std::optional<zp::PaperSpec> paper = report.paper(parser);
            QVERIFY(paper && !media.isEmpty());
            QCOMPARE(QString::fromStdString(paper->mediaName), media);
            QCOMPARE(QSizeF(paper->widthMm, paper->heightMm), size);
        } catch (const ReportArguments::BadValue& e) {
            QVERIFY2(media.isEmpty(), e.what());
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("--paper takes a4, letter, legal, a3 or a5, not \"%1\"").arg(name));
        }
    }

    // The paper and the font as printed: --paper gives the page's size (turned by --landscape),
    // --font-size 14 rows 1.4 times as tall as the default 10 points (the distance between two
    // rows' texts), a title no smaller than the rows.
    void paperAndFontSizePrinted_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QSizeF>("page"); // points; empty: A4 or Letter, as the locale has it
        QTest::addColumn<double>("rowScale");
        QTest::newRow("default") << QStringList{} << QSizeF() << 1.0;
        QTest::newRow("--paper a5") << QStringList{"--paper", "a5"} << QSizeF(419.53, 595.28) << 1.0;
        QTest::newRow("--paper legal --landscape")
            << QStringList{"--paper", "legal", "--landscape"} << QSizeF(1008, 612) << 1.0;
        QTest::newRow("--font-size 14") << QStringList{"--font-size", "14"} << QSizeF() << 1.4;
        QTest::newRow("--font-size 6 on a3")
            << QStringList{"--font-size", "6", "--paper", "a3"} << QSizeF(841.89, 1190.55) << 0.6;
    }
    void paperAndFontSizePrinted() {
        QFETCH(QStringList, args);
        QFETCH(QSizeF, page);
        QFETCH(double, rowScale);
        const QString csv =
            written(QStringLiteral("rows.csv"), "Person,Town\nPerson 1,Town 1\nPerson 2,Town 2\n");
        QVERIFY(!csv.isEmpty());
        const auto print = [&](const QStringList& options, const QString& name) {
            const QString pdf = dir_.filePath(name);
            QFile::remove(pdf);
            QProcess p;
            p.start(QStringLiteral(ZP_TABLE_BINARY),
                    options + QStringList{QStringLiteral("-t"), QStringLiteral("Big"), QStringLiteral("-o"),
                                          pdf, csv});
            if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                qWarning() << "exit" << p.exitCode() << p.readAllStandardError();
            return pdf;
        };
        // The distance from row 1's text to row 2's, and the title's and a row's text heights.
        struct Figures {
            double pitch = -1, title = -1, row = -1;
        };
        const auto figures = [](const PdfFile& pdf) {
            Figures got;
            double first = -1;
            for (const PdfFile::Word& w : pdf.words(1)) {
                if (w.text == QLatin1String("Big"))
                    got.title = w.box.height();
                if (w.text == QLatin1String("1") && first < 0) {
                    first = w.box.top();
                    got.row = w.box.height();
                }
                if (w.text == QLatin1String("2") && first >= 0 && got.pitch < 0)
                    got.pitch = w.box.top() - first;
            }
            return got;
        };
        const PdfFile plain(print({}, QStringLiteral("plain.pdf")));
        const PdfFile shaped(print(args, QStringLiteral("shaped.pdf")));
        QCOMPARE(shaped.pageCount(), 1);
        if (page.isValid()) {
            QVERIFY2(std::abs(shaped.pageSize(1).width() - page.width()) < 0.5 &&
                         std::abs(shaped.pageSize(1).height() - page.height()) < 0.5,
                     qPrintable(QStringLiteral("%1 x %2")
                                    .arg(shaped.pageSize(1).width())
                                    .arg(shaped.pageSize(1).height())));
        } else {
            QCOMPARE(shaped.pageSize(1), plain.pageSize(1));
        }
        const Figures want = figures(plain), got = figures(shaped);
        QVERIFY(want.pitch > 0 && got.pitch > 0 && got.title > 0);
        QVERIFY2(std::abs(got.pitch / want.pitch - rowScale) < 0.03,
                 qPrintable(QStringLiteral("%1 against %2 pt").arg(got.pitch).arg(want.pitch)));
        QVERIFY2(got.title >= got.row - 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(got.title).arg(got.row)));
    }

    // At their own widths the columns are measured in the font they print in: at 4, 10 and 20
    // points every text prints whole, none shortened.
    void fontSizeWithNaturalWidths_data() {
        QTest::addColumn<QString>("points");
        QTest::newRow("4") << "4";
        QTest::newRow("10") << "10";
        QTest::newRow("20") << "20";
    }
    void fontSizeWithNaturalWidths() {
        QFETCH(QString, points);
        const QString csv = written(QStringLiteral("natural-font.csv"),
                                    "Name,Town,Note\nAnna Karenina,Saint Petersburg,a long remark here\n"
                                    "Berta,Oslo,short\n");
        QVERIFY(!csv.isEmpty());
        const QString pdf = dir_.filePath(QStringLiteral("natural-font-%1.pdf").arg(points));
        QCOMPARE(runTable({QStringLiteral("--font-size"), points, QStringLiteral("--fit"),
                           QStringLiteral("natural")},
                          pdf, csv),
                 0);
        const QString text = PdfFile(pdf).text(1).simplified();
        QVERIFY2(!text.contains(QLatin1String("...")) &&
                     text.contains(QLatin1String("Anna Karenina Saint Petersburg a long remark here")),
                 qPrintable(text));
    }

    // Wrapped rows on pages across, read back: the key column, repeated on every column page,
    // stands at the same heights on each, though the rows' tall cells (long notes) print on the
    // last column page only.
    void printsWrappedRowsAcross() {
        QVERIFY(dir_.isValid());
        const QString csv = dir_.filePath(QStringLiteral("wrapped-wide.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        constexpr int Rows = 40;
        constexpr int Numbers = 10;
        QStringList header{QStringLiteral("Key")};
        for (int c = 1; c <= Numbers; ++c)
            header << QStringLiteral("Measure %1").arg(c);
        header << QStringLiteral("Note");
        f.write(header.join(QLatin1Char(',')).toUtf8() + '\n');
        for (int r = 1; r <= Rows; ++r) {
            QStringList row{QStringLiteral("K%1").arg(r)};
            for (int c = 1; c <= Numbers; ++c)
                row << QStringLiteral("%1.%2")
                           .arg(r * 10007 + c * 131)
                           .arg(r * c % 1000000, 6, 10, QLatin1Char('0'));
            QStringList note;
            for (int w = 0; w < (r % 4 == 1 ? 60 : 1); ++w)
                note << QStringLiteral("note%1").arg(w);
            row << note.join(QLatin1Char(' '));
            f.write(row.join(QLatin1Char(',')).toUtf8() + '\n');
        }
        f.close();
        const QString pdf = dir_.filePath(QStringLiteral("wrapped-wide.pdf"));
        QCOMPARE(runTable({QStringLiteral("--wrap"), QStringLiteral("--fit"), QStringLiteral("natural"),
                           QStringLiteral("--repeat-columns"), QStringLiteral("1")},
                          pdf, csv),
                 0);
        const PdfFile file(pdf);
        const int pages = file.pageCount();
        // Each page's keys and the tops of their words, to a tenth of a point.
        QStringList keys;
        for (int n = 1; n <= pages; ++n) {
            QStringList onPage;
            for (const PdfFile::Word& w : file.words(n))
                if (w.text == QLatin1String("Key") ||
                    QRegularExpression(QStringLiteral("^K\\d+$")).match(w.text).hasMatch())
                    onPage << QStringLiteral("%1@%2").arg(w.text).arg(w.box.top(), 0, 'f', 1);
            keys << onPage.join(QLatin1Char(' '));
        }
        qsizetype rowPages = 1;
        while (rowPages < keys.size() && !keys[rowPages].startsWith(QLatin1String("Key@")))
            ++rowPages;
        QVERIFY2(rowPages < pages && pages % rowPages == 0 && pages / rowPages >= 2,
                 qPrintable(keys.join(QLatin1Char('|'))));
        for (qsizetype n = rowPages; n < pages; ++n)
            QCOMPARE(keys[n], keys[n % rowPages]);
    }

    // As a user runs it: pages 2 to 3 of a longer report, each with the captions and
    // "Page N of M", the file's name at the footer's left; page 3 alone; a range past the end fails.
    void printsTheShapedReport() {
        QVERIFY(dir_.isValid());
        const QString csv = dir_.filePath(QStringLiteral("people.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Person,Town\n");
        for (int i = 1; i <= 150; ++i)
            f.write(QStringLiteral("Person %1,Town %1\n").arg(i).toUtf8());
        f.close();
        auto run = [&](const QStringList& args, const QString& pdf) { return runTable(args, pdf, csv); };
        const QString whole = dir_.filePath(QStringLiteral("whole.pdf"));
        QCOMPARE(run({QStringLiteral("--page-of")}, whole), 0);
        const int pages = PdfFile(whole).pageCount();
        QVERIFY(pages >= 4);
        const QString part = dir_.filePath(QStringLiteral("part.pdf"));
        QCOMPARE(run({QStringLiteral("--header-every-page"), QStringLiteral("--page-of"),
                      QStringLiteral("--pages"), QStringLiteral("2-3"), QStringLiteral("--footer-left"),
                      QStringLiteral("%f")},
                     part),
                 0);
        const PdfFile pdf(part);
        QCOMPARE(pdf.pageCount(), 2);
        for (int n = 1; n <= 2; ++n) {
            const QString text = pdf.text(n).simplified();
            QVERIFY2(text.startsWith(QLatin1String("Person Town Person ")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("people.csv Page %1 of ").arg(n + 1)), qPrintable(text));
        }
        const QString third = dir_.filePath(QStringLiteral("third.pdf"));
        QCOMPARE(run({QStringLiteral("--page-of"), QStringLiteral("--pages"), QStringLiteral("3-3")}, third),
                 0);
        QCOMPARE(PdfFile(third).pageCount(), 1);
        QVERIFY2(PdfFile(third).text(1).simplified().contains(QStringLiteral("Page 3 of")),
                 qPrintable(PdfFile(third).text(1)));
        QCOMPARE(run({QStringLiteral("--pages"), QStringLiteral("%1-").arg(pages + 1)},
                     dir_.filePath(QStringLiteral("none.pdf"))),
                 2); // nothing to print: a usage error
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("none.pdf"))));
        QCOMPARE(
            run({QStringLiteral("--pages"), QStringLiteral("3-2")}, dir_.filePath(QStringLiteral("bad.pdf"))),
            2);
    }

    // A long wrapped report, painted on the page threads as its rows are measured: more pages
    // than its rows would take unwrapped, every one printed and numbered, its keys all there.
    void printsLongWrappedReport() {
        QVERIFY(dir_.isValid());
        const QString csv = dir_.filePath(QStringLiteral("long-notes.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        constexpr int Rows = 6000;
        f.write("Key,Note\n");
        for (int r = 1; r <= Rows; ++r) {
            QStringList note;
            for (int w = 0; w < r % 40; ++w)
                note << QStringLiteral("word%1").arg(w);
            f.write(QStringLiteral("K%1,%2\n").arg(r).arg(note.join(QLatin1Char(' '))).toUtf8());
        }
        f.close();
        const QString pdf = dir_.filePath(QStringLiteral("long-notes.pdf"));
        QString err;
        QCOMPARE(runTable({QStringLiteral("--wrap")}, pdf, csv, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const PdfFile file(pdf);
        const int pages = file.pageCount();
        QVERIFY2(pages > 150, qPrintable(QString::number(pages)));
        QString all;
        for (int n = 1; n <= pages; ++n) {
            const QString text = file.text(n).simplified();
            QVERIFY2(text.endsWith(QStringLiteral("Page %1").arg(n)), qPrintable(text));
            all += text + QLatin1Char(' ');
        }
        const QRegularExpression key(QStringLiteral("\\bK(\\d+)\\b"));
        QSet<int> keys;
        for (auto it = key.globalMatch(all); it.hasNext();)
            keys.insert(it.next().captured(1).toInt());
        QCOMPARE(keys.size(), Rows);
    }

    // As a user runs it: a long note printed whole with --wrap (its words read back in order),
    // cut to two lines ending in "..." with --max-lines 2, shortened without either.
    void printsWrappedCells() {
        QVERIFY(dir_.isValid());
        const QString csv = dir_.filePath(QStringLiteral("notes.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QStringList words;
        for (int i = 1; i <= 40; ++i)
            words << QStringLiteral("word%1").arg(i);
        f.write("Key,Note,End\n");
        f.write(QStringLiteral("K1,%1,E1\n").arg(words.join(' ')).toUtf8());
        f.close();
        auto printed = [&](const QStringList& args) {
            const QString pdf = dir_.filePath(QStringLiteral("notes-%1.pdf").arg(args.size()));
            QProcess p;
            p.start(QStringLiteral(ZP_TABLE_BINARY),
                    args + QStringList{QStringLiteral("--widths"), QStringLiteral("1,2,4"),
                                       QStringLiteral("-o"), pdf, csv});
            if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                return QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError());
            return PdfFile(pdf).text(1).simplified();
        };
        const QString whole = printed({QStringLiteral("--wrap")});
        QVERIFY2(whole.contains(QStringLiteral("word1 word2")), qPrintable(whole));
        qsizetype at = 0;
        for (const QString& word : words) {
            at = whole.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)), at);
            QVERIFY2(at >= 0, qPrintable(word + QStringLiteral(" in ") + whole));
        }
        const QString two =
            printed({QStringLiteral("--wrap"), QStringLiteral("--max-lines"), QStringLiteral("2")});
        QVERIFY2(two.contains(QStringLiteral("...")) && !two.contains(QStringLiteral("word40")),
                 qPrintable(two));
        const QString shortened = printed({});
        QVERIFY2(shortened.contains(QStringLiteral("...")) && !shortened.contains(QStringLiteral("word40")),
                 qPrintable(shortened));
        QVERIFY(shortened.size() < two.size());
    }
};

QTEST_GUILESS_MAIN(tst_tableReportOptions)
#include "tst_tableReportOptions.moc"
