#include "table/CsvParser.h"
#include "tests/support/Watchdog.h"

#include <QStringList>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using zp::table::CsvParser;

Q_DECLARE_METATYPE(CsvParser::Quotes)

namespace {

// What the parser told its handler, one line per row ("L<first line>@<start offset> field|field"),
// one per stray quote ("stray L<line>"), then how the text ended: "error <kind> L<line>" or
// "end L<line>". Line breaks inside a field show as \n and \r.
class Transcript final : public CsvParser::Handler {
public:
    void field(std::string_view text) override {
        QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        fields_ << shown;
    }
    void rowEnd(std::uint64_t start, std::int64_t line) override {
        lines << QStringLiteral("L%1@%2 %3").arg(line).arg(start).arg(fields_.join(QLatin1Char('|')));
        fields_.clear();
    }
    void strayQuote(std::int64_t line) override { lines << QStringLiteral("stray L%1").arg(line); }

    QStringList lines;

private:
    QStringList fields_;
};

QString errorName(CsvParser::Error error) {
    switch (error) {
    case CsvParser::Error::None:
        return QStringLiteral("None");
    case CsvParser::Error::StrayQuote:
        return QStringLiteral("StrayQuote");
    case CsvParser::Error::UnclosedQuote:
        return QStringLiteral("UnclosedQuote");
    }
    return QStringLiteral("?");
}

// The text fed in the given pieces, then finished. Every call is made even after a failure: a
// parser that failed must take nothing more and keep saying so.
QStringList parse(const std::vector<std::string_view>& pieces, char separator, CsvParser::Quotes quotes,
                  std::uint64_t startOffset, const zp::table::SkippedLines& skipped) {
    Transcript transcript;
    CsvParser parser(separator, quotes, transcript, startOffset, skipped);
    bool ok = true;
    for (std::string_view piece : pieces)
        ok = parser.feed(piece) && ok;
    ok = parser.finish() && ok;
    if (ok != (parser.error() == CsvParser::Error::None))
        transcript.lines << QStringLiteral("ok %1 but error %2").arg(int(ok)).arg(errorName(parser.error()));
    if (parser.error() != CsvParser::Error::None)
        transcript.lines
            << QStringLiteral("error %1 L%2").arg(errorName(parser.error())).arg(parser.errorLine());
    else
        transcript.lines << QStringLiteral("end L%1").arg(parser.line());
    return transcript.lines;
}

} // namespace

class tst_CsvParser final : public QObject {
    Q_OBJECT

    // A parser that loops for ever on some input ends the test in seconds, naming the check.
    std::optional<zp::test::Watchdog> watchdog_;

private slots:
    void init() { watchdog_.emplace(std::chrono::seconds(30), zp::test::Watchdog::endingTheCurrentCheck()); }
    void cleanup() { watchdog_.reset(); }

