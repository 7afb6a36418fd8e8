#include "table/CsvSniffer.h"

#include <QTest>
#include <string>

using zp::table::CsvSniffer;

Q_DECLARE_METATYPE(CsvSniffer::Input)
Q_DECLARE_METATYPE(CsvSniffer::Told)

class tst_CsvSniffer final : public QObject {
    Q_OBJECT

private slots:
    // What an error on a line adds about the separator: the one detected, on the first lines,
    // and another that reads the first lines cleanly (two fields a row or more, as many in each
    // row, quotes where they belong), rows cut off by the end of the sample left out.
    void separatorNote_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<CsvSniffer::Input>("input");
        QTest::addColumn<char>("given"); // 0: detected
        QTest::addColumn<qint64>("line");
        QTest::addColumn<CsvSniffer::Told>("told");
        QTest::addColumn<QString>("note");
        using I = CsvSniffer::Input;
        using T = CsvSniffer::Told;
        const QString detectedSemicolon = " (the separator is ';', detected from the first line)";
        const QString betterSemicolon = " (the first lines read cleanly with --separator ';')";
        QTest::newRow("detected, clean")
            << QByteArray("a;b\n1;2\n") << I::Whole << '\0' << qint64(2) << T::Always << detectedSemicolon;
        QTest::newRow("detected, a later line")
            << QByteArray("a;b\n1;2\n") << I::Whole << '\0' << qint64(500) << T::Always << QString();
        QTest::newRow("given, one field a row")
            << QByteArray("a;b\n1;2\n") << I::Whole << ',' << qint64(2) << T::Always << betterSemicolon;
        QTest::newRow("given, uneven rows")
            << QByteArray("a,b;c\n1;2\n") << I::Whole << ',' << qint64(2) << T::Always << betterSemicolon;
        QTest::newRow("a row cut off by the sample's end")
            << QByteArray("a,b;c\n1;2\n3") << I::MoreFollows << ',' << qint64(2) << T::Always
            << betterSemicolon;
        QTest::newRow("the last row of the whole text counts")
            << QByteArray("a,b;c\n1;2\n3") << I::Whole << ',' << qint64(2) << T::Always << QString();
        QTest::newRow("a warning, no better separator")
            << QByteArray("a;b\n1;2\n") << I::Whole << '\0' << qint64(2) << T::WithBetter << QString();
        QTest::newRow("a warning, a better separator")
            << QByteArray("a,b;c\n1;2\n") << I::Whole << ',' << qint64(2) << T::WithBetter << betterSemicolon;
    }

    void separatorNote() {
        QFETCH(QByteArray, first);
        QFETCH(CsvSniffer::Input, input);
        QFETCH(char, given);
        QFETCH(qint64, line);
        QFETCH(CsvSniffer::Told, told);
        QFETCH(QString, note);
        const CsvSniffer sniffer("in.csv", "in.csv",
                                 std::string_view(first.constData(), std::size_t(first.size())), input,
                                 given ? std::optional<char>(given) : std::nullopt);
        QCOMPARE(QString::fromStdString(sniffer.separatorNote(line, told)), note);
    }
};

QTEST_GUILESS_MAIN(tst_CsvSniffer)
#include "tst_CsvSniffer.moc"
