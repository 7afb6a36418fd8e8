#include "table/CsvTable.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Interruption.h"
#include "platform/core/Utf8Text.h"
#include "table/ControlCharacters.h"
#include "table/CsvColumnKinds.h"
#include "table/CsvRowIndex.h"
#include "table/CsvSniffer.h"
#include "table/Decompression.h"
#include "table/InputError.h"
#include "table/InputFile.h"
#include "table/RepairWarning.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace zp::table {

namespace {

// Bytes the index pass reads at a time; the separator is detected from the first row in the
// first of them.
constexpr std::size_t ChunkBytes = std::size_t(1) << 20;

CsvTable::IndexedHookForTesting indexedHook = nullptr;

std::string plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

struct CsvTable::Impl final : CsvParser::Handler {
    InputFile file;
    const std::string& path; // the name messages use
    Header headerMode = Header::FirstRow;
    CsvParser::Quotes quotes = CsvParser::Quotes::Lenient;
    SkippedLines skipped;
    Ragged ragged = Ragged::Refuse;
    std::vector<char> chunk; // the input's first bytes, then each chunk of the index pass
    CsvSniffer sniffer;
    std::vector<std::string> headers;
    CsvRowIndex index; // data rows only
    CsvColumnKinds kinds;
    std::vector<std::string> warnings;

    // The read-through's state.
    // Whether every chunk read so far is valid UTF-8: a field, which lies between ASCII
    // delimiters and may span chunks, then is, and needs no check of its own.
    bool chunkValid = true;
    std::int64_t rowsEnded = 0; // the header row included
    std::size_t fieldIndex = 0; // fields so far in the current row
    std::size_t widest = 0;     // the most fields of a row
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

    Impl(const std::string& p, const Options& options)
        : file(p)
        , path(file.name())
        , headerMode(options.header)
        , quotes(options.quotes)
        , skipped(options.skipped)
        , ragged(options.ragged)
        , chunk(firstChunk())
        , sniffer(path, file.compression() == Compression::None ? p : Decompression::withoutSuffix(p),
                  std::string_view(chunk.data(), chunk.size()),
                  file.size() > chunk.size() ? CsvSniffer::Input::MoreFollows : CsvSniffer::Input::Whole,
                  options.separator, skipped)
        , index(file, sniffer.separator(), quotes, skipped.comment)
        , kinds(options.decimalMark) {
        readThrough(sniffer.textStart());
        std::vector<char>().swap(chunk);
        if (!file.unchanged())
            throw changed();
        if (indexedHook)
            indexedHook(p);
    }

    std::vector<char> firstChunk() const {
        std::vector<char> bytes(std::min(ChunkBytes, file.size()));
        if (!file.read(bytes.data(), bytes.size(), 0))
            throw changed();
        return bytes;
    }

    // The input's fault, not ours: the command tells it as bad input.
    Failure changed() const { return failures::gridChanged(path); }

    std::int32_t columns() const { return static_cast<std::int32_t>(headers.size()); }

    std::size_t checked(std::int32_t column) const {
        if (column < 0 || column >= columns())
            throw failures::indexOutOfRange("column", column, columns());
        return std::size_t(column);
    }

    // The columns a field may fall in: any in the first row, or when padding, else the first
    // row's (the longer rows refuse the file).
    std::size_t columnsKnown() const {
        return rowsEnded == 0 || ragged == Ragged::Pad ? std::numeric_limits<std::size_t>::max()
                                                       : headers.size();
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
        kinds.note(c, text);
    }

