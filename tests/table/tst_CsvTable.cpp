#include "platform/core/Failure.h"
#include "platform/core/Utf8Text.h"
#include "table/ControlCharacters.h"
#include "table/CsvTable.h"
#include "table/InputError.h"
#include "table/NumberText.h"
#include "table/TableGrid.h"
#include "tests/table/CompressedFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

using zp::table::CsvTable;
using zp::table::DecimalMark;
using zp::table::InputError;
using zp::test::Packing;

// A read of the table or of the grid over it.
using TableRead = std::function<void(CsvTable&, zp::table::TableGrid&)>;

Q_DECLARE_METATYPE(zp::table::DecimalMark)
Q_DECLARE_METATYPE(TableRead)
Q_DECLARE_METATYPE(zp::test::Packing)

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Header and rows as one table: the header first.
Rows contents(CsvTable& table) {
    Rows rows(1);
    for (int c = 0; c < table.columnCount(); ++c)
        rows[0].push_back(table.header(c));
    for (int r = 0; r < table.rowCount(); ++r)
        rows.push_back(table.row(r));
    return rows;
}

QString show(const Rows& rows) {
    QStringList lines;
    for (const auto& row : rows) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << QString::fromStdString(cell).toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                          QLatin1String("\\n"));
        lines << QLatin1Char('[') + cells.join(QLatin1String("|")) + QLatin1Char(']');
    }
    return lines.join(QLatin1Char(' '));
}

} // namespace

class tst_CsvTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    std::string write(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return f.fileName().toStdString();
    }

