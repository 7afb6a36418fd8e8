#include "table/OdsBook.h"

#include "platform/core/OrderedJobs.h"
#include "platform/core/Processors.h"
#include "table/InputError.h"
#include "table/NumberFormat.h"
#include "table/SheetXml.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace zp::table {

namespace {

constexpr std::int64_t MaxColumns = 16384;
constexpr std::int64_t MaxRows = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t PieceBytes = std::size_t(1) << 19;
// LibreOffice's extension namespace repeats value-type: the standard attribute is the one read.
constexpr const char* CalcExtNamespace =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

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
    if (const std::optional<bool> found = readInPieces(choice, rows))
        return *found;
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
        std::int64_t row = 0;
        readTable(xml, [&](ReadRow& read) { place(read, row, rows); });
        return true;
    }
    if (names_.empty())
        xml.fail("is damaged: the spreadsheet holds no sheet");
    return false;
}

void OdsBook::place(ReadRow& read, std::int64_t& row, SheetRows& rows) const {
    if (!read.cells.empty()) {
        if (row + read.repeats > MaxRows)
            throw InputError(archive_.name(), 0, "has more rows than a report can hold (content.xml)");
        for (std::int64_t k = 0; k < read.repeats; ++k)
            for (const ReadCell& cell : read.cells)
                rows.add(row + k, cell.column, cell.text, cell.kind);
    }
    row = std::min(row + read.repeats, MaxRows + 1);
}

void OdsBook::readTable(SheetXml& xml, const std::function<void(ReadRow&)>& sink) const {
    ReadRow read;
    const int level = xml.depth();
    while (xml.nextStartIn(level)) {
        if (xml.is("table-header-rows") || xml.is("table-row-group") || xml.is("table-rows"))
            continue; // rows inside
        if (!xml.is("table-row")) {
            xml.skipElement(); // columns, shapes, named ranges, forms
            continue;
        }
        read.repeats = repeats(xml, "number-rows-repeated");
        read.cells.clear();
        std::int64_t column = 0;
        const int rowLevel = xml.depth();
        while (xml.nextStartIn(rowLevel)) {
            const bool covered = xml.is("covered-table-cell");
            if (!covered && !xml.is("table-cell")) {
                xml.skipElement();
                continue;
            }
            const std::int64_t cellRepeats = repeats(xml, "number-columns-repeated");
            QString type, value, date, time, boolean, stringValue;
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute& a : attributes) {
                const QStringView name = a.name();
                QString* to = name == QLatin1String("value-type")      ? &type
                              : name == QLatin1String("value")         ? &value
                              : name == QLatin1String("date-value")    ? &date
                              : name == QLatin1String("time-value")    ? &time
                              : name == QLatin1String("boolean-value") ? &boolean
                              : name == QLatin1String("string-value")  ? &stringValue
                                                                       : nullptr;
                if (to && a.namespaceUri() != QLatin1String(CalcExtNamespace))
                    *to = a.value().toString();
            }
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
                    read.cells.push_back({column + k, text, kind});
            }
            column += cellRepeats;
        }
        sink(read);
    }
}

