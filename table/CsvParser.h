#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp::table {

// The lines of a CSV text that hold no row (see CsvParser).
struct SkippedLines {
    std::int64_t leadingLines = 0;
    std::optional<char> comment;
};

// Reads CSV text (RFC 4180) fed to it piece by piece, in any split: fields separated by one
// character, rows ended by LF, CR or CRLF, a field in double quotes holding separators, line
// breaks and doubled quotes. Blank lines hold no row. Lines count from 1 and every line end
// counts, inside quotes too.
//
// Quotes::Lenient takes a quote that does not follow the rules as the text it is, as spreadsheet
// programs do: one inside an unquoted field (12" pipe), and one that would close a quoted field
// but is followed by more text ("a"b reads a"b, going on unquoted). Each such line is told to
// the handler. Quotes::Strict refuses both. Both refuse a quoted field that is never closed.
//
// Lines that hold no row: SkippedLines::leadingLines lines at the start of the text, whatever they
// hold, and each line that starts with SkippedLines::comment where a row could start, so that a
// comment character at the start of a line inside a quoted field is text. Both count as lines.
class CsvParser final {
public:
    enum class Quotes { Lenient, Strict };
    enum class Error { None, StrayQuote, UnclosedQuote };

    class Handler {
    public:
        virtual void field(std::string_view text) = 0;
        // start: the offset of the row's first byte, as counted by feed(); line: its first line.
        virtual void rowEnd(std::uint64_t start, std::int64_t line) = 0;
        virtual void strayQuote(std::int64_t line) = 0;

    protected:
        ~Handler() = default;
    };

    CsvParser(char separator, Quotes quotes, Handler& handler, std::uint64_t startOffset = 0,
              const SkippedLines& skipped = {});

    // False once the text is malformed; error() and errorLine() then say how and where, and the
    // parser takes nothing more.
    bool feed(std::string_view bytes);
    // The end of the text: ends the last row; false for a quoted field never closed.
    bool finish();

    Error error() const { return error_; }
    std::int64_t errorLine() const { return errorLine_; }
    std::int64_t line() const { return line_; }

private:
    enum class State { LeadingLine, Comment, RowStart, FieldStart, Unquoted, Quoted, QuoteInQuoted };

    enum class SeparatorEnds { Yes, No }; // inside quotes a separator is text
    bool takePlainRun(std::string_view bytes, std::size_t& i, SeparatorEnds separatorEnds);
    void endField();
    void endRow();
    bool fail(Error error, std::int64_t line);

    char separator_;
    Quotes quotes_;
    SkippedLines skipped_;
    Handler& handler_;
    State state_ = State::RowStart;
    std::string field_;
    std::uint64_t offset_;
    std::uint64_t rowStart_ = 0;
    std::int64_t line_ = 1;
    std::int64_t rowLine_ = 1;
    std::int64_t quoteLine_ = 0;     // where the open quoted field began
    std::int64_t strayToldLine_ = 0; // the last line told as holding a stray quote
    bool afterCr_ = false;           // the previous byte was a CR: an LF now ends no other line
    Error error_ = Error::None;
    std::int64_t errorLine_ = 0;
};

} // namespace zp::table
