#include "table/XlsxBook.h"

#include "table/InputError.h"
#include "table/SheetXml.h"

#include <charconv>
#include <map>

namespace zp::table {

namespace {

constexpr std::int64_t MaxRows = 1048576;  // the format's own limits
constexpr std::int64_t MaxColumns = 16384; // XFD

std::string utf8(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

bool endsWith(const std::string& text, const char* tail) {
    const std::string t = tail;
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// OOXML strings write characters XML cannot hold as _xHHHH_ (a line break is _x000D_, and a
// literal "_x" is escaped as _x005F_x).
std::string unescaped(std::string text) {
    if (text.find("_x") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            int code = 0;
            bool hex = true;
            for (std::size_t k = 2; k < 6; ++k) {
                const int d = hexDigit(text[i + k]);
                hex = hex && d >= 0;
                code = code * 16 + (d < 0 ? 0 : d);
            }
            if (hex) {
                const QChar ch{char16_t(code)};
                out += ch.isSurrogate() ? std::string("\xEF\xBF\xBD") : utf8(QString(ch));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// "B12" as (row 11, column 1); false when it is no cell name.
bool cellAt(QStringView ref, std::int64_t& row, std::int64_t& column) {
    std::int64_t c = 0, r = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z' && c <= MaxColumns; ++i)
        c = c * 26 + (ref[i].unicode() - u'A' + 1);
    const qsizetype letters = i;
    if (ref.size() > i && ref[i] == u'$')
        ++i;
    for (; i < ref.size() && ref[i] >= u'0' && ref[i] <= u'9' && r <= MaxRows; ++i)
        r = r * 10 + (ref[i].unicode() - u'0');
    if (letters == 0 || i != ref.size() || r == 0)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// The text of the current element (<t>, <si>, <is>, <v>), its runs joined and phonetic guides
// (<rPh>) left out.
std::string textOf(SheetXml& xml) {
    std::string text;
    const bool direct = xml.is("t") || xml.is("v"); // else its text is in <t> elements
    bool inT = false;
    for (int depth = 1; depth > 0;) {
        if (!xml.next())
            xml.fail("is damaged: an XML part ends early");
        if (xml.isStart()) {
            if (xml.is("rPh") || xml.is("phoneticPr")) {
                xml.skipElement();
                continue;
            }
            inT = xml.is("t");
            ++depth;
        } else if (xml.isEnd()) {
            inT = false;
            --depth;
        } else if (xml.isText() && (inT || (depth == 1 && direct))) {
            text += utf8(xml.text());
        }
    }
    return unescaped(std::move(text));
}

} // namespace

XlsxBook::XlsxBook(ZipArchive& archive)
    : archive_(archive) {
    SheetXml workbook(archive_, "xl/workbook.xml");
    while (workbook.next()) {
        if (!workbook.isStart())
            continue;
        if (workbook.is("workbookPr")) {
            const QStringView v = workbook.attribute("date1904");
            if (v == QLatin1String("1") || v == QLatin1String("true"))
                dates_ = DateSystem::From1904;
        } else if (workbook.is("sheet")) {
            names_.push_back(utf8(workbook.attribute("name")));
            relations_.push_back(utf8(workbook.attribute("id")));
        }
    }
    if (names_.empty())
        workbook.fail("is damaged: the workbook lists no sheet");
    readRelations();
}

XlsxBook::~XlsxBook() = default;

std::string XlsxBook::resolved(const std::string& target) const {
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    std::string path = "xl/" + target;
    for (std::size_t up; (up = path.find("/../")) != std::string::npos;) {
        const std::size_t before = path.rfind('/', up == 0 ? 0 : up - 1);
        path.erase(before == std::string::npos ? 0 : before + 1,
                   up + 4 - (before == std::string::npos ? 0 : before + 1));
    }
    return path;
}

void XlsxBook::readRelations() {
    const std::string part = "xl/_rels/workbook.xml.rels";
    if (!archive_.contains(part))
        throw InputError(archive_.name(), 0,
                         "is damaged: the workbook's list of parts is missing (" + part + ")");
    SheetXml rels(archive_, part);
    while (rels.next())
        if (rels.isStart() && rels.is("Relationship"))
            links_.push_back({utf8(rels.attribute("Id")), utf8(rels.attribute("Type")),
                              utf8(rels.attribute("Target")),
                              rels.attribute("TargetMode") == QLatin1String("External")});
    for (const Relation& link : links_) {
        if (link.external)
            continue; // never followed
        if (endsWith(link.type, "/sharedStrings") && archive_.contains(resolved(link.target)))
            readSharedStrings(resolved(link.target));
        else if (endsWith(link.type, "/styles") && archive_.contains(resolved(link.target)))
            readStyles(resolved(link.target));
    }
}

void XlsxBook::readSharedStrings(const std::string& part) {
    SheetXml xml(archive_, part);
    while (xml.next())
        if (xml.isStart() && xml.is("si"))
            strings_.push_back(textOf(xml));
}

void XlsxBook::readStyles(const std::string& part) {
    SheetXml xml(archive_, part);
    std::map<std::int32_t, std::string> codes;
    std::vector<std::int32_t> styles;
    bool inCellXfs = false;
    while (xml.next()) {
        if (xml.isStart() && xml.is("numFmt")) {
            codes[xml.attribute("numFmtId").toInt()] = utf8(xml.attribute("formatCode"));
        } else if (xml.isStart() && xml.is("cellXfs")) {
            inCellXfs = true;
        } else if (xml.isEnd() && xml.is("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStart() && xml.is("xf")) {
            styles.push_back(xml.attribute("numFmtId").toInt());
        }
    }
    std::map<std::int32_t, const NumberFormat*> made;
    for (const std::int32_t id : styles) {
        auto known = made.find(id);
        if (known == made.end()) {
            const auto custom = codes.find(id);
            const std::string code =
                custom != codes.end() ? custom->second : std::string(NumberFormat::builtIn(id));
            const NumberFormat* format = nullptr;
            if (code != "General" && code != "general" && !code.empty()) {
                formats_.push_back(std::make_unique<NumberFormat>(code));
                format = formats_.back().get();
            }
            known = made.emplace(id, format).first;
        }
        cellFormats_.push_back(known->second);
    }
}

bool XlsxBook::read(const std::string& choice, SheetRows& rows) {
    std::size_t sheet = names_.size();
    if (choice.empty()) {
        sheet = 0;
    } else {
        for (std::size_t i = 0; i < names_.size() && sheet == names_.size(); ++i)
            if (names_[i] == choice)
                sheet = i;
        const long number = sheetNumber(choice);
        if (sheet == names_.size() && number >= 1 && std::size_t(number) <= names_.size())
            sheet = std::size_t(number - 1);
    }
    if (sheet == names_.size())
        return false;
    const Relation* link = nullptr;
    for (const Relation& r : links_)
        if (r.id == relations_[sheet])
            link = &r;
    const std::string named = "sheet \"" + names_[sheet] + "\"";
    if (!link)
        throw InputError(archive_.name(), 0, "is damaged: " + named + " has no part");
    if (link->external)
        throw InputError(archive_.name(), 0,
                         named + " lies outside the file (" + link->target + "), which is never followed");
    if (!endsWith(link->type, "/worksheet"))
        throw InputError(archive_.name(), 0, named + " is a chart or dialog sheet, not a table of cells");
    const std::string part = resolved(link->target);
    if (!archive_.contains(part))
        throw InputError(archive_.name(), 0,
                         "is damaged: the part of " + named + " is missing (" + part + ")");
    readSheet(part, rows);
    return true;
}

void XlsxBook::readSheet(const std::string& part, SheetRows& rows) {
    SheetXml xml(archive_, part);
    std::int64_t row = -1, column = -1;
    auto failCell = [&](const std::string& what) {
        xml.fail("is damaged: " + what + " in cell " + SheetRows::columnName(column) +
                 std::to_string(row + 1));
    };
    while (xml.next()) {
        if (!xml.isStart())
            continue;
        if (xml.is("row")) {
            const QStringView r = xml.attribute("r");
            const std::int64_t at = r.isEmpty() ? row + 1 : r.toLongLong() - 1;
            if (at < 0 || at >= MaxRows)
                xml.fail("is damaged: a row number past the sheet's " + std::to_string(MaxRows) + " rows");
            row = at;
            column = -1;
        } else if (xml.is("c")) {
            const QStringView r = xml.attribute("r");
            std::int64_t cellRow = row, cellColumn = column + 1;
            if (!r.isEmpty() && !cellAt(r, cellRow, cellColumn))
                xml.fail("is damaged: \"" + utf8(r) + "\" is no cell name");
            if (cellColumn >= MaxColumns || cellRow < 0)
                xml.fail("is damaged: a cell past the sheet's last column or before its first row");
            if (cellRow != row)
                xml.fail("is damaged: cell " + utf8(r) + " stands in row " + std::to_string(row + 1));
            column = cellColumn;
            const std::string type = utf8(xml.attribute("t"));
            const QStringView style = xml.attribute("s");
            const std::size_t xf = style.isEmpty() ? 0 : style.toULong();
            std::string value;
            bool hasValue = false;
            for (const int level = xml.depth(); xml.nextStartIn(level);) {
                if (xml.is("v") || xml.is("is")) {
                    value = textOf(xml);
                    hasValue = true;
                } else {
                    xml.skipElement(); // a formula (never evaluated), extensions
                }
            }
            if (!hasValue)
                continue;
            if (type == "s") {
                std::size_t index = 0;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
                if (error != std::errc() || end != value.data() + value.size() || index >= strings_.size())
                    failCell("a shared string that is not there (" + value + " of " +
                             std::to_string(strings_.size()) + ")");
                rows.add(row, column, strings_[index], SheetRows::Kind::Other);
            } else if (type == "b") {
                rows.add(row, column, value == "1" || value == "true" ? "TRUE" : "FALSE",
                         SheetRows::Kind::Other);
            } else if (type == "str" || type == "inlineStr" || type == "e" || type == "d") {
                rows.add(row, column, value, SheetRows::Kind::Other);
            } else {
                double number = 0;
                const char* begin = value.data();
                while (begin < value.data() + value.size() && *begin == ' ')
                    ++begin;
                const auto [end, error] = std::from_chars(begin, value.data() + value.size(), number);
                if (error != std::errc() || end != value.data() + value.size()) {
                    rows.add(row, column, value, SheetRows::Kind::Other);
                    continue;
                }
                const NumberFormat* format = xf < cellFormats_.size() ? cellFormats_[xf] : nullptr;
                if (!format)
                    rows.add(row, column, generalNumber(number), SheetRows::Kind::Number);
                else
                    rows.add(row, column, format->format(number, dates_),
                             format->showsDate() ? SheetRows::Kind::Other : SheetRows::Kind::Number);
            }
        } else if (xml.is("mergeCell")) {
            const QStringView ref = xml.attribute("ref");
            const qsizetype colon = ref.indexOf(u':');
            std::int64_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (colon > 0 && cellAt(ref.left(colon), r1, c1) && cellAt(ref.mid(colon + 1), r2, c2))
                rows.merge(r1, c1, r2, c2);
        } else if (xml.is("hyperlinks") || xml.is("drawing") || xml.is("legacyDrawing") || xml.is("extLst")) {
            xml.skipElement();
        }
    }
}

} // namespace zp::table