// As an .xlsx sheet's (XlsxBook): the content part is gone through tag by tag without parsing
// it, up to the sheet chosen, whose rows are cut into pieces at row tags where the nesting is
// that of the table's own rows (a row group stays in one piece), each piece parsed on a thread
// of its own inside copies of the root and table tags and taken back in order. Empty when the
// part does not read plainly or the machine has one processor: the one reader does it all.
std::optional<bool> OdsBook::readInPieces(const std::string& choice, SheetRows& rows) {
    const int processors = usableProcessors();
    if (processors < 2)
        return std::nullopt;
    const std::string part = "content.xml";
    const std::string name = archive_.name();
    std::unique_ptr<ZipArchive::Entry> entry = archive_.open(part);
    std::string data;
    auto more = [&] { return entry->appendTo(data); };
    const long number = sheetNumber(choice);
    names_.clear();
    std::string root, rootName, tablePrefix;
    QByteArray tableStart;
    std::size_t at = 0;
    int depth = 0;
    int tableDepth = -1; // inside the chosen table
    int skipBelow = -1;  // inside a table not chosen: its depth
    struct Piece {
        QByteArray xml;
        std::vector<ReadRow> rows;
    };
    std::optional<OrderedJobs<Piece>> pieces;
    std::int64_t row = 0;
    auto take = [&](Piece& piece) {
        for (ReadRow& read : piece.rows)
            place(read, row, rows);
    };
    std::size_t pieceStart = 0;
    auto submit = [&](std::size_t to) {
        if (to > pieceStart)
            pieces->submit({QByteArray::fromStdString(root) + tableStart +
                                QByteArray(data.data() + pieceStart, qsizetype(to - pieceStart)) + "</" +
                                QByteArray::fromStdString(tablePrefix) + "table></" +
                                QByteArray::fromStdString(rootName) + ">",
                            {}},
                           take);
        pieceStart = to;
    };
    const std::string rowTag = "table-row";
    for (;;) {
        const std::size_t lt = data.find('<', at);
        const std::size_t end = lt == std::string::npos ? lt : SheetXml::markupEnd(data, lt);
        if (end == std::string::npos) {
            const std::size_t from = tableDepth >= 0 ? pieceStart : at;
            data.erase(0, from);
            at -= from;
            pieceStart -= tableDepth >= 0 ? from : 0;
            if (!more()) {
                if (tableDepth >= 0 || root.empty())
                    SheetXml(name, part, QByteArray()).fail("is damaged: an XML part ends early");
                break;
            }
            continue;
        }
        const std::string_view tag = std::string_view(data).substr(lt, end - lt);
        at = end;
        if (tag.substr(0, 2) == "<?" || tag.substr(0, 4) == "<!--" || tag.substr(0, 9) == "<![CDATA[")
            continue; // text, where it may stand, is the parser's
        if (tag.substr(0, 2) == "<!" && tableDepth < 0)
            return std::nullopt; // a declaration: the one reader tells it
        if (tag.substr(0, 2) == "<!")
            SheetXml(name, part, QByteArray()).fail("is damaged: a declaration inside a sheet");
        const bool closing = tag[1] == '/';
        const bool empty = tag.substr(tag.size() - 2) == "/>";
        if (root.empty()) {
            if (closing || empty)
                return std::nullopt;
            root = std::string(tag);
            rootName = std::string(tag.substr(1, tag.find_first_of(" \t\r\n/>", 1) - 1));
            // The prefix the table namespace has, from the root's declarations.
            const std::string uri = "\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"";
            const std::size_t declared = root.find("=" + uri);
            const std::size_t xmlns =
                declared == std::string::npos ? declared : root.rfind("xmlns:", declared);
            if (xmlns == std::string::npos)
                return std::nullopt;
            tablePrefix = root.substr(xmlns + 6, declared - xmlns - 6) + ":";
            ++depth;
            continue;
        }
        if (closing) {
            --depth;
            if (tableDepth >= 0 && depth < tableDepth) {
                submit(lt);
                pieces->drain(take);
                return true;
            }
            if (skipBelow >= 0 && depth < skipBelow)
                skipBelow = -1;
            continue;
        }
        // A piece starts and ends among the table's own rows, so all it opens it closes.
        if (tableDepth >= 0 && depth == tableDepth && lt - pieceStart >= PieceBytes &&
            SheetXml::isTag(tag, 0, tablePrefix + rowTag))
            submit(lt);
        if (tableDepth < 0 && skipBelow < 0 && SheetXml::isTag(tag, 0, tablePrefix + "table")) {
            // The table's name, read as XML (it may hold entities).
            SheetXml start(name, part,
                           QByteArray::fromStdString(root) + QByteArray(tag.data(), qsizetype(tag.size())) +
                               (empty ? "" : "</" + QByteArray::fromStdString(tablePrefix) + "table>") +
                               "</" + QByteArray::fromStdString(rootName) + ">");
            while (start.next() && !(start.isStart() && start.is("table"))) {
            }
            names_.push_back(utf8(start.attribute("name")));
            const bool chosen = choice.empty() || names_.back() == choice || long(names_.size()) == number;
            if (empty) {
                if (chosen)
                    return true; // nothing in it
                continue;
            }
            ++depth;
            if (chosen) {
                tableDepth = depth;
                tableStart = QByteArray(tag.data(), qsizetype(tag.size()));
                pieceStart = at;
                pieces.emplace(
                    std::min(processors, 8), JobThreads<Piece>::Start::AsJobsCome,
                    [this, name, part] {
                        return [this, name, part](Piece& piece) {
                            SheetXml xml(name, part, piece.xml);
                            while (xml.next() && !(xml.isStart() && xml.is("table"))) {
                            }
                            readTable(xml, [&](ReadRow& read) { piece.rows.push_back(read); });
                            piece.xml = QByteArray();
                        };
                    },
                    2);
            } else {
                skipBelow = depth;
            }
            continue;
        }
        if (!empty)
            ++depth;
    }
    if (names_.empty())
        throw InputError(name, 0, "is damaged: the spreadsheet holds no sheet (content.xml)");
    return false;
}

} // namespace zp::table
