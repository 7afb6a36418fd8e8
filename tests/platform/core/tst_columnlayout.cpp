#include "platform/core/ColumnLayout.h"
#include "platform/core/Failure.h"
#include "platform/core/Utf8Text.h"

#include <QTest>
#include <algorithm>
#include <random>

using namespace zp;

namespace {

using Entries = std::vector<ColumnLayoutEntry>;
using Keys = std::vector<std::string>;

// Takes the keys in the order of the entries. That order matters: parse expects the lines to
// follow the keys it is given.
Keys keysOf(const Entries& entries) {
    Keys keys;
    for (const auto& e : entries) {
        keys.push_back(e.key);
    }
    return keys;
}

// The grid that the refused texts are parsed against. Its three columns are why the messages below
// speak of positions 1..3.
const Keys sampleKeys{"ID", "Name", "Phone"};

std::string sampleText(std::string_view lines) {
    return "ZorvaneGrid column layout, version 1\n" + std::string(lines);
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class tst_ColumnLayout final : public QObject {
    Q_OBJECT

private slots:
    void readableForm();
    void roundTripKeepsAnyKey_data();
    void roundTripKeepsAnyKey();
    void acceptedVariants_data();
    void acceptedVariants();
    void refused_data();
    void refused();
    void mutatedTextsApplyOrRefuse();
};

// MemoryGrid and ZorvaneGrid share this text, and a layout read once must be readable later:
// the exact form is the contract. Entries count positions from 0, the text from 1.
void tst_ColumnLayout::readableForm() {
    const Entries entries{{"ID", 45, true, 1}, {"Phone Mobile", 80, false, 0}, {"Say \"hi\"", 0, true, 2}};
    QCOMPARE(columnlayout::format(entries),
             std::string("ZorvaneGrid column layout, version 1\n"
                         "\"ID\" width=45 visible=yes position=2\n"
                         "\"Phone Mobile\" width=80 visible=no position=1\n"
                         "\"Say \\\"hi\\\"\" width=0 visible=yes position=3\n"));
    QCOMPARE(columnlayout::format({}), std::string("ZorvaneGrid column layout, version 1\n"));
    QCOMPARE(columnlayout::parse(columnlayout::format({}), {}), Entries{});
}

void tst_ColumnLayout::roundTripKeepsAnyKey_data() {
    QTest::addColumn<std::string>("key");
    QTest::newRow("spaces") << std::string("Phone Mobile");
    QTest::newRow("quote and backslash") << std::string("a\"b\\c\\\"");
    QTest::newRow("line ends and tab") << std::string("one\ntwo\r\nthree\tfour");
    QTest::newRow("control bytes and DEL") << std::string("\x01\x1F\x7F", 3);
    // The length is given because a literal alone would end at the NUL and leave just "a".
    QTest::newRow("NUL") << std::string("a\0b", 3);
    // Holds a byte that UTF-8 never uses, a lead byte followed by a plain character, a cut
    // sequence and an encoded surrogate. The bytes must come back as they were, not replaced by
    // U+FFFD.
    QTest::newRow("invalid bytes") << std::string("\xFF\xC3\x28\xE2\x82\xED\xA0\x80");
    QTest::newRow("non-ASCII letters") << std::string("Телефон é 電話 \xF0\x9F\x93\x9E");
    // If the quote in this key were written unescaped, it would close the key early and the rest
    // would read as a second set of fields.
    QTest::newRow("looks like a field") << std::string("x\" width=1 visible=yes position=1");
    QTest::newRow("empty") << std::string();
}

void tst_ColumnLayout::roundTripKeepsAnyKey() {
    QFETCH(std::string, key);
    const Entries entries{{"first", 32767, false, 2}, {key, 0, true, 0}, {"last", 7, true, 1}};
    const std::string text = columnlayout::format(entries);
    QCOMPARE(columnlayout::parse(text, keysOf(entries)), entries);
    // One line per column plus the first: nothing in a key breaks a line.
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 4);
}

void tst_ColumnLayout::acceptedVariants_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<Entries>("entries");
    QTest::newRow("no final line end")
        << sampleText("\"ID\" width=1 visible=no position=1") << Keys{"ID"} << Entries{{"ID", 1, false, 0}};
    QTest::newRow("lower-case hex, escaped plain letters")
        << sampleText("\"\\x49\\x44\\xff\" width=0 visible=yes position=1\n") << Keys{"ID\xFF"}
        << Entries{{"ID\xFF", 0, true, 0}};
    QTest::newRow("duplicate keys in the grid, told apart by index")
        << sampleText("\"A\" width=1 visible=yes position=2\n\"A\" width=2 visible=no position=1\n")
        << Keys{"A", "A"} << Entries{{"A", 1, true, 1}, {"A", 2, false, 0}};
}

