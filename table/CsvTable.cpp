#include "table/CsvTable.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <limits>
#include <string_view>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Interruption.h"
#include "platform/core/Utf8Text.h"
#include "table/ControlCharacters.h"
#include "table/InputError.h"
#include "table/InputFile.h"
#include "table/NumberText.h"
#include "table/RepairWarning.h"

namespace zp::table {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<char, 4> CommonSeparators{',', ';', '\t', '|'};
// Bytes the index pass reads at a time; the separator is detected from the first row in the
// first of them.
constexpr std::size_t ChunkBytes = std::size_t(1) << 20;
// "The first lines": what separator hints are judged on, and where an error names the
// separator it read with.
constexpr std::size_t SampleBytes = 64 * 1024;
constexpr std::int64_t SampleRows = 100;

CsvTable::IndexedHookForTesting indexedHook = nullptr;

std::string plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whether text, the start of an input, reads as a table with this separator: at least two
// fields a row, every row as many as the first, every quote where it belongs. A row cut off
// by the end of the sample does not count.
bool readsCleanly(std::string_view text, char separator, bool cut) {
    struct Counter final : CsvParser::Handler {
        std::size_t fields = 0, first = 0;
        std::int64_t rows = 0;
        bool even = true;
        void field(std::string_view) override { ++fields; }
        void rowEnd(std::uint64_t, std::int64_t) override {
            if (rows++ == 0)
                first = fields;
            else if (fields != first)
                even = false;
            fields = 0;
        }
        void strayQuote(std::int64_t) override {}
    } counter;
    if (cut) { // up to the last line end
        const std::size_t end = text.find_last_of("\r\n");
        text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    }
    CsvParser parser(separator, CsvParser::Quotes::Strict, counter);
    const bool fine = parser.feed(text) && (parser.finish() || cut);
    return fine && counter.rows > 0 && counter.first >= 2 && counter.even;
}

} // namespace

struct CsvTable::Impl final : CsvParser::Handler {
    InputFile file;
    const std::string& path; // the name messages use
    char separator = ',';
    bool separatorDetected = false;
    Header headerMode = Header::FirstRow;
    CsvParser::Quotes quotes = CsvParser::Quotes::Lenient;
    std::string sample; // the input's first bytes, for separator hints
    bool sampleCut = false;
    std::vector<std::string> headers;
    std::vector<std::uint64_t> rowStarts; // data rows only
    // Per column: the conventions every non-empty cell so far is a number in (PointBit and
    // CommaBit), and whether any is.
    static constexpr unsigned char PointBit = 1, CommaBit = 2;
    unsigned char allowed = PointBit | CommaBit;
    std::vector<unsigned char> conventions;
    std::vector<char> numberSeen;
    std::vector<std::string> warnings;

    // The read-through's state.
    // Whether every chunk read so far is valid UTF-8: a field, which lies between ASCII
    // delimiters and may span chunks, then is, and needs no check of its own.
    bool chunkValid = true;
    std::int64_t rowsEnded = 0; // the header row included
    std::size_t fieldIndex = 0; // fields so far in the current row
    bool invalidUtf8 = false;
    std::int64_t tooLong = 0, tooLongFirstLine = 0;
    std::size_t tooLongFields = 0;
    RepairWarning repaired, strayQuotes;
    std::vector<std::string> firstRow;
    // Control characters: once a chunk holds one, each field is looked at for its own, so that
    // input without them costs one quick pass. Per column, the line of its first (0: none).
    bool controlsSeen = false;
    std::vector<std::int64_t> controlLines;
    const CsvParser* indexParser = nullptr; // the index pass's, for the line a field ends on

    // The row being read back.
    std::int32_t cachedRow = 0;
    std::vector<std::string> cells;
    // The bytes of the rows read ahead, from blockFirst on: rows are asked for in order, and one
    // read (and one check that the file is unchanged) for a stretch of rows costs far less than
    // one for each.
    std::string block;
    std::int32_t blockFirst = 0, blockEnd = 0; // rows blockFirst..blockEnd - 1
    std::uint64_t blockStart = 0;              // the file offset of block[0]
    bool blockValid = false;                   // valid UTF-8 as a whole, so is every cell

