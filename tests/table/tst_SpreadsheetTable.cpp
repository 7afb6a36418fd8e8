#include "platform/core/ThreadTestSeam.h"
#include "table/InputError.h"
#include "table/SheetRows.h"
#include "table/SpreadsheetTable.h"
#include "table/ZipArchive.h"
#include "tests/support/Watchdog.h"
#include "tests/table/SpreadsheetFixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstring>
#include <optional>

using zp::table::InputError;
using zp::table::SheetRows;
using zp::table::SpreadsheetTable;
using zp::table::ZipArchive;
namespace sheets = zp::test::sheets;

namespace {

QByteArray zipBytes(const QString& path, const sheets::Entries& entries) {
    if (!sheets::writeZip(path, entries))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::uint16_t le16(const QByteArray& b, qsizetype at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

// Where the entry's local header starts, or -1.
qsizetype localHeader(const QByteArray& zip, const std::string& name) {
    for (qsizetype at = 0; (at = zip.indexOf("PK\x03\x04", at)) >= 0; ++at)
        if (zip.mid(at + 30, le16(zip, at + 26)).toStdString() == name)
            return at;
    return -1;
}

// The size the archive says the entry expands to, set in its local and central headers alike.
void declareSize(QByteArray& zip, const std::string& name, std::uint32_t size) {
    const qsizetype local = localHeader(zip, name);
    if (local >= 0)
        std::memcpy(zip.data() + local + 22, &size, 4);
    for (qsizetype at = 0; (at = zip.indexOf("PK\x01\x02", at)) >= 0; ++at)
        if (zip.mid(at + 46, le16(zip, at + 28)).toStdString() == name)
            std::memcpy(zip.data() + at + 24, &size, 4);
}

QString joined(const std::vector<std::string>& cells) {
    QStringList list;
    for (const std::string& c : cells)
        list << QString::fromStdString(c);
    return list.join(QLatin1Char('|'));
}

} // namespace

// One sheet of an .xlsx or .ods file as a table: what each cell shows, which columns are
// numbers, and every way a file is refused.
class tst_SpreadsheetTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // A reader that loops for ever on some input ends the test in seconds, naming the check.
    std::optional<zp::test::Watchdog> watchdog_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void init() { watchdog_.emplace(std::chrono::seconds(30), zp::test::Watchdog::endingTheCurrentCheck()); }
    void cleanup() { watchdog_.reset(); }

    void readsTheSheet_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("numeric"); // N for each numeric column
        const QStringList sales{"Tokyo|1,234.50|2024-01-05|TRUE", "|||", "Sum|1,234.50|#DIV/0!|12.50%",
                                "||merged|"};
        QTest::newRow("xlsx: the first sheet") << "xlsx" << false << "" << true << "Sales"
                                               << "Item|Price|When|Ok" << sales << "-N--";
        QStringList from1904 = sales;
        from1904[0] = "Tokyo|1,234.50|2028-01-06|TRUE";
        QTest::newRow("xlsx: 1904 dates") << "xlsx" << true << "" << true << "Sales"
                                          << "Item|Price|When|Ok" << from1904 << "-N--";
        // From B2 to D3, the empty column C kept.
        QTest::newRow("xlsx: by name, from B2") << "xlsx" << false << "Notes" << true << "Notes"
                                                << "Note||" << QStringList{"R&D\nLab.||7"} << "--N";
        QTest::newRow("xlsx: by number") << "xlsx" << false << "2" << true << "Notes"
                                         << "Note||" << QStringList{"R&D\nLab.||7"} << "--N";
        QTest::newRow("xlsx: no header")
            << "xlsx" << false << "Notes" << false << "Notes"
            << "Column 1|Column 2|Column 3" << QStringList{"Note||", "R&D\nLab.||7"} << "--N";
        QTest::newRow("ods: the first sheet")
            << "ods" << false << "" << true << "Sales"
            << "Item|Price|When|Ok" << QStringList{"Tokyo|1,234.50 \u20AC|01/05/24|TRUE",
                                                   "|||",
                                                   "|||",
                                                   "merged||#DIV/0!|12.50%",
                                                   "again|||3",
                                                   "again|||3"}
            << "-N--";
        QTest::newRow("ods: by number, no header") << "ods" << false << "2" << false << "Notes"
                                                   << "Column 1" << QStringList{"a   b\nline\t2"} << "-";
    }
    void readsTheSheet() {
        QFETCH(QString, format);
        QFETCH(bool, date1904);
        QFETCH(QString, sheet);
        QFETCH(bool, header);
        QFETCH(QString, name);
        QFETCH(QString, headers);
        QFETCH(QStringList, rows);
        QFETCH(QString, numeric);
        // A name that says nothing: the content tells what the file is.
        const QString file = path(QStringLiteral("book-%1.data").arg(QTest::currentDataTag()));
        QVERIFY(sheets::writeZip(file, format == "xlsx" ? sheets::xlsx(date1904) : sheets::ods()));
        const auto kind = SpreadsheetTable::kindOf(file.toStdString());
        QVERIFY(kind);
        QCOMPARE(*kind, format == "xlsx" ? SpreadsheetTable::Kind::Xlsx : SpreadsheetTable::Kind::Ods);
        SpreadsheetTable table(file.toStdString(), *kind,
                               {sheet.toStdString(), header ? SpreadsheetTable::Header::FirstRow
                                                            : SpreadsheetTable::Header::None});
        QCOMPARE(QString::fromStdString(table.sheetName()), name);
        std::vector<std::string> captions;
        QString kinds;
        for (std::int32_t c = 0; c < table.columnCount(); ++c) {
            captions.push_back(table.header(c));
            kinds += table.numeric(c) ? 'N' : '-';
        }
        QCOMPARE(joined(captions), headers);
        QCOMPARE(kinds, numeric);
        QStringList read;
        for (std::int32_t r = 0; r < table.rowCount(); ++r)
            read << joined(table.row(r));
        QCOMPARE(read, rows);
    }