private slots:
    // What each input holds, header first, cell by cell: separators, quotes and line breaks in
    // quotes, line ends, the byte-order mark, blanks kept, ragged rows filled, repairs.
    void cells_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<char>("separator");
        QTest::newRow("quotes") << "a.csv" << QByteArray("a,b\n\"x, y\",\"say \"\"hi\"\"\"\n")
                                << R"([a|b] [x, y|say &quot;hi&quot;])" << ',';
        QTest::newRow("line breaks in quotes") << "a.csv" << QByteArray("a,b\n\"one\ntwo\",z\n\"3\r\n4\",w\n")
                                               << R"([a|b] [one\ntwo|z] [3)"
                                                  "\r"
                                                  R"(\n4|w])"
                                               << ',';
        QTest::newRow("CRLF") << "a.csv" << QByteArray("a,b\r\n1,2\r\n3,4\r\n") << "[a|b] [1|2] [3|4]" << ',';
        QTest::newRow("CR only") << "a.csv" << QByteArray("a,b\r1,2\r3,4") << "[a|b] [1|2] [3|4]" << ',';
        QTest::newRow("no final line end") << "a.csv" << QByteArray("a,b\n1,2") << "[a|b] [1|2]" << ',';
        QTest::newRow("byte-order mark")
            << "a.csv" << QByteArray("\xEF\xBB\xBFname,v\nx,1\n") << "[name|v] [x|1]" << ',';
        QTest::newRow("empty fields and blanks kept")
            << "a.csv" << QByteArray("a,b,c\n,, x \n\"\",,\n") << "[a|b|c] [|| x ] [||]" << ',';
        QTest::newRow("blank lines skipped")
            << "a.csv" << QByteArray("a\n\n1\n\r\n2\n\n") << "[a] [1] [2]" << ',';
        QTest::newRow("short rows filled")
            << "a.csv" << QByteArray("a,b,c\n1\n1,2\n") << "[a|b|c] [1||] [1|2|]" << ',';
        QTest::newRow("header only") << "a.csv" << QByteArray("a,b\n") << "[a|b]" << ',';
        QTest::newRow("invalid UTF-8 repaired")
            << "a.csv" << QByteArray("h\xff\n\xc3(ok\n") << QString::fromUtf8("[h\uFFFD] [\uFFFD(ok]") << ',';
        QTest::newRow("semicolons detected")
            << "a.csv" << QByteArray("a;b;c,d\n1;2;3,4\n") << "[a|b|c,d] [1|2|3,4]" << ';';
        QTest::newRow("separators inside quotes not counted")
            << "a.csv" << QByteArray("\"Name, full\";\"City, state\"\nx;y\n")
            << "[Name, full|City, state] [x|y]" << ';';
        QTest::newRow("commas on the first line win over more semicolons below")
            << "a.csv" << QByteArray("a,b\n1;2;3;4,5\n") << "[a|b] [1;2;3;4|5]" << ',';
        QTest::newRow("tab by name") << "a.tsv" << QByteArray("a,b\tc\n1,2\t3\n") << "[a,b|c] [1,2|3]"
                                     << '\t';
    }
    void cells() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(char, separator);
        CsvTable table(write(name, bytes), {});
        QCOMPARE(show(contents(table)), expected);
        QCOMPARE(table.separator(), separator);
    }

    // Lines that hold no row: leading lines and lines starting with the comment character, never
    // a line of a quoted field, also when a row is read back after them; the separator is told
    // from the first row after them. Ragged rows padded to the widest row, the columns past the
    // first row's named by their numbers, their numbers seen.
    void skippedLinesAndRaggedRows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("skip");
        QTest::addColumn<bool>("comments"); // '#'
        QTest::addColumn<bool>("pad");
        QTest::addColumn<bool>("noHeader");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("numeric"); // per column, 1 when numeric
        QTest::newRow("commented TSV")
            << QByteArray("# tz data\n#codes\tname\ncode\tname\n# inside\nAD\tAndorra\n#\n") << 0 << true
            << false << false << "[code|name] [AD|Andorra]"
            << "00";
        QTest::newRow("a quoted field's line that starts with #")
            << QByteArray("a,b\n1,\"x\n# not a comment\"\n#real\n2,y\n") << 0 << true << false << false
            << "[a|b] [1|x\\n# not a comment] [2|y]"
            << "10";
        QTest::newRow("leading lines, whatever they hold")
            << QByteArray("Report; 2026; \"draft\nh1,h2\n1,2\n") << 1 << false << false << false
            << "[h1|h2] [1|2]"
            << "11";
        QTest::newRow("separator told after comments")
            << QByteArray("# a;b;c;d\nname,v\nx,1\n") << 0 << true << false << false << "[name|v] [x|1]"
            << "01";
        QTest::newRow("ragged rows padded") << QByteArray("a,b\n1,2,3\n4\n5,6,x,8\n") << 0 << false << true
                                            << false << "[a|b|Column 3|Column 4] [1|2|3|] [4|||] [5|6|x|8]"
                                            << "1101";
        QTest::newRow("ragged rows padded, no header")
            << QByteArray("1\n2,3\n") << 0 << false << true << true << "[Column 1|Column 2] [1|] [2|3]"
            << "11";
        QTest::newRow("comments, leading lines and padding")
            << QByteArray("x\n#c\ncode\tname\nAD\tAndorra\tnote\n") << 1 << true << true << false
            << "[code|name|Column 3] [AD|Andorra|note]"
            << "000";
    }
    void skippedLinesAndRaggedRows() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, skip);
        QFETCH(bool, comments);
        QFETCH(bool, pad);
        QFETCH(bool, noHeader);
        QFETCH(QString, expected);
        QFETCH(QString, numeric);
        CsvTable::Options options;
        options.skipped.leadingLines = skip;
        if (comments)
            options.skipped.comment = '#';
        options.ragged = pad ? CsvTable::Ragged::Pad : CsvTable::Ragged::Refuse;
        options.header = noHeader ? CsvTable::Header::None : CsvTable::Header::FirstRow;
        CsvTable table(write(QStringLiteral("lines.csv"), bytes), options);
        QCOMPARE(show(contents(table)), expected);
        QString kinds;
        for (int c = 0; c < table.columnCount(); ++c)
            kinds += table.numeric(c) ? u'1' : u'0';
        QCOMPARE(kinds, numeric);
    }

    // A compressed input reads as its text, whatever its name (a .tsv.gz is tab-separated), all
    // of its members or frames one after the other; damaged and cut-short data are refused
    // naming the input and what is wrong. Text that merely starts like bzip2's signature is text.
    void compressed_data() {
        QTest::addColumn<Packing>("packing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>(
            "damage"); // "", "twice" (two members), "cut", "flipped", "header", "trailing"
        QTest::addColumn<QString>("expected"); // the cells, or the message after the name
        const QString cells = QStringLiteral("[name|n] [apple|1] [pear|2]");
        QTest::newRow("gzip, a damaged header") << Packing::Gzip << "header.csv"
                                                << "header"
                                                << ": the gzip data is damaged: unknown header flags set";
        QTest::newRow("gzip, other bytes after its end")
            << Packing::Gzip << "trailing.csv"
            << "trailing"
            << ": the gzip data is damaged: what follows its end is no gzip member";
        for (const Packing packing : {Packing::Gzip, Packing::Bzip2, Packing::Xz, Packing::Zstd}) {
            const QString format = zp::test::packingName(packing);
            const auto row = [&](const char* what) { return (format + QLatin1String(", ") + what).toUtf8(); };
            QTest::newRow(row("named .csv").constData()) << packing << "plain.csv"
                                                         << "" << cells;
            QTest::newRow(row("named .tsv with its suffix").constData()) << packing << "t.tsv.x"
                                                                         << "" << cells;
            QTest::newRow(row("two members").constData())
                << packing << "twice.csv"
                << "twice" << cells + QStringLiteral(" [name|n] [apple|1] [pear|2]");
            QTest::newRow(row("cut short").constData())
                << packing << "cut.csv"
                << "cut"
                << ": the " + format + " data is cut short: the file ends inside it";
            QTest::newRow(row("damaged").constData()) << packing << "flipped.csv"
                                                      << "flipped"
                                                      << ": the " + format + " data is damaged: ";
        }
    }
    void compressed() {
        QFETCH(Packing, packing);
        QFETCH(QString, name);
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        const bool tabs = name.startsWith(QLatin1String("t.tsv"));
        QByteArray text = "name,n\napple,1\npear,2\n";
        if (tabs)
            text.replace(',', '\t');
        QByteArray bytes = zp::test::packed(packing, text);
        if (damage == QLatin1String("twice"))
            bytes += bytes;
        if (damage == QLatin1String("cut"))
            bytes.chop(5);
        if (damage == QLatin1String("header"))
            bytes[3] = char(0xe0); // flags no gzip member may set
        if (damage == QLatin1String("trailing"))
            bytes += "x,y\n";
        if (damage == QLatin1String("flipped"))
            for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 4; ++i)
                bytes[i] = char(bytes[i] ^ 0x5a);
        if (tabs) // the name as a user has it: people.tsv.gz, .bz2, .xz, .zst
            name = QStringLiteral("t.tsv.") + QStringList{"gz", "bz2", "xz", "zst"}[int(packing)];
        const std::string path = write(name, bytes);
        if (!damage.isEmpty() && damage != QLatin1String("twice")) {
            try {
                CsvTable table(path, {});
                QFAIL("accepted");
            } catch (const InputError& e) {
                QVERIFY2(QString::fromStdString(e.what()).startsWith(QString::fromStdString(path) + expected),
                         e.what());
                if (damage == QLatin1String("flipped")) // damage inside the one member is no trailing data
                    QVERIFY2(!QString::fromStdString(e.what()).contains(QLatin1String("follows")), e.what());
            }
            return;
        }
        CsvTable table(path, {});
        QCOMPARE(show(contents(table)), expected);
        QCOMPARE(table.separator(), tabs ? '\t' : ',');
    }

    void textLikeABzip2Signature() {
        CsvTable table(write(QStringLiteral("bz.csv"), "BZh9,x\n1,2\n"), {});
        QCOMPARE(show(contents(table)), QStringLiteral("[BZh9|x] [1|2]"));
    }

    void givenSeparatorAndNoHeader() {
        CsvTable table(write("b.csv", "1|2\n3|4\n"), {'|', CsvTable::Header::None});
        QCOMPARE(show(contents(table)), QStringLiteral("[Column 1|Column 2] [1|2] [3|4]"));
    }

    // Malformed input names the line, counting physical lines, also inside quoted fields.
    // Malformed input names the line, counting physical lines, also inside quoted fields; an
    // error on the first lines names the detected separator, and another that reads them cleanly.
    void malformed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>(
            "mode"); // 0 as detected, 1 --strict, 2 --separator ,, 3 --comment #, 4 --skip 2
        QTest::addColumn<QString>("message");
        QTest::newRow("unterminated quote") << QByteArray("a,b\n1,2\n\"open,3\n4,5\n") << 0
                                            << ":3: unterminated quoted field: its closing quote is missing "
                                               "(the separator is ',', detected from "
                                               "the first line)";
        QTest::newRow("stray quote, strict")
            << QByteArray("a\n\"x\ny\"\nb\"c\n") << 1 << ":4: malformed quotes";
        QTest::newRow("text after closing quote, strict")
            << QByteArray("a\n\"x\"y\n") << 1 << ":2: malformed quotes";
        QTest::newRow("too many fields, counted") << QByteArray("a,b\n1,2\n1,2,3\n\"x\ny\",2\n1,2,3,4\n") << 0
                                                  << ":3: row has 3 fields, the first row 2 fields (2 rows "
                                                     "with too many fields, the first here; --ragged pad "
                                                     "gives every row as many columns as the widest) (the "
                                                     "separator is ',', detected from the first line)";
        QTest::newRow("another separator reads cleanly")
            << QByteArray("name;note\nx;a,b\ny;c\n") << 2
            << ":2: row has 2 fields, the first row 1 field (1 "
               "row with too many fields, the first here; --ragged "
               "pad gives every row as many columns as the widest) "
               "(the first lines read cleanly with --separator ';')";
        QTest::newRow("comment lines count in line numbers")
            << QByteArray("# one\n#two\na,b\n#\n1,2,3\n") << 3
            << ":5: row has 3 fields, the first row 2 fields";
        QTest::newRow("skipped lines count in line numbers")
            << QByteArray("title\nnotes \"x\na,b\n\"open\n") << 4 << ":4: unterminated quoted field";
        QTest::newRow("a first row that starts with # is pointed at --comment")
            << QByteArray("# exported data\na,b\n1,2\n") << 0
            << ":2: row has 2 fields, the first row 1 field (2 rows with too many fields, the first here; "
               "--ragged pad gives every row as many columns as the widest) (the separator is ',', detected "
               "from the first line) (the first row starts with '#': --comment '#' skips such comment lines)";
        QTest::newRow("every line a comment")
            << QByteArray("#a\n#b\n") << 3 << ": no rows to print (every line is skipped or a comment)";
        QTest::newRow("empty file") << QByteArray() << 0 << ": no rows to print";
        QTest::newRow("blank lines only") << QByteArray("\n\r\n\n") << 0 << ": no rows to print";
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                              "a\0,\0b\0\n\0",
                                              10)
                                << 0 << ": the text is UTF-16";
        // UTF-32LE's mark begins as UTF-16LE's does; UTF-32BE's is no UTF-16 mark at all.
        QTest::newRow("UTF-32LE")
            << QByteArray("\xFF\xFE\0\0"
                          "a\0\0\0\n\0\0\0",
                          12)
            << 0 << ": the text is UTF-32; save it as UTF-8 (iconv -f UTF-32 -t UTF-8 converts it)";
        QTest::newRow("UTF-32BE")
            << QByteArray("\0\0\xFE\xFF"
                          "\0\0\0a\0\0\0\n",
                          12)
            << 0 << ": the text is UTF-32; save it as UTF-8 (iconv -f UTF-32 -t UTF-8 converts it)";
    }
    void malformed() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QString, message);
        const std::string path = write("bad.csv", bytes);
        try {
            CsvTable::Options options;
            if (mode == 1)
                options.quotes = zp::table::CsvParser::Quotes::Strict;
            if (mode == 2)
                options.separator = ',';
            if (mode == 3)
                options.skipped.comment = '#';
            if (mode == 4)
                options.skipped.leadingLines = 2;
            CsvTable table(path, options);
            QFAIL("accepted");
        } catch (const InputError& e) {
            QCOMPARE(QString::fromStdString(e.what()).left(int(path.size())), QString::fromStdString(path));
            QVERIFY2(QString::fromStdString(e.what()).mid(int(path.size())).startsWith(message), e.what());
        }
    }

    // Quotes that break the rules are text, as spreadsheet programs take them, with one warning
    // naming the first such line once; rows and fields stay where they were.
    void lenientQuotes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("warning");
        QTest::newRow("inside an unquoted field")
            << QByteArray("pos,size\n37\xC2\xB0"
                          "36'37.8\"N,12\" pipe\n1,2\nx\"y,3\n")
            << QString::fromUtf8("[pos|size] [37\u00B036'37.8&quot;N|12&quot; pipe] [1|2] [x&quot;y|3]")
            << ":2: a stray quote is taken as text (--strict refuses it) (also line 4)";
        QTest::newRow("text after a closing quote")
            << QByteArray("a,b\n\"x\"y,z\n") << "[a|b] [x&quot;y|z]"
            << ":2: a stray quote is taken as text (--strict refuses it)";
    }
    void lenientQuotes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(QString, warning);
        CsvTable table(write("lenient.csv", bytes), {});
        QCOMPARE(show(contents(table)), expected);
        QCOMPARE(table.warnings().size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(table.warnings().front()).endsWith(warning),
                 table.warnings().front().c_str());
    }

    void invalidUtf8NamesTheFirstLines() {
        QByteArray bytes("a\n");
        for (int i = 0; i < 6; ++i)
            bytes += "ok\n\xfe\n";
        CsvTable table(write("u.csv", bytes), {});
        QCOMPARE(table.warnings().size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(table.warnings().front())
                     .endsWith(":3: invalid UTF-8 repaired (also lines 5, 7 and 3 more lines)"),
                 table.warnings().front().c_str());
    }

    // Valid text is checked a mebibyte at a time, so a character cut by a chunk's end must not
    // read as invalid, and invalid bytes must be found wherever they lie, also in a field that
    // goes on into a valid chunk.
    void utf8AcrossChunks_data() {
        QTest::addColumn<int>("at");          // where the bytes in question begin
        QTest::addColumn<QByteArray>("what"); // the bytes, inside a quoted cell of 40 bytes
        QTest::addColumn<bool>("invalid");
        const int chunk = 1 << 20;
        QTest::newRow("character cut by the chunk end") << chunk - 1 << QByteArray("\xE2\x82\xAC") << false;
        QTest::newRow("four bytes cut after one") << chunk - 1 << QByteArray("\xF0\x9F\x98\x80") << false;
        QTest::newRow("invalid after a valid chunk") << chunk + 3000 << QByteArray("\xFF") << true;
        QTest::newRow("invalid in a cell going on into the next chunk")
            << chunk - 20 << QByteArray("\xFF") << true;
        QTest::newRow("lone lead byte at the chunk end") << chunk - 1 << QByteArray("\xE2z") << true;
    }
    void utf8AcrossChunks() {
        QFETCH(int, at);
        QFETCH(QByteArray, what);
        QFETCH(bool, invalid);
        QByteArray bytes("n,text\n");
        while (bytes.size() + 200 < at)
            bytes += "f," + QByteArray(97, 'y') + "\n";
        const QByteArray before(at - int(bytes.size()) - 3, 'x'); // after the row's "1,\""
        bytes += "1,\"" + before + what + QByteArray(40, 'w') + "\"\n";
        const int line = int(bytes.count('\n'));
        for (int i = 0; i < 20000; ++i) // valid chunks after it
            bytes += "f," + QByteArray(97, 'v') + "\n";
        QCOMPARE(bytes.indexOf(what), at);
        CsvTable table(write("chunks.csv", bytes), {});
        const std::string cell = table.row(line - 2)[1]; // the header is line 1
        if (invalid) {
            QCOMPARE(table.warnings().size(), std::size_t(1));
            QVERIFY2(QString::fromStdString(table.warnings().front())
                         .endsWith(":" + QString::number(line) + ": invalid UTF-8 repaired"),
                     table.warnings().front().c_str());
            QVERIFY(cell.find("\xEF\xBF\xBD") != std::string::npos);
        } else {
            QCOMPARE(table.warnings(), std::vector<std::string>());
            QCOMPARE(cell, (before + what + QByteArray(40, 'w')).toStdString());
        }
    }

    // Only columns whose non-empty cells are all numbers count as numeric.
    void numericColumns() {
        CsvTable table(write("n.csv",
                             "i,f,mixed,empty,text,signs\n1,-2.5e3,1,,x,1\n,+.5,1a,,,-\n42,7.,3,,y,.\n"
                             ",,,,,e5\n"),
                       {});
        QCOMPARE(table.numeric(0), true);
        QCOMPARE(table.numeric(1), true);
        QCOMPARE(table.numeric(2), false);
        QCOMPARE(table.numeric(3), false);
        QCOMPARE(table.numeric(4), false);
        QCOMPARE(table.numeric(5), false); // "-", "." and "e5" are no numbers
        // The grid gives a numeric column's cells as numbers, as written, which the report never
        // cuts; every other cell is a text, digits or not.
        zp::table::TableGrid grid(table);
        QVERIFY(grid.cellValue(0, 1).isNumber());
        QCOMPARE(grid.cellValue(0, 1).toText(), std::string("-2.5e3"));
        QVERIFY(!grid.cellValue(1, 0).isNumber()); // empty
        QVERIFY(!grid.cellValue(0, 2).isNumber()); // "1" in a column that is not numeric
    }

    // The conventions a text is a number in: decimal point (groups by commas, blanks,
    // apostrophes), decimal comma (groups by points, blanks), or both when it reads either way.
    void numberConventions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("point");
        QTest::addColumn<bool>("comma");
        QTest::newRow("plain") << "1234.5" << true << false;
        QTest::newRow("grouped by commas") << "1,234.5" << true << false;
        QTest::newRow("decimal comma, grouped by points") << "1.234,5" << false << true;
        QTest::newRow("decimal comma, grouped by blanks") << "1 234,5" << false << true;
        QTest::newRow("decimal comma alone") << "1,25" << false << true;
        QTest::newRow("either: 2.500") << "2.500" << true << true;
        QTest::newRow("either: 1,234") << "1,234" << true << true;
        QTest::newRow("whole number") << "42" << true << true;
        QTest::newRow("percent and sign") << "-12%" << true << true;
        QTest::newRow("currency before") << "$1,234.50" << true << false;
        QTest::newRow("currency after") << QString::fromUtf8("1.234,56 \u20AC") << false << true;
        QTest::newRow("minus sign") << QString::fromUtf8("\u22125") << true << true;
        QTest::newRow("exponent") << "-2.5e3" << true << false;
        QTest::newRow("sign alone") << "-" << false << false;
        QTest::newRow("point alone") << "." << false << false;
        QTest::newRow("exponent alone") << "e5" << false << false;
        QTest::newRow("uneven groups") << "1,23,456" << false << false;
        QTest::newRow("grouped by apostrophes") << "1'234.50" << true << false;
        QTest::newRow("grouped by commas, whole") << "123,456,789" << true << false;
        QTest::newRow("a tab is no group mark") << "1\t234" << false << false;
        QTest::newRow("four decimals after a comma") << "1,2345" << false << true;
        QTest::newRow("words") << "12 pipes" << false << false;
    }
    void numberConventions() {
        QFETCH(QString, text);
        QFETCH(bool, point);
        QFETCH(bool, comma);
        const zp::table::NumberConventions found = zp::table::numberConventions(text.toStdString());
        QCOMPARE(found.point, point);
        QCOMPARE(found.comma, comma);
    }

    // Fixed decimals: rounded half away from zero on the written digits (no binary noise),
    // grouping, sign and affixes kept, in the column's convention.
    void withDecimals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<DecimalMark>("mark");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "75" << 2 << DecimalMark::Point << "75.00";
        QTest::newRow("one more") << "73.5" << 2 << DecimalMark::Point << "73.50";
        QTest::newRow("half rounds up") << "1.005" << 2 << DecimalMark::Point << "1.01";
        QTest::newRow("carry") << "9.999" << 2 << DecimalMark::Point << "10.00";
        QTest::newRow("carry into a new group") << "9.999,95" << 1 << DecimalMark::Comma << "10.000,0";
        QTest::newRow("decimal comma") << "1.234,567" << 2 << DecimalMark::Comma << "1.234,57";
        QTest::newRow("none") << "$1,234.5" << 0 << DecimalMark::Point << "$1,235";
        QTest::newRow("percent") << "12%" << 1 << DecimalMark::Point << "12.0%";
        QTest::newRow("exponent") << "-2.5e3" << 1 << DecimalMark::Point << "-2500.0";
    }
    void withDecimals() {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(DecimalMark, mark);
        QFETCH(QString, expected);
        QCOMPARE(
            QString::fromStdString(zp::table::withDecimals(text.toStdString(), decimals, mark).value_or("-")),
            expected);
    }

    // A column is numeric when all its numbers read in one convention, detected per column or
    // given; --decimals then writes them in that convention.
    void numericColumnsByConvention() {
        const std::string path =
            write("conv.csv", "price;count;mixed\n1,25;2.500;1,25\n1.234,56;3.000;1.5\n");
        CsvTable detected(path, {});
        QCOMPARE(detected.numeric(0), true);
        QCOMPARE(detected.decimalMark(0), DecimalMark::Comma);
        QCOMPARE(detected.numeric(1), true);
        QCOMPARE(detected.numeric(2), false); // 1,25 a comma number, 1.5 a point one
        CsvTable::Options point;
        point.decimalMark = DecimalMark::Point;
        CsvTable given(path, point);
        QCOMPARE(given.numeric(0), false);
        QCOMPARE(given.numeric(1), true);
        QCOMPARE(given.decimalMark(1), DecimalMark::Point);
        zp::table::TableGrid grid(given);
        grid.setDecimals(1);
        QCOMPARE(grid.cellValue(0, 1).toText(), std::string("2.5"));
        QVERIFY(grid.cellValue(0, 1).isNumber());
        QCOMPARE(grid.cellValue(0, 0).toText(), std::string("1,25")); // not numeric: as written
    }

    // Rows read in any order and again give the same cells; a 1-MB field comes back whole.
    void readsOnDemand() {
        const QByteArray big(1 << 20, 'x');
        CsvTable table(write("big.csv", "a,b\n1,\"" + big + "\"\n2,z\n"), {});
        QCOMPARE(table.row(1)[1], std::string("z"));
        QCOMPARE(table.row(0)[1].size(), std::size_t(1) << 20);
        QCOMPARE(table.row(1)[0], std::string("2"));
        QVERIFY_THROWS_EXCEPTION(zp::Failure, table.row(2));
        QVERIFY_THROWS_EXCEPTION(zp::Failure, table.row(-1));
    }

    // A file truncated, rewritten or grown after the index pass fails the row's read with the
    // changed-file failure: never a signal (a page wholly past the new end), nor the new bytes.
    void changedAfterIndexing_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("row");
        const QByteArray before("a,b\n1,2\n3,4\n");
        QTest::newRow("truncated mid-row") << before.left(9) << 1;
        QTest::newRow("emptied") << QByteArray() << 0;
        QTest::newRow("rewritten longer") << QByteArray("a,b\n10,20\n30,40\n") << 0;
        // Same size, maybe the same modification time: the row's bytes no longer hold one row.
        QTest::newRow("rewritten, same size") << QByteArray("a,b\n\"12\n3,4\n") << 0;
        QTest::newRow("appended") << before + "5,6\n" << 1;
    }
    void changedAfterIndexing() {
        QFETCH(QByteArray, after);
        QFETCH(int, row);
        const std::string path = write("changed.csv", "a,b\n1,2\n3,4\n");
        CsvTable table(path, {});
        QCOMPARE(table.rowCount(), 2);
        QFile f(QString::fromStdString(path));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(0));
        QCOMPARE(f.write(after), after.size());
        f.close();
        try {
            table.row(row);
            QFAIL("read a changed file");
        } catch (const zp::Failure& e) {
            QCOMPARE(e.number(), 35610);
            QCOMPARE(e.description(), "The table changed while it was being printed: " + path);
        }
    }

    // The index pass reads a mebibyte at a time: a CRLF split by a chunk's end is one line end,
    // in quotes or not, and rows past the first chunk read back whole.
    void rowsAcrossChunks_data() {
        QTest::addColumn<int>("at"); // where the CR of the CRLF in question lands
        QTest::addColumn<bool>("quoted");
        QTest::newRow("in one chunk") << 5000 << false;
        QTest::newRow("line end split") << (1 << 20) - 1 << false;
        QTest::newRow("quoted line break split") << (1 << 20) - 1 << true;
    }
    void rowsAcrossChunks() {
        QFETCH(int, at);
        QFETCH(bool, quoted);
        QByteArray bytes("n,text\n");
        int fillers = 0;
        for (; bytes.size() + 200 < at; ++fillers)
            bytes += "f," + QByteArray(97, 'y') + "\n";
        const QByteArray head = quoted ? "2,\"z" : "1,";
        const QByteArray pad(at - int(bytes.size()) - int(head.size()), 'x');
        bytes += head + pad + (quoted ? "\r\nw\"\r\n" : "\r\n");
        QCOMPARE(bytes.indexOf("\r\n"), at);
        bytes += "3,v\n";
        try {
            CsvTable table(write("chunks.csv", bytes + "\"open\n"), {});
            QFAIL("accepted an unterminated quote");
        } catch (const InputError& e) {
            const int line = 1 + fillers + (quoted ? 2 : 1) + 1 + 1;
            QVERIFY2(
                QString::fromStdString(e.what()).contains(".csv:" + QString::number(line) + ": unterminated"),
                e.what());
        }
        CsvTable table(write("chunks.csv", bytes), {});
        QCOMPARE(table.rowCount(), fillers + 2);
        QCOMPARE(table.row(fillers)[1], (quoted ? "z" + pad + "\r\nw" : pad).toStdString());
        QCOMPARE(table.row(fillers + 1)[1], std::string("v"));
        QCOMPARE(table.row(fillers - 1)[1], std::string(97, 'y'));
    }

    // Plain text is skipped a word at a time: a byte that means something ends the run wherever
    // it falls in the word, in and out of quotes, also after bytes above 0x7F.
    void meaningfulByteAtAnyOffset_data() {
        QTest::addColumn<QByteArray>("filler"); // repeated before the byte in question
        QTest::addColumn<char>("separator");
        QTest::newRow("ASCII, comma") << QByteArray("x") << ',';
        QTest::newRow("UTF-8, comma") << QByteArray("\xC3\xA9") << ',';
        QTest::newRow("ASCII, tab") << QByteArray("x") << '\t';
        QTest::newRow("high bytes, semicolon") << QByteArray("\xFF") << ';';
    }
    void meaningfulByteAtAnyOffset() {
        QFETCH(QByteArray, filler);
        QFETCH(char, separator);
        const QByteArray sep(1, separator);
        QByteArray bytes = "a" + sep + "b" + sep + "c\n";
        Rows expected{{"a", "b", "c"}};
        for (int n = 0; n < 20; ++n) {
            const QByteArray run = filler.repeated(n);
            const std::string text =
                zp::utf8::repaired(std::string_view(run.constData(), std::size_t(run.size())));
            // separator, quote doubled in quotes, stray quote, CRLF
            bytes += run + sep + "\"" + run + "\"\"" + run + "\"" + sep + "s" + run + "\"" + run + "\r\n";
            expected.push_back({text, text + "\"" + text, "s" + text + "\"" + text});
        }
        const CsvTable::Options options{separator, CsvTable::Header::FirstRow,
                                        zp::table::CsvParser::Quotes::Lenient};
        CsvTable table(write("runs.csv", bytes), options);
        QCOMPARE(show(contents(table)), show(expected));
    }

    // A control character a cell leaves out is found wherever it stands, in the quick blocks
    // and after them; what prints (tab, line ends, a no-break space, whose lead byte C2 C1
    // controls share) is not one, nor a lead byte the text ends on, whatever follows it.
    void controlCharacterAtAnyOffset_data() {
        QTest::addColumn<QByteArray>("character");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("NUL") << QByteArray(1, '\0') << true;
        QTest::newRow("U+0001") << QByteArray("\x01") << true;
        QTest::newRow("U+001F") << QByteArray("\x1f") << true;
        QTest::newRow("DEL") << QByteArray("\x7f") << true;
        QTest::newRow("U+0080") << QByteArray("\xc2\x80") << true;
        QTest::newRow("U+009F") << QByteArray("\xc2\x9f") << true;
        QTest::newRow("tab") << QByteArray("\t") << false;
        QTest::newRow("LF") << QByteArray("\n") << false;
        QTest::newRow("CR") << QByteArray("\r") << false;
        QTest::newRow("no-break space") << QByteArray("\xc2\xa0") << false;
        QTest::newRow("lead byte at the end") << QByteArray("\xc2") << false;
    }
    void controlCharacterAtAnyOffset() {
        QFETCH(QByteArray, character);
        QFETCH(bool, leftOut);
        for (int at = 0; at < 80; ++at) {
            // A lead byte ends the text just before the byte that would make it a C1 control.
            const bool cut = character == "\xc2";
            const QByteArray text =
                QByteArray(at, 'x') + character + (cut ? "\x85" : QByteArray(80 - at, 'x'));
            const std::size_t found = zp::table::controls::firstLeftOut(
                std::string_view(text.constData(), std::size_t(text.size() - (cut ? 1 : 0))));
            QCOMPARE(found, leftOut ? std::size_t(at) : std::string_view::npos);
        }
    }

    // A cell read across the end of a chunk that held its control character is still seen to
    // hold one, and where.
    void controlCharacterInACellAcrossChunks() {
        const QByteArray cell = QByteArray((1 << 20) - 100, 'x') + "\x01\r\n" + QByteArray(200, 'y');
        CsvTable table(write("across.csv", "a,b\nx,\"" + cell + "\"\n"), {});
        QCOMPARE(table.firstLeftOutControl({0}), std::string());
        QCOMPARE(table.firstLeftOutControl({0, 1}), std::string("on line 2"));
    }

    // The tool's layout as the report reads it, counting from 0: the shown columns first in
    // their order, the others hidden after them; repeated headers stay each column's own.
    void gridLayoutCountsFromZero() {
        CsvTable table(write("k.csv", "a,a,b\n1,2,3\n"), {});
        zp::table::TableGrid grid(table);
        grid.showColumns({2, 0});
        grid.setColumnWidth(2, 40);
        grid.setCellAlign(2, zp::align::Right);
        QCOMPARE(grid.columnPosition(2), 0);
        QCOMPARE(grid.columnPosition(0), 1);
        QCOMPARE(grid.columnPosition(1), 2);
        QVERIFY(grid.columnVisible(0) && !grid.columnVisible(1) && grid.columnVisible(2));
        QCOMPARE(grid.columnHeader(1), std::string("a"));
        QCOMPARE(grid.columnWidth(2), 40);
        QCOMPARE(grid.columnWidth(0), 100);
        QCOMPARE(grid.cellAlign(0, 2), zp::align::Right);
        QCOMPARE(grid.columnHeaderAlign(2), zp::align::Right);
        QCOMPARE(grid.cellValue(0, 2).toText(), std::string("3"));
        QVERIFY_THROWS_EXCEPTION(zp::Failure, grid.columnHeader(3));
        QVERIFY_THROWS_EXCEPTION(zp::Failure, grid.cellAlign(1, 0));
        QVERIFY_THROWS_EXCEPTION(zp::Failure, grid.showColumns({-1}));
        QVERIFY_THROWS_EXCEPTION(zp::Failure, grid.setColumnWidth(0, 32768));
    }

    // An index outside the table fails naming the range it counts in, from 0, table and grid alike.
    void indexOutsideNamesTheRange_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<TableRead>("read");
        QTest::addColumn<QString>("description");
        const QByteArray three = "a,b,c\n1,2,3\n4,5,6\n";
        QTest::newRow("header past the last") << three << TableRead([](CsvTable& t, auto&) { t.header(3); })
                                              << "column 3 is not between 0 and 2";
        QTest::newRow("negative column") << three << TableRead([](CsvTable& t, auto&) { t.numeric(-1); })
                                         << "column -1 is not between 0 and 2";
        QTest::newRow("decimal mark past the last")
            << three << TableRead([](CsvTable& t, auto&) { t.decimalMark(3); }) << "column 3";
        QTest::newRow("row past the last")
            << three << TableRead([](CsvTable& t, auto&) { t.row(2); }) << "row 2 is not between 0 and 1";
        QTest::newRow("a row of a header alone")
            << QByteArray("a,b,c\n") << TableRead([](CsvTable& t, auto&) { t.row(0); })
            << "row 0 (there is none)";
        QTest::newRow("grid column past the last")
            << three << TableRead([](CsvTable&, zp::table::TableGrid& g) { g.columnHeader(3); })
            << "column 3 is not between 0 and 2";
        QTest::newRow("grid row past the last")
            << three << TableRead([](CsvTable&, zp::table::TableGrid& g) { g.cellAlign(2, 0); })
            << "row 2 is not between 0 and 1";
    }
    void indexOutsideNamesTheRange() {
        QFETCH(QByteArray, csv);
        QFETCH(TableRead, read);
        QFETCH(QString, description);
        CsvTable table(write("range.csv", csv), {});
        zp::table::TableGrid grid(table);
        try {
            read(table, grid);
            QFAIL("read outside the table");
        } catch (const zp::Failure& f) {
            QCOMPARE(f.number(), 381);
            QVERIFY2(QString::fromStdString(f.description()).contains(description), f.description().c_str());
        }
    }

    // A report cell is one line: each line break in a cell or a caption prints as one blank,
    // never as nothing.
    void gridCellsAreOneLine() {
        CsvTable table(
            write("lines.csv", "\"Part\r\nNo\",b\n\"Edelstahl, \"\"A2\"\"\r\nmit Mutter\",\"p\nq\rr\n\n\"\n"),
            {});
        zp::table::TableGrid grid(table);
        QCOMPARE(grid.columnHeader(0), std::string("Part No"));
        QCOMPARE(grid.cellValue(0, 0).toText(), std::string("Edelstahl, \"A2\" mit Mutter"));
        QCOMPARE(grid.cellValue(0, 1).toText(), std::string("p q r  "));
    }
};

QTEST_GUILESS_MAIN(tst_CsvTable)
#include "tst_CsvTable.moc"