    Impl(const std::string& p, const Options& options)
        : file(p)
        , path(file.name())
        , headerMode(options.header)
        , quotes(options.quotes)
        , allowed(!options.decimalMark                            ? PointBit | CommaBit
                  : *options.decimalMark == DecimalMark::Point ? PointBit
                                                                : CommaBit) {
        std::vector<char> chunk(std::min(ChunkBytes, file.size()));
        if (!file.read(chunk.data(), chunk.size(), 0))
            throw changed();
        const std::string_view first(chunk.data(), chunk.size());
        // UTF-32LE's mark begins with UTF-16LE's: the longer one is looked for first.
        using namespace std::string_view_literals;
        if (first.substr(0, 4) == "\xFF\xFE\0\0"sv || first.substr(0, 4) == "\0\0\xFE\xFF"sv)
            throw InputError(path, 0,
                             "the text is UTF-32; save it as UTF-8 (iconv -f UTF-32 -t UTF-8 converts it)");
        if (first.substr(0, 2) == "\xFF\xFE" || first.substr(0, 2) == "\xFE\xFF")
            throw InputError(path, 0,
                             "the text is UTF-16; save it as UTF-8 (iconv -f UTF-16 -t UTF-8 converts it)");
        const std::size_t begin =
            first.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
        const std::string_view body = first.substr(begin);
        sample = std::string(body.substr(0, SampleBytes));
        sampleCut = body.size() > SampleBytes || file.size() > chunk.size();
        separatorDetected = !options.separator;
        separator = options.separator ? *options.separator : detectSeparator(p, body);
        readThrough(chunk, begin);
        if (!file.unchanged())
            throw changed();
        if (indexedHook)
            indexedHook(p);
    }

    // The input's fault, not ours: the command tells it as bad input.
    Failure changed() const { return failures::gridChanged(path); }

    std::int32_t columns() const { return static_cast<std::int32_t>(headers.size()); }

    std::size_t columnsKnown() const {
        return rowsEnded == 0 ? std::numeric_limits<std::size_t>::max() : headers.size();
    }

    // CsvParser::Handler, for the index pass.
    void field(std::string_view text) override {
        if (!invalidUtf8 && !chunkValid && !utf8::isValid(text))
            invalidUtf8 = true;
        const std::size_t c = fieldIndex++;
        if (controlsSeen)
            noteControl(c, text);
        if (rowsEnded == 0) {
            firstRow.emplace_back(text);
            if (headerMode == Header::FirstRow)
                return;
        }
        if (c >= columnsKnown())
            return;
        if (c >= conventions.size()) {
            conventions.resize(c + 1, allowed);
            numberSeen.resize(c + 1, 0);
        }
        if (!text.empty() && conventions[c]) {
            const NumberConventions found = numberConventions(text);
            conventions[c] &= static_cast<unsigned char>((found.point ? PointBit : 0) | (found.comma ? CommaBit : 0));
            numberSeen[c] = numberSeen[c] || conventions[c];
        }
    }

