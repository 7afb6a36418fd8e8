#include "platform/pdf/PdfArray.h"
#include "platform/pdf/PdfDict.h"
#include "platform/pdf/PdfSyntax.h"

#include <QTest>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

using namespace zp;

Q_DECLARE_METATYPE(std::function<void(zp::PdfDict&)>)

// How the writer spells PDF's objects, byte for byte: numbers, names, strings, references,
// and dictionaries and arrays built of them.
class tst_PdfSyntax final : public QObject {
    Q_OBJECT

private slots:
    void realsAreExactThousandths_data();
    void realsAreExactThousandths();
    void roundingIsLlroundOfThousandths_data();
    void roundingIsLlroundOfThousandths();
    void namesEscapeWhatIsNotRegular_data();
    void namesEscapeWhatIsNotRegular();
    void stringsEscapeWhatEndsThem_data();
    void stringsEscapeWhatEndsThem();
    void textStringsAreUtf16InHex();
    void dictionariesAndArraysAreSpeltAsGiven_data();
    void dictionariesAndArraysAreSpeltAsGiven();
};

void tst_PdfSyntax::realsAreExactThousandths_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("spelt");
    QTest::newRow("whole") << 3.0 << QByteArray("3");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("trailing zeros dropped") << 12.5 << QByteArray("12.5");
    QTest::newRow("leading zeros kept") << 0.004 << QByteArray("0.004");
    QTest::newRow("negative fraction") << -0.004 << QByteArray("-0.004");
    QTest::newRow("negative") << -612.25 << QByteArray("-612.25");
    QTest::newRow("rounded to the nearest thousandth") << 1.23456 << QByteArray("1.235");
    QTest::newRow("rounding carries into the whole") << 1.9996 << QByteArray("2");
    QTest::newRow("a component over 255") << 1000.0 * 128 / 255 / 1000 << QByteArray("0.502");
    QTest::newRow("large") << 9876543.21 << QByteArray("9876543.21");
    QTest::newRow("a tie rounds away from zero") << 0.0625 << QByteArray("0.063");
    QTest::newRow("a negative tie rounds away from zero") << -0.0625 << QByteArray("-0.063");
    QTest::newRow("negative zero") << -0.0 << QByteArray("0");
    QTest::newRow("rounded to zero from below") << -0.0004 << QByteArray("0");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                  << QByteArray("-9223372036854775.808");
}

// Reals are thousandths, so that the same value is the same bytes on every machine and relative
// moves add up to absolute ones.
void tst_PdfSyntax::realsAreExactThousandths() {
    QFETCH(double, value);
    QFETCH(QByteArray, spelt);
    QByteArray out;
    PdfSyntax::appendMilli(out, PdfSyntax::toMilli(value));
    QCOMPARE(out, spelt);
    std::string stream;
    PdfSyntax::appendMilli(stream, PdfSyntax::toMilli(value));
    QCOMPARE(QByteArray::fromStdString(stream), spelt);
}

void tst_PdfSyntax::roundingIsLlroundOfThousandths_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("milli");
    const auto reference = [](const char* name, double value) {
        QTest::newRow(name) << value << qint64(std::llround(value * 1000.0));
    };
    reference("zero", 0.0);
    reference("negative zero", -0.0);
    reference("a point on A4", 595.2755905511812);
    // 62.5 and 2562.5 thousandths, exact: ties go away from zero, never to even.
    reference("a tie", 0.0625);
    reference("a tie whose floor is even", 2.5625);
    reference("a negative tie", -0.0625);
    reference("just under a tie", std::nextafter(0.0625, 0.0));
    reference("just inside a negative tie", std::nextafter(-0.0625, 0.0));
    reference("a whole number of thousandths", 12.345);
    // From 2^52 thousandths on every product is whole; adding a half there would round twice.
    reference("2^52 thousandths and one", 4503599627370497.0 / 1000.0);
    reference("2^53 thousandths and two, negative", -9007199254740994.0 / 1000.0);
    reference("just under the int64 range", std::nextafter(0x1p63, 0.0) / 1000.0);
    reference("the int64 minimum", -0x1p63 / 1000.0);
    // Where llround has no value to give: the int64 minimum, as on x86-64.
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    QTest::newRow("past the int64 range") << 1e300 << none;
    QTest::newRow("past it, negative") << -1e300 << none;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << none;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << none;
}

// Coordinates are rounded without a library call; the files must stay what llround made them.
void tst_PdfSyntax::roundingIsLlroundOfThousandths() {
    QFETCH(double, value);
    QFETCH(qint64, milli);
    QCOMPARE(qint64(PdfSyntax::toMilli(value)), milli);
}

void tst_PdfSyntax::namesEscapeWhatIsNotRegular_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("spelt");
    QTest::newRow("plain") << QByteArray("Type") << QByteArray("/Type");
    QTest::newRow("a subset's base font")
        << QByteArray("ABCDEF+DejaVuSans-Bold") << QByteArray("/ABCDEF+DejaVuSans-Bold");
    QTest::newRow("the first and last regular characters") << QByteArray("!a~") << QByteArray("/!a~");
    QTest::newRow("space") << QByteArray("A B") << QByteArray("/A#20B");
    QTest::newRow("delete") << QByteArray("\x7F") << QByteArray("/#7F");
    QTest::newRow("number sign") << QByteArray("A#B") << QByteArray("/A#23B");
    QTest::newRow("delimiters") << QByteArray("()<>[]{}/%") << QByteArray("/#28#29#3C#3E#5B#5D#7B#7D#2F#25");
    QTest::newRow("beyond ASCII") << QByteArray("K\xC3\xB6ln") << QByteArray("/K#C3#B6ln");
    QTest::newRow("control") << QByteArray("\x01") << QByteArray("/#01");
    QTest::newRow("empty") << QByteArray() << QByteArray("/");
}