void tst_ColumnLayout::acceptedVariants() {
    QFETCH(std::string, text);
    QFETCH(Keys, keys);
    QFETCH(Entries, entries);
    QCOMPARE(columnlayout::parse(text, keys), entries);
}

void tst_ColumnLayout::refused_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QString>("reason"); // part of the description

    const std::string id = "\"ID\" width=45 visible=yes position=1\n";
    const std::string name = "\"Name\" width=60 visible=yes position=2\n";
    const std::string phone = "\"Phone\" width=80 visible=no position=3\n";
    QTest::newRow("empty") << std::string() << "empty";
    QTest::newRow("just a line end") << std::string("\n") << "first line";
    QTest::newRow("other format") << std::string("ID,45,1,1\n") << "first line";
    QTest::newRow("newer version") << std::string("ZorvaneGrid column layout, version 2\n" + id + name +
                                                  phone)
                                   << "version \"2\" is not supported";
    QTest::newRow("first line only") << sampleText("") << "column 1, \"ID\", is missing";
    QTest::newRow("column missing") << sampleText(id + name) << "column 3, \"Phone\", is missing";
    QTest::newRow("unknown column") << sampleText(id + name + phone +
                                                  "\"Fax\" width=1 visible=yes position=4\n")
                                    << "line 5: the grid has no column \"Fax\"";
    QTest::newRow("prefix of a key") << sampleText(id + name +
                                                   "\"Phone Mobile\" width=80 visible=no position=3\n")
                                     << "no column \"Phone Mobile\"";
    QTest::newRow("key twice") << sampleText(id + name + phone + id) << "\"ID\" is named more than once";
    QTest::newRow("out of index order")
        << sampleText(name + id + phone) << "expected column 1, \"ID\", not \"Name\"";
    QTest::newRow("position twice") << sampleText(id + name + "\"Phone\" width=80 visible=no position=2\n")
                                    << "position 2 is given twice";
    QTest::newRow("position 0") << sampleText("\"ID\" width=45 visible=yes position=0\n" + name + phone)
                                << "position 0 is outside 1..3";
    QTest::newRow("position past the count")
        << sampleText(id + name + "\"Phone\" width=80 visible=no position=4\n")
        << "position 4 is outside 1..3";
    QTest::newRow("position beyond 32 bits")
        << sampleText(id + name + "\"Phone\" width=80 visible=no position=99999999999\n") << "too large";
    QTest::newRow("width beyond 32767")
        << sampleText("\"ID\" width=32768 visible=yes position=1\n" + name + phone)
        << "width 32768 is outside 0..32767";
    QTest::newRow("negative width") << sampleText("\"ID\" width=-1 visible=yes position=1\n" + name + phone)
                                    << "width must be a whole number";
    QTest::newRow("leading zero") << sampleText("\"ID\" width=045 visible=yes position=1\n" + name + phone)
                                  << "leading zero";
    QTest::newRow("visibility word") << sampleText("\"ID\" width=45 visible=true position=1\n" + name + phone)
                                     << "visible must be yes or no";
    QTest::newRow("two spaces") << sampleText("\"ID\"  width=45 visible=yes position=1\n" + name + phone)
                                << "expected \" width=\"";
    QTest::newRow("trailing text") << sampleText("\"ID\" width=45 visible=yes position=1 \n" + name + phone)
                                   << "unexpected text after the position";
    QTest::newRow("carriage return line ends")
        << std::string("ZorvaneGrid column layout, version 1\r\n" + id) << "must end in a line feed alone";
    QTest::newRow("version with a control character")
        << std::string("ZorvaneGrid column layout, version 1\x01\n") << "version \"1\\x01\" is not supported";
    QTest::newRow("blank line") << sampleText(id + "\n" + name + phone) << "line 3: the line is empty";
    QTest::newRow("unquoted key") << sampleText("ID width=45 visible=yes position=1\n" + name + phone)
                                  << "start with the quoted column key";
    QTest::newRow("unterminated key")
        << sampleText("\"ID width=45 visible=yes position=1") << "no closing quote";
    QTest::newRow("unknown escape") << sampleText("\"I\\D\" width=45 visible=yes position=1\n" + name + phone)
                                    << "unknown escape";
    QTest::newRow("short hex escape")
        << sampleText("\"ID\\x4\" width=45 visible=yes position=1\n" + name + phone)
        << "two hexadecimal digits";
    QTest::newRow("escape at the end") << sampleText("\"ID\\") << "ends inside an escape";
    QTest::newRow("raw tab in a key")
        << sampleText("\"I\tD\" width=45 visible=yes position=1\n" + name + phone) << "control character";
    QTest::newRow("invalid UTF-8") << sampleText("\"ID\xFF\" width=45 visible=yes position=1\n" + name +
                                                 phone)
                                   << "not valid UTF-8";
    QTest::newRow("NUL in the text") << sampleText(
                                            std::string("\"ID\0\" width=45 visible=yes position=1\n", 38))
                                     << "control character";
}