    void rowEnd(std::uint64_t start, std::int64_t line) override {
        if (rowsEnded == 0) {
            headers.clear();
            for (std::size_t c = 0; c < firstRow.size(); ++c)
                headers.push_back(headerMode == Header::FirstRow ? utf8::repaired(firstRow[c])
                                                                 : "Column " + std::to_string(c + 1));
        } else if (fieldIndex > headers.size()) {
            if (tooLong++ == 0) {
                tooLongFirstLine = line;
                tooLongFields = fieldIndex;
            }
        }
        if (invalidUtf8)
            repaired.note(line);
        invalidUtf8 = false;
        fieldIndex = 0;
        if (rowsEnded++ == 0 && headerMode == Header::FirstRow)
            return;
        if (rowStarts.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
            throw InputError(path, line, "more rows than a report can hold");
        rowStarts.push_back(start);
    }

    void strayQuote(std::int64_t line) override { strayQuotes.note(line); }

    // The line of a field's first control character: the parser stands on the field's last
    // line, less the line ends that follow the character (a CRLF is one).
    void noteControl(std::size_t column, std::string_view text) {
        if (column < controlLines.size() && controlLines[column] != 0)
            return;
        const std::size_t at = controls::firstLeftOut(text);
        if (at == std::string_view::npos)
            return;
        std::int64_t after = 0;
        for (std::size_t i = at + 1; i < text.size(); ++i)
            after += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        if (column >= controlLines.size())
            controlLines.resize(column + 1, 0);
        controlLines[column] = indexParser->line() - after;
    }

    // What an error about line adds: the separator it was read with, if detected, and another
    // that would read the first lines cleanly.
    // A warning tells the separator only along with a better one.
    enum class Told { Always, WithBetter };
    std::string separatorNote(std::int64_t line, Told told = Told::Always) const {
        std::string better;
        if (!readsCleanly(sample, separator, sampleCut))
            for (const char other : CommonSeparators)
                if (other != separator && readsCleanly(sample, other, sampleCut)) {
                    better = "the first lines read cleanly with --separator " + separatorName(other);
                    break;
                }
        if (told == Told::WithBetter && better.empty())
            return {};
        std::string note;
        const bool early = line <= SampleRows || line <= std::count(sample.begin(), sample.end(), '\n') + 1;
        if (separatorDetected && early)
            note = "the separator is " + separatorName(separator) + ", detected from the first line";
        if (!better.empty())
            note += (note.empty() ? "" : "; ") + better;
        return note.empty() ? note : " (" + note + ")";
    }

    [[noreturn]] void failParse(const CsvParser& parser) const {
        const std::int64_t line = parser.errorLine();
        if (parser.error() == CsvParser::Error::UnclosedQuote)
            throw InputError(path, line,
                             "unterminated quoted field: its closing quote is missing" + separatorNote(line));
        throw InputError(path, line,
                         "malformed quotes: a field with quotes must be quoted whole, each quote inside it "
                         "doubled (--strict is on)" +
                             separatorNote(line));
    }

    // chunk holds the file's first bytes; the rest is read into it as the parse goes on.
    void readThrough(std::vector<char>& chunk, std::size_t begin) {
        CsvParser parser(separator, quotes, *this, begin);
        indexParser = &parser;
        std::uint64_t chunkAt = 0; // where in the file chunk starts
        std::size_t chunkLength = chunk.size();
        std::size_t pos = begin;
        for (;;) {
            // A chunk ends where a character does (what is cut off begins the next), so that
            // text that is valid reads as valid chunk by chunk.
            const bool last = chunkAt + chunkLength >= file.size();
            const std::size_t fed =
                last ? chunkLength : std::max(pos + 1, utf8::completeLength(std::string_view(chunk.data(), chunkLength)));
            const std::string_view bytes(chunk.data() + pos, fed - pos);
            chunkValid = chunkValid && utf8::isValid(bytes);
            controlsSeen = controlsSeen || controls::firstLeftOut(bytes) != std::string_view::npos;
            if (!parser.feed(bytes))
                failParse(parser);
            chunkAt += fed;
            if (chunkAt >= file.size())
                break;
            if (Interruption::caught() != 0) // a large file takes seconds: stop between chunks
                throw InputError(path, 0, "interrupted");
            chunkLength = std::min<std::uint64_t>(chunk.size(), file.size() - chunkAt);
            if (!file.read(chunk.data(), chunkLength, chunkAt))
                throw changed();
            pos = 0;
        }
        if (!parser.finish())
            failParse(parser);
        indexParser = nullptr;

        if (rowsEnded == 0)
            throw InputError(path, 0, "no rows to print (the file is empty)");
        if (tooLong > 0)
            throw InputError(path, tooLongFirstLine,
                             "row has " + plural(std::int64_t(tooLongFields), "field", "fields") + ", the first row " +
                                 plural(std::int64_t(headers.size()), "field", "fields") + " (" +
                                 plural(tooLong, "row", "rows") + " with too many fields, the first here)" +
                                 separatorNote(tooLongFirstLine));
        if (!strayQuotes.empty())
            warnings.push_back(strayQuotes.text(path, RepairWarning::Unit::Line,
                                                "a stray quote is taken as text (--strict refuses it)") +
                               separatorNote(strayQuotes.first(), Told::WithBetter));
        if (!repaired.empty())
            warnings.push_back(repaired.text(path, RepairWarning::Unit::Line, "invalid UTF-8 repaired"));
        conventions.resize(headers.size(), allowed);
        numberSeen.resize(headers.size(), 0);
        cells.resize(headers.size());
    }

    // Collects one row's cells as it is read back.
    struct RowReader final : CsvParser::Handler {
        std::vector<std::string>& cells;
        std::size_t count = 0;
        std::size_t rows = 0;
        explicit RowReader(std::vector<std::string>& c)
            : cells(c) {}
        void field(std::string_view text) override {
            if (count < cells.size())
                cells[count].assign(text);
            ++count;
        }
        void rowEnd(std::uint64_t, std::int64_t) override { ++rows; }
        void strayQuote(std::int64_t) override {}
    };

    const std::vector<std::string>& read(std::int32_t r) {
        if (r < 1 || r > std::int32_t(rowStarts.size()))
            throw failures::indexOutOfRange("row", r, std::int64_t(rowStarts.size()));
        if (r == cachedRow)
            return cells;
        cachedRow = 0;
        if (r < blockFirst || r >= blockEnd)
            readAhead(r);
        const std::uint64_t start = rowStart(r);
        const std::string_view bytes =
            std::string_view(block).substr(std::size_t(start - blockStart), std::size_t(rowStart(r + 1) - start));
        RowReader reader(cells);
        CsvParser parser(separator, quotes, reader);
        // The index pass found one row of at most columnCount() fields in these bytes; anything
        // else is a file rewritten since.
        if (!parser.feed(bytes) || !parser.finish() || reader.rows != 1 || reader.count > cells.size())
            throw changed();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c >= reader.count)
                cells[c].clear();
            else if (!blockValid && !utf8::isValid(cells[c]))
                cells[c] = utf8::repaired(cells[c]);
        }
        cachedRow = r;
        return cells;
    }

    // Where row r starts; the file's end for the row after the last.
    std::uint64_t rowStart(std::int32_t r) const {
        return std::size_t(r) <= rowStarts.size() ? rowStarts[std::size_t(r) - 1] : file.size();
    }

    // Rows from r on, as many as fit in a read of ReadAhead bytes (row r whatever its length).
    void readAhead(std::int32_t r) {
        constexpr std::uint64_t ReadAhead = 64 * 1024;
        const std::int32_t last = std::int32_t(rowStarts.size());
        std::int32_t end = r + 1;
        while (end <= last && rowStart(end + 1) - rowStart(r) <= ReadAhead)
            ++end;
        blockFirst = blockEnd = 0;
        const std::uint64_t start = rowStart(r);
        block.resize(std::size_t(rowStart(end) - start));
        if (!file.unchanged() || !file.read(block.data(), block.size(), start))
            throw changed();
        blockFirst = r;
        blockEnd = end;
        blockStart = start;
        blockValid = utf8::isValid(block);
    }
};

