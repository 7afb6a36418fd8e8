// zp_bench_sheet: a spreadsheet against the same data as CSV, through zorvaneprint-table. Writes
// 100,000 rows (a shared-string name, an amount in a #,##0.00 format, a date, a count) as an
// .xlsx and an .ods file and as the CSV of what they show, then prints each to PDF in turn, a
// fresh process each, and takes the median of the paired runs' ratios: the sheet may take at
// most twice the CSV's time.

#include "tests/table/SpreadsheetFixtures.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double Target = 2.0; // sheet / CSV

struct Data {
    std::string csv, sheet, strings, ods;
};

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

std::string amountText(long cents) {
    const std::string digits = std::to_string(cents / 100);
    std::string whole;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            whole += ',';
        whole += digits[i];
    }
    const long c = cents % 100;
    return whole + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

Data make(int rows) {
    Data d;
    const char* names[] = {"Anna Berg", "Jonas Keller", "Mia Novak", "Luca Rossi", "Sara Lind"};
    d.csv = "Name,Amount,Date,Count\n";
    d.strings =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>Name</t></si><si><t>Amount</t></si><si><t>Date</t></si><si><t>Count</t></si>";
    for (const char* n : names)
        d.strings += "<si><t>" + escaped(n) + "</t></si>";
    d.strings += "</sst>";
    d.sheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>";
    d.ods = "<table:table table:name=\"Data\"><table:table-row>";
    for (const char* h : {"Name", "Amount", "Date", "Count"})
        d.ods += "<table:table-cell office:value-type=\"string\"><text:p>" + std::string(h) +
                 "</text:p></table:table-cell>";
    d.ods += "</table:table-row>";
    const QDate epoch(1899, 12, 30);
    for (int i = 0; i < rows; ++i) {
        const int name = i % 5;
        const long cents = (long(i) * 7919) % 10000000;
        const int serial = 40000 + i % 5000;
        const std::string date = epoch.addDays(serial).toString(Qt::ISODate).toStdString();
        const std::string amount = amountText(cents);
        const std::string r = std::to_string(i + 2);
        d.csv +=
            std::string(names[name]) + ",\"" + amount + "\"," + date + "," + std::to_string(i % 97) + "\n";
        d.sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(4 + name) +
                   "</v></c><c r=\"B" + r + "\" s=\"1\"><v>" + std::to_string(double(cents) / 100) +
                   "</v></c><c r=\"C" + r + "\" s=\"2\"><v>" + std::to_string(serial) + "</v></c><c r=\"D" +
                   r + "\"><v>" + std::to_string(i % 97) + "</v></c></row>";
        d.ods +=
            "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
            std::string(names[name]) +
            "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"" +
            std::to_string(double(cents) / 100) + "\"><text:p>" + amount +
            "</text:p></table:table-cell><table:table-cell office:value-type=\"date\" office:date-value=\"" +
            date + "\"><text:p>" + date +
            "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"" +
            std::to_string(i % 97) + "\"><text:p>" + std::to_string(i % 97) + "</text:p></table:table-cell>" +
            "</table:table-row>";
    }
    d.sheet += "</sheetData></worksheet>";
    d.ods += "</table:table>";
    return d;
}

double seconds(const QString& input, const QString& pdf) {
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral(ZP_TABLE_BINARY),
            {QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-o"), pdf, input});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "zp_bench_sheet: %s failed: %s\n", qPrintable(input),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rows = 100000, runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const Data d = make(rows);
    namespace sheets = zp::test::sheets;
    const QString csv = dir.filePath(QStringLiteral("data.csv")),
                  xlsx = dir.filePath(QStringLiteral("data.xlsx")),
                  ods = dir.filePath(QStringLiteral("data.ods")),
                  pdf = dir.filePath(QStringLiteral("out.pdf"));
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(d.csv.data(), qint64(d.csv.size())) != qint64(d.csv.size()))
        return 1;
    f.close();
    sheets::Entries book = sheets::xlsxBook(
        "<?xml version=\"1.0\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        sheets::xlsxRelations(), d.sheet, "");
    book[3].second = d.strings;
    if (!sheets::writeZip(xlsx, book) || !sheets::writeZip(ods, sheets::ods(d.ods)))
        return 1;
    std::vector<double> csvTimes, xlsxRatios, odsRatios, xlsxTimes, odsTimes;
    for (int run = 0; run < runs; ++run) {
        const double c = seconds(csv, pdf);
        const double x = seconds(xlsx, pdf);
        const double o = seconds(ods, pdf);
        csvTimes.push_back(c);
        xlsxTimes.push_back(x);
        odsTimes.push_back(o);
        xlsxRatios.push_back(x / c);
        odsRatios.push_back(o / c);
    }
    std::printf("%d rows, %d paired runs (medians): CSV %.3f s (%.1f MiB)\n", rows, runs, median(csvTimes),
                double(QFileInfo(csv).size()) / 1048576);
    bool pass = true;
    for (const auto& [name, file, times, ratios] :
         {std::tuple{"xlsx", xlsx, xlsxTimes, xlsxRatios}, std::tuple{"ods", ods, odsTimes, odsRatios}}) {
        const double ratio = median(ratios);
        pass = pass && ratio <= Target;
        std::printf("  %s  %s: %.3f s (%.1f MiB), %.2fx the CSV's time (target <= %.1fx)\n",
                    ratio <= Target ? "PASS" : "FAIL", name, median(times),
                    double(QFileInfo(file).size()) / 1048576, ratio, Target);
    }
    return pass ? 0 : 1;
}
