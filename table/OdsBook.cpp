#include "table/OdsBook.h"

#include "table/InputError.h"
#include "table/NumberFormat.h"
#include "table/SheetXml.h"

#include <limits>

namespace zp::table {

namespace {

constexpr std::int64_t MaxColumns = 16384;
constexpr std::int64_t MaxRows = std::numeric_limits<std::int32_t>::max();

std::string utf8(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::int64_t repeats(const SheetXml& xml, const char* attribute) {
    const QStringView v = xml.attribute(attribute);
    if (v.isEmpty())
        return 1;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < 1)
        xml.fail("is damaged: a repeat count that is no count");
    return n;
}

// A cell's shown text: its paragraphs one a line, text:s as its blanks, tabs and line breaks;
// comments left out.
std::string shownText(SheetXml& xml) {
    std::string text;
    int paragraphs = 0;
    int inParagraph = 0; // depth inside a text:p or text:h
    for (int depth = 1; depth > 0;) {
        if (!xml.next())
            xml.fail("is damaged: an XML part ends early");
        if (xml.isStart()) {
            if (xml.is("annotation")) {
                xml.skipElement();
                continue;
            }
            ++depth;
            if (inParagraph == 0 && (xml.is("p") || xml.is("h"))) {
                if (paragraphs++ > 0)
                    text += '\n';
                inParagraph = 1;
                continue;
            }
            if (inParagraph > 0) {
                ++inParagraph;
                if (xml.is("s")) {
                    const QStringView c = xml.attribute("c");
                    text.append(std::size_t(c.isEmpty() ? 1 : std::clamp(c.toInt(), 1, 1024)), ' ');
                } else if (xml.is("tab")) {
                    text += '\t';
                } else if (xml.is("line-break")) {
                    text += '\n';
                }
            }
        } else if (xml.isEnd()) {
            --depth;
            if (inParagraph > 0)
                --inParagraph;
        } else if (xml.isText() && inParagraph > 0) {
            text += utf8(xml.text());
        }
    }
    return text;
}

} // namespace

OdsBook::OdsBook(ZipArchive& archive)
    : archive_(archive) {
    if (archive_.contains("META-INF/manifest.xml")) {
        SheetXml manifest(archive_, "META-INF/manifest.xml");
        while (manifest.next())
            if (manifest.isStart() && manifest.is("encryption-data"))
                throw InputError(archive_.name(), 0,
                                 "is password-protected (its content is encrypted): save it "
                                 "without a password");
    }
    if (!archive_.contains("content.xml"))
        throw InputError(archive_.name(), 0, "is damaged: its content part is missing (content.xml)");
}

bool OdsBook::read(const std::string& choice, SheetRows& rows) {
    SheetXml xml(archive_, "content.xml");
    const long number = sheetNumber(choice);
    names_.clear();
    while (xml.next()) {
        if (!xml.isStart() || !xml.is("table"))
            continue;
        names_.push_back(utf8(xml.attribute("name")));
        const bool chosen = choice.empty() || names_.back() == choice || long(names_.size()) == number;
        if (!chosen) {
            xml.skipElement();
            continue;
        }
        readTable(xml, rows);
        return true;
    }
    if (names_.empty())
        xml.fail("is damaged: the spreadsheet holds no sheet");
    return false;
}

void OdsBook::readTable(SheetXml& xml, SheetRows& rows) {
    struct Cell {
        std::int64_t column;
        std::string text;
        SheetRows::Kind kind;
    };
    std::vector<Cell> cells;
    std::int64_t row = 0;
    const int level = xml.depth();
    while (xml.nextStartIn(level)) {
        if (xml.is("table-header-rows") || xml.is("table-row-group") || xml.is("table-rows"))
            continue; // rows inside
        if (!xml.is("table-row")) {
            xml.skipElement(); // columns, shapes, named ranges, forms
            continue;
        }
        const std::int64_t rowRepeats = repeats(xml, "number-rows-repeated");
        cells.clear();
        std::int64_t column = 0;
        const int rowLevel = xml.depth();
        while (xml.nextStartIn(rowLevel)) {
            const bool covered = xml.is("covered-table-cell");
            if (!covered && !xml.is("table-cell")) {
                xml.skipElement();
                continue;
            }
            const std::int64_t cellRepeats = repeats(xml, "number-columns-repeated");
            const QString type = xml.attribute("value-type").toString();
            const QString value = xml.attribute("value").toString();
            const QString date = xml.attribute("date-value").toString();
            const QString time = xml.attribute("time-value").toString();
            const QString boolean = xml.attribute("boolean-value").toString();
            const QString stringValue = xml.attribute("string-value").toString();
            std::string text = shownText(xml);
            SheetRows::Kind kind = SheetRows::Kind::Other;
            if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
                type == QLatin1String("currency")) {
                kind = SheetRows::Kind::Number;
                if (text.empty())
                    text = generalNumber(value.toDouble());
            } else if (type == QLatin1String("boolean")) {
                text = boolean == QLatin1String("true") || boolean == QLatin1String("1") ? "TRUE" : "FALSE";
            } else if (text.empty()) {
                text = utf8(type == QLatin1String("date")   ? QStringView(date)
                            : type == QLatin1String("time") ? QStringView(time)
                                                            : QStringView(stringValue));
            }
            if (covered)
                text.clear();
            if (!text.empty()) {
                if (column + cellRepeats > MaxColumns)
                    xml.fail("has a row of more than " + std::to_string(MaxColumns) + " columns");
                for (std::int64_t k = 0; k < cellRepeats; ++k)
                    cells.push_back({column + k, text, kind});
            }
            column += cellRepeats;
        }
        if (!cells.empty()) {
            if (row + rowRepeats > MaxRows)
                xml.fail("has more rows than a report can hold");
            for (std::int64_t k = 0; k < rowRepeats; ++k)
                for (const Cell& cell : cells)
                    rows.add(row + k, cell.column, cell.text, cell.kind);
        }
        row = std::min(row + rowRepeats, MaxRows + 1);
    }
}

} // namespace zp::table
