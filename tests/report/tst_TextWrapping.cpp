#include "platform/core/TextMeasure.h"
#include "report/TextWrapping.h"

#include <QTest>
#include <string>
#include <string_view>

using zp::FittedText;
using zp::TextFont;

namespace {

// Every byte 10 twips wide, so that a line's width is its length in bytes times ten.
struct ByteMeasure final : zp::TextMeasure {
    float textWidth(std::string_view text, const TextFont&) override { return 10.0f * float(text.size()); }
    float textHeight(std::string_view, const TextFont&) override { return 40.0f; }
};

} // namespace

class tst_TextWrapping : public QObject {
    Q_OBJECT

private slots:
    // Lines joined with "|"; limits in twips (a line must be narrower, strictly).
    void lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("limit");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("lines");
        QTest::newRow("fits whole") << "aa bb" << 60.0 << 0 << "aa bb";
        QTest::newRow("empty: no line") << "" << 60.0 << 0 << "";
        QTest::newRow("breaks after the spaces, which are not shown")
            << "aa bb cc" << 55.0 << 0 << "aa bb|cc";
        QTest::newRow("as many words a line as fit") << "a b c d e f" << 60.0 << 0 << "a b c|d e f";
        QTest::newRow("a line exactly as wide as the room breaks") << "aaa bbb" << 70.0 << 0 << "aaa|bbb";
        QTest::newRow("after a hyphen") << "well-known" << 60.0 << 0 << "well-|known";
        QTest::newRow("a word longer than the cell, between characters")
            << "abcdefgh" << 35.0 << 0 << "abc|def|gh";
        QTest::newRow("a long word after a short one") << "ab cdefgh" << 45.0 << 0 << "ab|cdef|gh";
        QTest::newRow("a character a line where none fits") << "abc" << 5.0 << 0 << "a|b|c";
        QTest::newRow("never inside a cluster")
            << "e\u0301e\u0301e\u0301" << 35.0 << 0 << "e\u0301|e\u0301|e\u0301";
        QTest::newRow("hard line breaks, an empty line kept") << "a\n\nb c" << 100.0 << 0 << "a||b c";
        QTest::newRow("maxLines: the rest shortened") << "aa bb cc dd ee" << 55.0 << 2 << "aa bb|cc...";
        QTest::newRow("maxLines: the rest of a broken word") << "abcdefghij" << 55.0 << 1 << "ab...";
        QTest::newRow("maxLines reached exactly: no dots") << "aa bb cc" << 55.0 << 2 << "aa bb|cc";
        QTest::newRow("maxLines before a hard break: dots though the rest fits")
            << "a\nb" << 100.0 << 1 << "a b...";
        QTest::newRow("maxLines before an empty line") << "a\n\nb" << 100.0 << 2 << "a|b...";
    }
    void lines() {
        QFETCH(QString, text);
        QFETCH(double, limit);
        QFETCH(int, maxLines);
        QFETCH(QString, lines);
        ByteMeasure measure;
        const std::vector<FittedText> wrapped =
            zp::wrapToFit(text.toStdString(), limit, maxLines, measure, {});
        QStringList got;
        for (const FittedText& line : wrapped) {
            got << QString::fromStdString(line.text);
            if (line.width)
                QCOMPARE(*line.width, 10.0f * float(line.text.size()));
            // Only a single cluster may be wider than the room.
            if (QString::fromStdString(line.text).size() > 2)
                QVERIFY2(10.0 * double(line.text.size()) < limit, line.text.c_str());
        }
        QCOMPARE(got.join(QLatin1Char('|')), lines);
        if (maxLines > 0)
            QVERIFY(wrapped.size() <= std::size_t(maxLines));
    }
};

QTEST_APPLESS_MAIN(tst_TextWrapping)
#include "tst_TextWrapping.moc"