    // A sheet of many rows is read in pieces on several processors: the same cells as on one,
    // rows that leave their number to follow the one before included, and a comment holding a
    // row tag never taken for one.
    void largeSheetInPieces_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("processors");
        QTest::newRow("xlsx, one processor") << "xlsx" << 1;
        QTest::newRow("xlsx, four processors") << "xlsx" << 4;
        QTest::newRow("ods, one processor") << "ods" << 1;
        QTest::newRow("ods, four processors") << "ods" << 4;
    }
    void largeSheetInPieces() {
        QFETCH(QString, format);
        QFETCH(int, processors);
        constexpr int Rows = 40000;
        sheets::Entries book;
        if (format == "xlsx") {
            // A prefixed namespace, as some writers have it.
            std::string data = "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>N</x:t></x:is></x:c>"
                               "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>Text</x:t></x:is></x:c></x:row>";
            for (int r = 2; r <= Rows; ++r) {
                const std::string n = std::to_string(r);
                // A '>' inside a quoted attribute ends no tag.
                data +=
                    r % 3 == 0 ? "<x:row note='a>b' spans=\"1:2\">" : "<x:row r=\"" + n + "\" note=\"x>y\">";
                data += "<x:c><x:v>" + n + "</x:v></x:c><x:c t=\"inlineStr\"><x:is><x:t>row " + n +
                        "</x:t></x:is></x:c></x:row>";
                if (r == Rows / 2)
                    data += "<!-- <x:row r=\"1\"><x:c><x:v>0</x:v></x:c></x:row> -->";
            }
            book = sheets::xlsx();
            book[5].second =
                "<?xml version=\"1.0\"?>\n<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/"
                "spreadsheetml/2006/main\"><x:sheetData>" +
                data +
                "</x:sheetData><x:mergeCells><x:mergeCell ref=\"A5:B5\"/></x:mergeCells></x:worksheet>";
        } else {
            // A row group over many rows stays whole in one piece; a CDATA section is text.
            std::string data =
                "<table:table table:name=\"Big\"><table:table-row><table:table-cell><text:p>N</text:p>"
                "</table:table-cell><table:table-cell><text:p>Text</text:p></table:table-cell>"
                "</table:table-row>";
            for (int r = 2; r <= Rows; ++r) {
                const std::string n = std::to_string(r);
                if (r == 5000)
                    data += "<table:table-row-group>";
                data += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + n +
                        "\"><text:p>" + n + (r == 30000 ? "<![CDATA[]]>" : "") +
                        "</text:p></table:table-cell><table:table-cell table:number-columns-spanned=\"" +
                        (r == 5 ? "2" : "1") + "\"><text:p>row " + n + "</text:p></table:table-cell>" +
                        (r == 4 ? "<table:covered-table-cell/>" : "") + "</table:table-row>";
                if (r == 15000)
                    data += "</table:table-row-group>";
                if (r == Rows / 2)
                    data += "<!-- <table:table-row><table:table-cell><text:p>0</text:p></table:table-cell>"
                            "</table:table-row> -->";
            }
            book = sheets::ods(data + "</table:table>");
        }
        const QString file = path(QStringLiteral("large.%1").arg(format));
        QVERIFY(sheets::writeZip(file, book));
        zp::test_seam::setUsableProcessors(processors);
        SpreadsheetTable table(file.toStdString(),
                               format == "xlsx" ? SpreadsheetTable::Kind::Xlsx : SpreadsheetTable::Kind::Ods,
                               {});
        zp::test_seam::setUsableProcessors(0);
        QCOMPARE(table.rowCount(), Rows - 1);
        QVERIFY(table.numeric(0) && !table.numeric(1));
        for (const std::int32_t r : {0, 1, 2, 3, 4998, Rows / 2 - 2, Rows / 2 - 1, 29998, Rows - 2}) {
            const std::string n = std::to_string(r + 2);
            const bool mergedAway = format == "xlsx" && r == 3; // B5 of the merged A5:B5
            QCOMPARE(joined(table.row(r)), QString::fromStdString(n + (mergedAway ? "|" : "|row " + n)));
        }
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("reason");
        QVERIFY(dir_.isValid());
        const QString scratch = path(QStringLiteral("scratch.zip"));
        const QByteArray book = zipBytes(scratch, sheets::xlsx());
        QVERIFY(!book.isEmpty());
        QTest::newRow("truncated") << book.left(book.size() * 3 / 5) << ""
                                   << "is damaged or truncated";
        QByteArray flipped = book;
        const qsizetype sheet = localHeader(flipped, "xl/worksheets/sheet1.xml");
        QVERIFY(sheet >= 0);
        for (qsizetype i = 0; i < 8; ++i)
            flipped[sheet + 30 + le16(book, sheet + 26) + le16(book, sheet + 28) + 20 + i] ^= char(0x5A);
        QTest::newRow("damaged data") << flipped << ""
                                      << "is damaged";
        QByteArray compound(512, '\0');
        std::memcpy(compound.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        QTest::newRow("encrypted or .xls (Compound File)")
            << compound << ""
            << "password-protected (encrypted) workbook or an old Excel .xls";
        QTest::newRow("a ZIP of other files") << zipBytes(scratch, {{"readme.txt", "hello"}}) << ""
                                              << "is a ZIP archive but no spreadsheet";
        QTest::newRow("an OpenDocument text")
            << zipBytes(scratch,
                        {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<a/>"}})
            << ""
            << "is an OpenDocument file but no spreadsheet";
        QTest::newRow("ods with a password")
            << zipBytes(scratch, sheets::ods(sheets::OdsTables,
                                             "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" "
                                             "manifest:checksum=\"AAAA\"/>"))
            << ""
            << "is password-protected";
        QByteArray encrypted;
        if (sheets::writeZip(scratch, sheets::xlsx(), "secret")) {
            QFile f(scratch);
            QVERIFY(f.open(QIODevice::ReadOnly));
            encrypted = f.readAll();
        }
        if (!encrypted.isEmpty()) // libzip built without AES cannot make one
            QTest::newRow("entries encrypted in the ZIP") << encrypted << ""
                                                          << "is password-protected";
        QByteArray bomb = book;
        declareSize(bomb, "xl/worksheets/sheet1.xml", 0xF0000000u);
        QTest::newRow("an entry that says it expands past the bound") << bomb << ""
                                                                      << "expands to 3.7 GiB, past the";
        sheets::Entries doctype = sheets::xlsx();
        doctype[5].second =
            "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><worksheet><sheetData><row r=\"1\">"
            "<c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>";
        QTest::newRow("a document type declaration") << zipBytes(scratch, doctype) << ""
                                                     << "document type declaration";
        sheets::Entries backwards = sheets::xlsx();
        backwards[5].second = sheets::xlsxSheet("<row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"
                                                "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>");
        sheets::Entries cutShort = sheets::xlsx();
        cutShort[5].second = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                             "spreadsheetml/2006/main\"><dimension ref=\"A1\"/>";
        QTest::newRow("a sheet's XML cut short") << zipBytes(scratch, cutShort) << ""
                                                 << "is damaged: an XML part ends early";
        QTest::newRow("rows out of order") << zipBytes(scratch, backwards) << ""
                                           << "row 2 comes after row 3";
        sheets::Entries missing = sheets::xlsx();
        missing[5].second = sheets::xlsxSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>");
        QTest::newRow("a shared string not there")
            << zipBytes(scratch, missing) << ""
            << "a shared string that is not there (99 of 6) in cell A1";
        sheets::Entries external = sheets::xlsx();
        external[2].second = sheets::xlsxRelations("Target=\"file:///etc/passwd\" TargetMode=\"External\"");
        QTest::newRow("a sheet outside the file")
            << zipBytes(scratch, external) << "Notes"
            << "sheet \"Notes\" lies outside the file (file:///etc/passwd)";
        sheets::Entries empty = sheets::xlsx();
        empty[6].second = sheets::xlsxSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"/></row>");
        QTest::newRow("an empty sheet") << zipBytes(scratch, empty) << "Notes"
                                        << "sheet \"Notes\" has no cells";
        const QString sheetList = "(the sheets: 1 \"Sales\", 2 \"Notes\")";
        QTest::newRow("no such sheet (xlsx)") << book << "Nope"
                                              << "no sheet \"Nope\" " + sheetList;
        QTest::newRow("no such sheet number (xlsx)") << book << "3"
                                                     << "no sheet \"3\" " + sheetList;
        QTest::newRow("no such sheet (ods)") << zipBytes(scratch, sheets::ods()) << "Nope"
                                             << "no sheet \"Nope\" " + sheetList;
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sheet);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("refused.xlsx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString message;
        try {
            const auto kind = SpreadsheetTable::kindOf(file.toStdString());
            QVERIFY(kind);
            SpreadsheetTable table(file.toStdString(), *kind,
                                   {sheet.toStdString(), SpreadsheetTable::Header::FirstRow});
            QFAIL("the file was read");
        } catch (const InputError& e) {
            message = QString::fromStdString(e.what());
        }
        QVERIFY2(message.startsWith(file + QStringLiteral(": ")), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }

    // An entry that says it is small but expands past the bound is stopped where it does.
    void lyingEntryStopped() {
        const QString file = path(QStringLiteral("lying.zip"));
        QByteArray bytes = zipBytes(file, {{"big", std::string(std::size_t(1) << 20, '\0')}});
        declareSize(bytes, "big", 1000);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ZipArchive zip(file.toStdString(), "lying.zip");
        zip.setBoundForTesting(64 * 1024);
        QString message;
        try {
            std::unique_ptr<ZipArchive::Entry> entry = zip.open("big");
            char buffer[8192];
            std::size_t total = 0;
            for (std::size_t n; (n = entry->read(buffer, sizeof buffer)) > 0;)
                total += n;
            QFAIL(qPrintable(QStringLiteral("read %1 bytes").arg(total)));
        } catch (const InputError& e) {
            message = QString::fromStdString(e.what());
        }
        QVERIFY2(message.startsWith(QLatin1String("lying.zip: ")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("expands past")) ||
                     message.contains(QLatin1String("damaged")),
                 qPrintable(message));
    }

    // Cells that add up past the bound (one text a million cells share) are refused as they do.
    void cellsPastTheBound() {
        SheetRows rows("cells.xlsx", 64 * 1024, std::nullopt);
        const std::string text(100, 'x');
        QString message;
        try {
            for (std::int64_t r = 0; r < 10000; ++r)
                rows.add(r, 0, text, SheetRows::Kind::Other);
            rows.finish();
            QFAIL("the cells were kept");
        } catch (const InputError& e) {
            message = QString::fromStdString(e.what());
        }
        QVERIFY2(message.startsWith(QLatin1String("cells.xlsx: expands past")), qPrintable(message));
    }

    void bound_data() {
        QTest::addColumn<qulonglong>("archive");
        QTest::addColumn<qulonglong>("free");
        QTest::addColumn<qulonglong>("bound");
        const qulonglong GiB = qulonglong(1) << 30;
        QTest::newRow("small file: 1 GiB") << 1000ull << 100 * GiB << GiB;
        QTest::newRow("large file: 64 times") << GiB / 16 * 2 << 100 * GiB << 8 * GiB;
        QTest::newRow("little free space") << 1000ull << 5000ull << 5000ull;
    }
    void bound() {
        QFETCH(qulonglong, archive);
        QFETCH(qulonglong, free);
        QFETCH(qulonglong, bound);
        QCOMPARE(qulonglong(ZipArchive::expansionBound(archive, free)), bound);
    }
};

QTEST_GUILESS_MAIN(tst_SpreadsheetTable)
#include "tst_SpreadsheetTable.moc"