    // Each input read whole, cut in two at every point (an empty piece included), and one byte at a
    // time: how the text reaches the parser never changes what it reads.
    void fields_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<char>("separator");
        QTest::addColumn<CsvParser::Quotes>("quotes");
        QTest::addColumn<quint64>("startOffset");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("leadingLines");
        QTest::addColumn<QByteArray>("comment"); // empty: none
        using Q = CsvParser::Quotes;
        const auto row = [](const char* name, QByteArray input, QStringList expected, Q quotes = Q::Lenient,
                            char separator = ',', quint64 startOffset = 0, int leadingLines = 0,
                            QByteArray comment = {}) {
            QTest::newRow(name) << input << separator << quotes << startOffset << expected << leadingLines
                                << comment;
        };
        const auto skipping = [&](const char* name, QByteArray input, int leadingLines, QByteArray comment,
                                  QStringList expected) {
            row(name, input, expected, Q::Lenient, ',', 0, leadingLines, comment);
        };
        row("empty text", "", {"end L1"});
        row("blank lines only", "\n\r\n\r", {"end L4"});
        row("LF rows", "a,b\ncd,e\n", {"L1@0 a|b", "L2@4 cd|e", "end L3"});
        row("no line end after the last row", "a,b\ncd,e", {"L1@0 a|b", "L2@4 cd|e", "end L2"});
        row("CR rows", "a\rb\r", {"L1@0 a", "L2@2 b", "end L3"});
        row("CRLF rows", "a,b\r\nc\r\n", {"L1@0 a|b", "L2@5 c", "end L3"});
        row("CR CR is a blank line", "a\r\rb", {"L1@0 a", "L3@3 b", "end L3"});
        row("LF CR is a blank line", "a\n\rb", {"L1@0 a", "L3@3 b", "end L3"});
        row("blank lines hold no row", "\na\n\n\nb\n\n", {"L2@1 a", "L5@5 b", "end L7"});
        row("empty fields", ",\n,,x\na,,\n", {"L1@0 |", "L2@2 ||x", "L3@6 a||", "end L4"});
        row("empty last field without a line end", "a,", {"L1@0 a|", "end L1"});
        row("quoted separator", "\"a,b\",c\n", {"L1@0 a,b|c", "end L2"});
        row("doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {"L1@0 say \"hi\"|\"", "end L2"});
        row("quoted empty fields", "\"\",\"\"\n\"\"", {"L1@0 |", "L2@6 ", "end L2"});
        row("quoted field ends the text", "x,\"y\"", {"L1@0 x|y", "end L1"});
        row("quoted line breaks count as lines", "\"a\nb\rc\r\nd\",e\nf\n",
            {"L1@0 a\\nb\\rc\\r\\nd|e", "L5@13 f", "end L6"});
        row("quoted CRLF then CRLF", "\"x\r\ny\"\r\nz", {"L1@0 x\\r\\ny", "L3@8 z", "end L3"});
        row("fields longer than a word", "abcdefghijklmnopqrstuvwxyz,\"0123456789,abcdef\nghijklmnop\"\n",
            {"L1@0 abcdefghijklmnopqrstuvwxyz|0123456789,abcdef\\nghijklmnop", "end L3"});
        row("bytes above ASCII", "\xc3\xa9t\xc3\xa9,\"\xe2\x82\xac\"\n",
            {"L1@0 \xc3\xa9t\xc3\xa9|\xe2\x82\xac", "end L2"});
        row("other separator", "a;b,c\n\"d;e\";f", {"L1@0 a|b,c", "L2@6 d;e|f", "end L2"}, Q::Lenient, ';');
        row("tab separator", "a\tb c\n", {"L1@0 a|b c", "end L2"}, Q::Lenient, '\t');
        row("offsets count from where the text starts", "a\nb\n", {"L1@100 a", "L2@102 b", "end L3"},
            Q::Lenient, ',', 100);
        row("strict takes well-formed quotes", "\"a\"\"b\",c\n", {"L1@0 a\"b|c", "end L2"}, Q::Strict);

        // A quote that breaks the rules: lenient takes it as text and tells its line once.
        row("quote in an unquoted field", "x\n12\" pipe,y\n",
            {"L1@0 x", "stray L2", "L2@2 12\" pipe|y", "end L3"});
        row("two stray quotes on a line are told once", "a\"b\"c,d\"\n",
            {"stray L1", "L1@0 a\"b\"c|d\"", "end L2"});
        row("stray quotes on two lines are told twice", "a\"\nb\"\n",
            {"stray L1", "L1@0 a\"", "stray L2", "L2@3 b\"", "end L3"});
        row("text after a closing quote", "\"a\"b,c\n", {"stray L1", "L1@0 a\"b|c", "end L2"});
        row("text after a closing quote on a later line", "\"a\nb\"c\n",
            {"stray L2", "L1@0 a\\nb\"c", "end L3"});

        row("strict: quote in an unquoted field", "x\n12\" pipe\n", {"L1@0 x", "error StrayQuote L2"},
            Q::Strict);
        row("strict: text after a closing quote", "\"a\nb\"c\n", {"error StrayQuote L2"}, Q::Strict);
        row("unclosed quote", "x\n\"abc\ndef", {"L1@0 x", "error UnclosedQuote L2"});
        row("unclosed quote after a doubled one", "\"a\"\"", {"error UnclosedQuote L1"}, Q::Strict);

        // Lines that hold no row still count: rows and errors name their lines in the file.
        skipping("leading lines skipped whatever they hold", "title \"x\nnotes,a,b\nh\n1\n", 2, {},
                 {"L3@19 h", "L4@21 1", "end L5"});
        skipping("leading lines ended by CRLF and CR", "a\r\nb\rc,d\r\ne\n", 2, {},
                 {"L3@5 c|d", "L4@10 e", "end L5"});
        skipping("more leading lines than the text has", "a\nb", 5, {}, {"end L2"});
        skipping("comment lines", "#one\nh,i\n# two, with \"\n1,2\n#\n", 0, "#",
                 {"L2@5 h|i", "L4@23 1|2", "end L6"});
        skipping("comment lines ended by CRLF", "#a\r\nx\r\n#b\r\ny", 0, "#",
                 {"L2@4 x", "L4@11 y", "end L4"});
        skipping("a comment character inside a row is text", "a#b,#\n", 0, "#", {"L1@0 a#b|#", "end L2"});
        skipping("a quoted field's line that starts with the comment character",
                 "a,\"one\n# two\"\n#three\nb\n", 0, "#", {"L1@0 a|one\\n# two", "L4@21 b", "end L5"});
        skipping("a quoted first field is no comment", "\"#a\",b\n", 0, "#", {"L1@0 #a|b", "end L2"});
        skipping("leading lines, then comments", "x\n#y\n# z\nh\n", 1, "#", {"L4@9 h", "end L5"});
        skipping("an error after comments names its line", "#c\n\"open\n", 0, "#",
                 {"error UnclosedQuote L2"});
    }

    void fields() {
        QFETCH(QByteArray, input);
        QFETCH(char, separator);
        QFETCH(CsvParser::Quotes, quotes);
        QFETCH(quint64, startOffset);
        QFETCH(QStringList, expected);
        QFETCH(int, leadingLines);
        QFETCH(QByteArray, comment);
        const std::string_view text(input.constData(), static_cast<std::size_t>(input.size()));
        zp::table::SkippedLines skipped;
        skipped.leadingLines = leadingLines;
        if (!comment.isEmpty())
            skipped.comment = comment[0];

        QCOMPARE(parse({text}, separator, quotes, startOffset, skipped), expected);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const QStringList read =
                parse({text.substr(0, cut), text.substr(cut)}, separator, quotes, startOffset, skipped);
            if (read != expected)
                QFAIL(qPrintable(
                    QStringLiteral("cut after byte %1:\n%2").arg(cut).arg(read.join(QLatin1Char('\n')))));
        }
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes.push_back(text.substr(i, 1));
        QCOMPARE(parse(bytes, separator, quotes, startOffset, skipped), expected);
    }
};

QTEST_GUILESS_MAIN(tst_CsvParser)
#include "tst_CsvParser.moc"
