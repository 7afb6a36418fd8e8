#include "table/XlsxBook.h"

#include "platform/core/OrderedJobs.h"
#include "platform/core/Processors.h"
#include "table/InputError.h"
#include "table/SheetXml.h"

#include <array>
#include <charconv>
#include <functional>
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

XlsxBook::RowRead XlsxBook::readRows(SheetXml& xml, const std::function<void(ReadRow&)>& sink) const {
    ReadRow current;
    bool open = false;
    RowRead merges;
    auto flush = [&] {
        if (open)
            sink(current);
        open = false;
    };
    std::int64_t column = -1;
    while (xml.next()) {
        if (!xml.isStart())
            continue;
        if (xml.is("row")) {
            flush();
            const QStringView r = xml.attribute("r");
            current.named = !r.isEmpty();
            current.row = current.named ? r.toLongLong() - 1 : -1;
            if (current.named && (current.row < 0 || current.row >= MaxRows))
                xml.fail("is damaged: a row number past the sheet's " + std::to_string(MaxRows) + " rows");
            current.cells.clear();
            open = true;
            column = -1;
        } else if (xml.is("c")) {
            const QStringView r = xml.attribute("r");
            ReadCell cell{-1, column + 1, {}, SheetRows::Kind::Other};
            if (!r.isEmpty() && !cellAt(r, cell.row, cell.column))
                xml.fail("is damaged: \"" + utf8(r) + "\" is no cell name");
            if (cell.column >= MaxColumns)
                xml.fail("is damaged: a cell past the sheet's last column");
            column = cell.column;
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
            if (!hasValue || !open)
                continue;
            if (type == "s") {
                std::size_t index = 0;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
                if (error != std::errc() || end != value.data() + value.size() || index >= strings_.size())
                    xml.fail("is damaged: a shared string that is not there (" + value + " of " +
                             std::to_string(strings_.size()) + ") in cell " + utf8(r));
                cell.text = strings_[index];
            } else if (type == "b") {
                cell.text = value == "1" || value == "true" ? "TRUE" : "FALSE";
            } else if (type == "str" || type == "inlineStr" || type == "e" || type == "d") {
                cell.text = std::move(value);
            } else {
                double number = 0;
                const char* begin = value.data();
                while (begin < value.data() + value.size() && *begin == ' ')
                    ++begin;
                const auto [end, error] = std::from_chars(begin, value.data() + value.size(), number);
                const NumberFormat* format = xf < cellFormats_.size() ? cellFormats_[xf] : nullptr;
                if (error != std::errc() || end != value.data() + value.size()) {
                    cell.text = std::move(value);
                } else if (!format) {
                    cell.text = generalNumber(number);
                    cell.kind = SheetRows::Kind::Number;
                } else {
                    cell.text = format->format(number, dates_);
                    cell.kind = format->showsDate() ? SheetRows::Kind::Other : SheetRows::Kind::Number;
                }
            }
            current.cells.push_back(std::move(cell));
        } else if (xml.is("mergeCell")) {
            const QStringView ref = xml.attribute("ref");
            const qsizetype colon = ref.indexOf(u':');
            std::array<std::int64_t, 4> range{};
            if (colon > 0 && cellAt(ref.left(colon), range[0], range[1]) &&
                cellAt(ref.mid(colon + 1), range[2], range[3]))
                merges.push_back(range);
        } else if (xml.is("hyperlinks") || xml.is("drawing") || xml.is("legacyDrawing") || xml.is("extLst")) {
            xml.skipElement();
        }
    }
    flush();
    return merges;
}

void XlsxBook::place(ReadRow& read, std::int64_t& row, SheetRows& rows) const {
    row = read.named ? read.row : row + 1;
    if (row >= MaxRows)
        throw InputError(archive_.name(), 0,
                         "is damaged: a row number past the sheet's " + std::to_string(MaxRows) + " rows");
    for (ReadCell& cell : read.cells) {
        if (cell.row >= 0 && cell.row != row)
            throw InputError(archive_.name(), 0,
                             "is damaged: cell " + SheetRows::columnName(cell.column) +
                                 std::to_string(cell.row + 1) + " stands in row " + std::to_string(row + 1));
        rows.add(row, cell.column, cell.text, cell.kind);
    }
}

void XlsxBook::readSheet(const std::string& part, SheetRows& rows) {
    if (readSheetInPieces(part, rows))
        return;
    SheetXml xml(archive_, part);
    std::int64_t row = -1;
    for (const auto& m : readRows(xml, [&](ReadRow& read) { place(read, row, rows); }))
        rows.merge(m[0], m[1], m[2], m[3]);
}