void tst_PdfSyntax::namesEscapeWhatIsNotRegular() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, spelt);
    QByteArray out;
    PdfSyntax::appendName(out, std::string_view(name.constData(), std::size_t(name.size())));
    QCOMPARE(out, spelt);
}

void tst_PdfSyntax::stringsEscapeWhatEndsThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("spelt");
    QTest::newRow("plain") << QByteArray("Adobe") << QByteArray("(Adobe)");
    QTest::newRow("empty") << QByteArray() << QByteArray("()");
    QTest::newRow("parentheses") << QByteArray("a(b)c") << QByteArray("(a\\(b\\)c)");
    QTest::newRow("unbalanced parenthesis") << QByteArray(")") << QByteArray("(\\))");
    QTest::newRow("backslash") << QByteArray("C:\\dir") << QByteArray("(C:\\\\dir)");
    QTest::newRow("line ends") << QByteArray("a\r\nb") << QByteArray("(a\\r\\nb)");
    QTest::newRow("other bytes as they are")
        << QByteArray("\xE2\x82\xAC\t", 4) << QByteArray("(\xE2\x82\xAC\t)");
}

// A reader ends a string at an unbalanced parenthesis and takes a backslash as an escape, and
// may turn a bare line end into another: escaped, every byte reads back as it was.
void tst_PdfSyntax::stringsEscapeWhatEndsThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, spelt);
    QByteArray out;
    PdfSyntax::appendString(out, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QCOMPARE(out, spelt);
}

void tst_PdfSyntax::textStringsAreUtf16InHex() {
    QCOMPARE(PdfSyntax::textString(QString()), QByteArray("<FEFF>"));
    QCOMPARE(PdfSyntax::textString(QStringLiteral("Ab")), QByteArray("<FEFF00410062>"));
    // Beyond U+FFFF: a surrogate pair.
    QCOMPARE(PdfSyntax::textString(QStringLiteral("\u00e9\U0001F600")), QByteArray("<FEFF00E9D83DDE00>"));
}

void tst_PdfSyntax::dictionariesAndArraysAreSpeltAsGiven_data() {
    using Entries = std::function<void(PdfDict&)>;
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QByteArray>("spelt");
    QTest::newRow("empty") << Entries([](PdfDict&) {}) << QByteArray("<< >>");
    QTest::newRow("names, integers, references") << Entries([](PdfDict& d) {
        d.name("Type", "Page").integer("Count", -3).ref("Parent", PdfRef{2, 0});
    }) << QByteArray("<< /Type /Page /Count -3 /Parent 2 0 R >>");
    QTest::newRow("a reference's generation") << Entries([](PdfDict& d) {
        d.ref("Info", PdfRef{12, 1});
    }) << QByteArray("<< /Info 12 1 R >>");
    QTest::newRow("reals and strings")
        << Entries([](PdfDict& d) { d.real("Width", 612250).string("Registry", "Adobe (x)"); })
        << QByteArray("<< /Width 612.25 /Registry (Adobe \\(x\\)) >>");
    QTest::newRow("text string") << Entries([](PdfDict& d) {
        d.textString("Title", QStringLiteral("\u00c5"));
    }) << QByteArray("<< /Title <FEFF00C5> >>");
    QTest::newRow("nested dictionary, empty and not") << Entries([](PdfDict& d) {
        d.dict("Font", [](PdfDict&) {});
        d.dict("CIDSystemInfo",
               [](PdfDict& i) { i.string("Ordering", "Identity").integer("Supplement", 0); });
    }) << QByteArray("<< /Font << >> /CIDSystemInfo << /Ordering (Identity) /Supplement 0 >> >>");
    QTest::newRow("arrays of every kind") << Entries([](PdfDict& d) {
        d.array("MediaBox", [](PdfArray& a) { a.integer(0).integer(0).real(595276).real(841890); });
        d.array("ProcSet", [](PdfArray& a) { a.name("PDF").name("Text"); });
        d.array("Kids", [](PdfArray& a) { a.ref({5, 0}); });
        d.array("Empty", [](PdfArray&) {});
    }) << QByteArray("<< /MediaBox [0 0 595.276 841.89] /ProcSet [/PDF /Text] /Kids [5 0 R] /Empty [] >>");
    QTest::newRow("spelt elsewhere") << Entries([](PdfDict& d) {
        d.name("Type", "FontDescriptor").entries("/Flags 32 /StemV 80");
        d.array("W", [](PdfArray& a) { a.items("3 [556.152 500] 40 [278]"); });
    }) << QByteArray("<< /Type /FontDescriptor /Flags 32 /StemV 80 /W [3 [556.152 500] 40 [278]] >>");
    QTest::newRow("an array broken every third item") << Entries([](PdfDict& d) {
        d.array("Kids", [](PdfArray& a) {
            a.breakEvery(3);
            for (int k = 1; k <= 7; ++k)
                a.ref({k, 0});
        });
    }) << QByteArray("<< /Kids [1 0 R 2 0 R 3 0 R\n4 0 R 5 0 R 6 0 R\n7 0 R] >>");
    QTest::newRow("keys escaped as names")
        << Entries([](PdfDict& d) { d.integer("A B", 1); }) << QByteArray("<< /A#20B 1 >>");
}

void tst_PdfSyntax::dictionariesAndArraysAreSpeltAsGiven() {
    using Entries = std::function<void(PdfDict&)>;
    QFETCH(Entries, entries);
    QFETCH(QByteArray, spelt);
    QByteArray out("x");
    PdfDict::write(out, entries);
    QCOMPARE(out, "x" + spelt);
}

QTEST_APPLESS_MAIN(tst_PdfSyntax)
#include "tst_PdfSyntax.moc"