CsvTable::CsvTable(const std::string& path, const Options& options)
    : impl_(std::make_unique<Impl>(path, options)) {}
CsvTable::~CsvTable() = default;

void CsvTable::setIndexedHookForTesting(IndexedHookForTesting hook) { indexedHook = hook; }

char CsvTable::separator() const { return impl_->separator; }
const std::vector<std::string>& CsvTable::warnings() const { return impl_->warnings; }

std::string CsvTable::separatorName(char separator) {
    if (separator == '\t')
        return "tab";
    return std::string("'") + separator + "'";
}

char CsvTable::detectSeparator(const std::string& path, std::string_view text) {
    const auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               std::equal(suffix.rbegin(), suffix.rend(), path.rbegin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
               });
    };
    if (endsWith(".tsv") || endsWith(".tab"))
        return '\t';
    // The first row, quoted parts left out: "Name, full";"City" holds one separator, ';'.
    std::array<std::ptrdiff_t, CommonSeparators.size()> counts{};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            for (std::size_t i = 0; i < CommonSeparators.size(); ++i)
                counts[i] += c == CommonSeparators[i];
    }
    char best = ',';
    std::ptrdiff_t bestCount = 0;
    for (std::size_t i = 0; i < CommonSeparators.size(); ++i)
        if (counts[i] > bestCount) {
            best = CommonSeparators[i];
            bestCount = counts[i];
        }
    return best;
}

std::int32_t CsvTable::columnCount() const { return impl_->columns(); }

const std::string& CsvTable::header(std::int32_t column) const {
    if (column < 1 || column > impl_->columns())
        throw failures::indexOutOfRange("column", column, impl_->columns());
    return impl_->headers[std::size_t(column) - 1];
}

std::int32_t CsvTable::rowCount() const { return static_cast<std::int32_t>(impl_->rowStarts.size()); }

bool CsvTable::numeric(std::int32_t column) const {
    if (column < 1 || column > impl_->columns())
        throw failures::indexOutOfRange("column", column, impl_->columns());
    const std::size_t c = std::size_t(column) - 1;
    return impl_->conventions[c] && impl_->numberSeen[c];
}

DecimalMark CsvTable::decimalMark(std::int32_t column) const {
    if (column < 1 || column > impl_->columns())
        throw failures::indexOutOfRange("column", column, impl_->columns());
    switch (impl_->conventions[std::size_t(column) - 1]) {
    case Impl::PointBit:
        return DecimalMark::Point;
    case Impl::CommaBit:
        return DecimalMark::Comma;
    default: // either way, or no number at all
        return std::localeconv()->decimal_point[0] == ',' ? DecimalMark::Comma : DecimalMark::Point;
    }
}

const std::vector<std::string>& CsvTable::row(std::int32_t row) { return impl_->read(row); }

std::string CsvTable::firstLeftOutControl(const std::vector<std::int32_t>& columns) const {
    std::int64_t first = 0;
    for (const std::int32_t column : columns)
        if (column >= 1 && std::size_t(column) <= impl_->controlLines.size())
            if (const std::int64_t line = impl_->controlLines[std::size_t(column) - 1];
                line != 0 && (first == 0 || line < first))
                first = line;
    return first == 0 ? std::string() : "on line " + std::to_string(first);
}

} // namespace zp::table