namespace {

constexpr std::size_t PieceBytes = std::size_t(1) << 19;

} // namespace

// A sheet's rows are most of its bytes and each row stands alone: the rows are cut into pieces
// at row tags and each piece read on a thread of its own inside a copy of the sheet's root tag
// (which declares its namespaces), the pieces taken back in order. A sheet whose start does not
// read plainly (no root or sheetData tag found, a document type declaration) is left to the
// one reader, as is a machine with one processor.
bool XlsxBook::readSheetInPieces(const std::string& part, SheetRows& rows) {
    const int processors = usableProcessors();
    if (processors < 2)
        return false;
    std::unique_ptr<ZipArchive::Entry> entry = archive_.open(part);
    std::string data;
    auto more = [&] { return entry->appendTo(data); };
    // The root tag and the sheetData tag.
    std::size_t at = 0;
    std::string root, rootName, prefix;
    for (;;) {
        const std::size_t lt = data.find('<', at);
        const std::size_t end = lt == std::string::npos ? lt : SheetXml::markupEnd(data, lt);
        if (end == std::string::npos) {
            if (!more())
                return false;
            continue;
        }
        const std::string_view tag = std::string_view(data).substr(lt, end - lt);
        at = end;
        if (tag.substr(0, 2) == "<?" || tag.substr(0, 4) == "<!--")
            continue;
        if (tag.substr(0, 2) == "<!" || tag.substr(0, 2) == "</")
            return false; // a declaration, or no root yet: the one reader tells it
        if (root.empty()) {
            if (tag.substr(tag.size() - 2) == "/>")
                return false;
            root = std::string(tag);
            rootName = std::string(tag.substr(1, tag.find_first_of(" \t\r\n/>", 1) - 1));
            const std::size_t colon = rootName.find(':');
            prefix = colon == std::string::npos ? std::string() : rootName.substr(0, colon + 1);
            continue;
        }
        if (SheetXml::isTag(tag, 0, prefix + "sheetData")) {
            if (tag.substr(tag.size() - 2) == "/>")
                return false;
            break;
        }
    }
    const std::string rowTag = prefix + "row";
    const std::string bodyEnd = "</" + prefix + "sheetData>";
    const std::string rootEnd = "</" + rootName + ">";
    const QByteArray rootStart = QByteArray::fromStdString(root);

    struct Piece {
        QByteArray xml;
        std::vector<ReadRow> rows;
    };
    const std::string name = archive_.name();
    OrderedJobs<Piece> pieces(
        std::min(processors, 8), JobThreads<Piece>::Start::AsJobsCome,
        [this, name, part] {
            return [this, name, part](Piece& piece) {
                SheetXml xml(name, part, piece.xml);
                readRows(xml, [&](ReadRow& read) { piece.rows.push_back(std::move(read)); });
                piece.xml = QByteArray();
            };
        },
        2);
    std::int64_t row = -1;
    auto take = [&](Piece& piece) {
        for (ReadRow& read : piece.rows)
            place(read, row, rows);
    };
    auto submit = [&](std::size_t from, std::size_t to) {
        if (to > from)
            pieces.submit({rootStart + QByteArray(data.data() + from, qsizetype(to - from)) +
                               QByteArray::fromStdString(rootEnd),
                           {}},
                          take);
    };
    std::size_t pieceStart = at;
    for (;;) {
        const std::size_t lt = data.find('<', at);
        const std::size_t end = lt == std::string::npos ? lt : SheetXml::markupEnd(data, lt);
        if (end == std::string::npos) {
            // Keep what is not yet in a piece, then read on.
            data.erase(0, pieceStart);
            at -= pieceStart;
            pieceStart = 0;
            if (!more()) {
                SheetXml truncated(name, part, QByteArray::fromStdString(data));
                truncated.fail("is damaged: an XML part ends early");
            }
            continue;
        }
        if (SheetXml::isTag(data, lt, rowTag) && lt - pieceStart >= PieceBytes) {
            submit(pieceStart, lt);
            pieceStart = lt;
        } else if (std::string_view(data).substr(lt, bodyEnd.size()) == bodyEnd) {
            submit(pieceStart, lt);
            pieces.drain(take);
            data.erase(0, lt);
            while (more()) {
            }
            SheetXml tail(name, part,
                          rootStart + "<" + QByteArray::fromStdString(prefix) + "sheetData>" +
                              QByteArray::fromStdString(data));
            for (const auto& m : readRows(tail, [](ReadRow&) {}))
                rows.merge(m[0], m[1], m[2], m[3]);
            return true;
        }
        at = end;
    }
}

} // namespace zp::table