    void rowEnd(std::uint64_t start, std::int64_t line) override {
        if (rowsEnded == 0) {
            headers.clear();
            for (std::size_t c = 0; c < firstRow.size(); ++c)
                headers.push_back(headerMode == Header::FirstRow ? utf8::repaired(firstRow[c])
                                                                 : "Column " + std::to_string(c + 1));
        } else if (fieldIndex > headers.size() && ragged == Ragged::Refuse) {
            if (tooLong++ == 0) {
                tooLongFirstLine = line;
                tooLongFields = fieldIndex;
            }
        }
        if (invalidUtf8)
            repaired.note(line);
        invalidUtf8 = false;
        widest = std::max(widest, fieldIndex);
        fieldIndex = 0;
        if (rowsEnded++ == 0 && headerMode == Header::FirstRow)
            return;
        if (index.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
            throw InputError(path, line, "more rows than a report can hold");
        index.add(start);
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

    std::string separatorNote(std::int64_t line, CsvSniffer::Told told = CsvSniffer::Told::Always) const {
        return sniffer.separatorNote(line, told);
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

    // A first row that starts with '#' is most likely a comment, unless comments are skipped.
    std::string commentNote() const {
        if (skipped.comment || firstRow.empty() || firstRow.front().substr(0, 1) != "#")
            return {};
        return " (the first row starts with '#': --comment '#' skips such comment lines)";
    }

    // chunk holds the file's first bytes; the rest is read into it as the parse goes on.
    void readThrough(std::size_t begin) {
        CsvParser parser(sniffer.separator(), quotes, *this, begin, skipped);
        indexParser = &parser;
        std::uint64_t chunkAt = 0; // where in the file chunk starts
        std::size_t chunkLength = chunk.size();
        std::size_t pos = begin;
        for (;;) {
            // A chunk ends where a character does (what is cut off begins the next), so that
            // text that is valid reads as valid chunk by chunk.
            const bool last = chunkAt + chunkLength >= file.size();
            const std::size_t fed =
                last ? chunkLength
                     : std::max(pos + 1, utf8::completeLength(std::string_view(chunk.data(), chunkLength)));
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
            throw InputError(path, 0,
                             parser.line() > 1 && (skipped.leadingLines > 0 || skipped.comment)
                                 ? "no rows to print (every line is skipped or a comment)"
                                 : "no rows to print (the file is empty)");
        if (tooLong > 0)
            throw InputError(path, tooLongFirstLine,
                             "row has " + plural(std::int64_t(tooLongFields), "field", "fields") +
                                 ", the first row " +
                                 plural(std::int64_t(headers.size()), "field", "fields") + " (" +
                                 plural(tooLong, "row", "rows") +
                                 " with too many fields, the first here; --ragged pad gives every row "
                                 "as many columns as the widest)" +
                                 separatorNote(tooLongFirstLine) + commentNote());
        // Padded: the columns past the first row's are named by their numbers.
        for (std::size_t c = headers.size(); c < widest; ++c)
            headers.push_back("Column " + std::to_string(c + 1));
        if (!strayQuotes.empty())
            warnings.push_back(strayQuotes.text(path, RepairWarning::Unit::Line,
                                                "a stray quote is taken as text (--strict refuses it)") +
                               separatorNote(strayQuotes.first(), CsvSniffer::Told::WithBetter));
        if (!repaired.empty())
            warnings.push_back(repaired.text(path, RepairWarning::Unit::Line, "invalid UTF-8 repaired"));
        kinds.setColumns(headers.size());
        index.setColumns(headers.size());
    }
};

CsvTable::CsvTable(const std::string& path, const Options& options)
    : impl_(std::make_unique<Impl>(path, options)) {}
CsvTable::~CsvTable() = default;

void CsvTable::setIndexedHookForTesting(IndexedHookForTesting hook) {
    indexedHook = hook;
}

char CsvTable::separator() const {
    return impl_->sniffer.separator();
}
const std::vector<std::string>& CsvTable::warnings() const {
    return impl_->warnings;
}

std::int32_t CsvTable::columnCount() const {
    return impl_->columns();
}

const std::string& CsvTable::header(std::int32_t column) const {
    return impl_->headers[impl_->checked(column)];
}

std::int32_t CsvTable::rowCount() const {
    return static_cast<std::int32_t>(impl_->index.size());
}

bool CsvTable::numeric(std::int32_t column) const {
    return impl_->kinds.numeric(impl_->checked(column));
}

DecimalMark CsvTable::decimalMark(std::int32_t column) const {
    return impl_->kinds.decimalMark(impl_->checked(column));
}

const std::vector<std::string>& CsvTable::row(std::int32_t row) {
    return impl_->index.read(row);
}

std::string CsvTable::firstLeftOutControl(const std::vector<std::int32_t>& columns) const {
    std::int64_t first = 0;
    for (const std::int32_t column : columns)
        if (column >= 0 && std::size_t(column) < impl_->controlLines.size())
            if (const std::int64_t line = impl_->controlLines[std::size_t(column)];
                line != 0 && (first == 0 || line < first))
                first = line;
    return first == 0 ? std::string() : "on line " + std::to_string(first);
}

} // namespace zp::table