// Every refused text must give number 380, the common opening words and the reason of its row. The
// reason is searched for inside the description, so the wording around it may change.
void tst_ColumnLayout::refused() {
    QFETCH(std::string, text);
    QFETCH(QString, reason);
    try {
        columnlayout::parse(text, sampleKeys);
        QFAIL("accepted");
    } catch (const Failure& f) {
        QCOMPARE(f.number(), 380);
        const QString description = QString::fromStdString(f.description());
        QVERIFY2(description.contains(reason), qPrintable(description));
        QVERIFY(description.startsWith("Invalid property value: column layout"));
        // Shown to the user as it is: no raw bytes of the text may leak into it.
        QVERIFY(utf8::isValid(f.description()));
        QVERIFY(std::none_of(f.description().begin(), f.description().end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
    }
}

// Whatever a text holds, it is refused with 380 or yields a layout that reads back the same.
void tst_ColumnLayout::mutatedTextsApplyOrRefuse() {
    const Entries entries{{"ID", 45, true, 2}, {"Na\"me\n\xFF", 60, false, 0}, {"Phone", 80, true, 1}};
    const Keys keys = keysOf(entries);
    const std::string original = columnlayout::format(entries);
    const std::string alphabet = "\"\\\n\r x0123456789=yesnoFF\xFF\xC3\x80";
    std::mt19937 random(20261222);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c =
                random() % 2 == 0 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            default:
                text.erase(at, 1 + random() % 8);
            }
        }
        try {
            const Entries parsed = columnlayout::parse(text, keys);
            ++accepted;
            QCOMPARE(columnlayout::parse(columnlayout::format(parsed), keys), parsed);
        } catch (const Failure& f) {
            QCOMPARE(f.number(), 380);
        }
    }
    QVERIFY(accepted > 0); // some edits (a width digit, yes/no) keep the text valid
}

QTEST_APPLESS_MAIN(tst_ColumnLayout)
#include "tst_columnlayout.moc"
