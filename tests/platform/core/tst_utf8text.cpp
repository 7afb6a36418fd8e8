#include "platform/core/Utf8Text.h"

#include <QTest>

using namespace zp;

class tst_Utf8Text final : public QObject {
    Q_OBJECT

private slots:
    void repaired_data();
    void repaired();
    void lastCharacter_data();
    void lastCharacter();
    void characterEnds();
    void completeLength_data();
    void completeLength();
};

void tst_Utf8Text::repaired_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray fffd("\xEF\xBF\xBD");
    QTest::newRow("valid stays") << QByteArray("Gr\xC3\xBC\xC3\x9F") << QByteArray("Gr\xC3\xBC\xC3\x9F");
    QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                     "b")
                                       << QByteArray("a" + fffd + "b");
    QTest::newRow("truncated 3-byte at end") << QByteArray("a\xE2\x82") << QByteArray("a" + fffd);
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QByteArray(fffd + fffd);
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray(fffd + fffd + fffd);
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                     << QByteArray(fffd + fffd + fffd + fffd);
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("after eight ASCII bytes")
        << QByteArray("abcdefgh\x80ij") << QByteArray("abcdefgh" + fffd + "ij");
    QTest::newRow("in the second eight")
        << QByteArray("abcdefghijk\xFFmnopqrstu") << QByteArray("abcdefghijk" + fffd + "mnopqrstu");
    QTest::newRow("truncated after a long ASCII run")
        << QByteArray("abcdefghijklmnop\xC3") << QByteArray("abcdefghijklmnop" + fffd);
    QTest::newRow("valid, long, mixed") << QByteArray("Stra\xC3\x9F"
                                                      "e 12345678 \xE6\x97\xA5 abcdefgh")
                                        << QByteArray("Stra\xC3\x9F"
                                                      "e 12345678 \xE6\x97\xA5 abcdefgh");
}

void tst_Utf8Text::repaired() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const std::string result = utf8::repaired(std::string_view(input.constData(), std::size_t(input.size())));
    QCOMPARE(QByteArray::fromStdString(result), output);
    QVERIFY(utf8::isValid(result));
}

// Where the last character starts: what shortening a text cuts at.
void tst_Utf8Text::lastCharacter_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shortened");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("ascii") << QByteArray("Name 07") << QByteArray("Name 0");
    QTest::newRow("one char") << QByteArray("W") << QByteArray();
    QTest::newRow("two-byte") << QByteArray("a\xC3\xBC") << QByteArray("a");
    QTest::newRow("emoji, 4 bytes") << QByteArray("a\xF0\x9F\x98\x80") << QByteArray("a");
    QTest::newRow("e + combining acute") << QByteArray("xe\xCC\x81") << QByteArray("x");
    QTest::newRow("two combining marks") << QByteArray("ab\xCC\x81\xCC\xA3") << QByteArray("a");
    QTest::newRow("CJK") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC") << QByteArray("\xE6\x97\xA5");
    QTest::newRow("Hebrew") << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")
                            << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95");
    QTest::newRow("CR LF is one") << QByteArray("a\r\n") << QByteArray("a");
    const QByteArray de("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); // a flag: two regional indicators
    QTest::newRow("flag") << QByteArray("x" + de) << QByteArray("x");
    QTest::newRow("33 flags lose one") << de.repeated(33) << de.repeated(32);
    const QByteArray kssa("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"); // ka, virama, ssa
    QTest::newRow("emoji after a virama sequence") << QByteArray(kssa + "\xF0\x9F\x91\xA8") << kssa;
}

void tst_Utf8Text::lastCharacter() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shortened);
    const auto ends = utf8::characterEnds(std::string_view(text.constData(), std::size_t(text.size())));
    // The ends are byte offsets, so the last one must equal the size of the text. An empty text
    // has none.
    QCOMPARE(ends.empty() ? 0 : ends.back(), std::size_t(text.size()));
    // A character starts where the one before it ends. With a single character, or none, that is
    // offset 0 and nothing is left after shortening.
    const std::size_t lastStart = ends.size() > 1 ? ends[ends.size() - 2] : 0;
    QCOMPARE(text.left(qsizetype(lastStart)), shortened);
}

void tst_Utf8Text::characterEnds() {
    QCOMPARE(utf8::characterEnds("ab"), (std::vector<std::size_t>{1, 2}));
    // The e takes one byte and the accent two, so the first character ends at 3 and z at 4.
    QCOMPARE(utf8::characterEnds("e\xCC\x81z"), (std::vector<std::size_t>{3, 4}));
    QVERIFY(utf8::characterEnds("").empty());
    // A very long run of marks on one base is still one character.
    std::string marks = "a";
    for (int i = 0; i < 400; ++i) {
        marks += "\xCC\x81";
    }
    // The x ends at 1. The a with its 400 two-byte marks is 801 bytes long, so the second and last
    // end is 802.
    QCOMPARE(utf8::characterEnds("x" + marks), (std::vector<std::size_t>{1, marks.size() + 1}));
}

void tst_Utf8Text::completeLength_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ASCII") << QByteArray("abc") << 3;
    QTest::newRow("whole two-byte") << QByteArray("a\xC3\xBC") << 3;
    QTest::newRow("two-byte cut after its lead") << QByteArray("a\xC3") << 1;
    // E2 announces three bytes and two are there, so the length goes back to before the lead byte:
    // 1, not 3.
    QTest::newRow("three-byte cut after two") << QByteArray("a\xE2\x82") << 1;
    QTest::newRow("four-byte cut after three") << QByteArray("a\xF0\x9F\x98") << 1;
    QTest::newRow("whole four-byte") << QByteArray("a\xF0\x9F\x98\x80") << 5;
    // No lead byte stands before these continuation bytes, so waiting for more input would not
    // complete them. They count as they are and are left for repair.
    QTest::newRow("stray continuations are not cut") << QByteArray("a\x80\x80\x80\x80") << 5;
    QTest::newRow("a byte that leads nothing is not cut") << QByteArray("a\xFF") << 2;
}

void tst_Utf8Text::completeLength() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QCOMPARE(utf8::completeLength(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
             std::size_t(length));
}

QTEST_APPLESS_MAIN(tst_Utf8Text)
#include "tst_utf8text.moc"
