#include "table/CsvParser.h"

#include <cstring>

namespace zp::table {

namespace {

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

CsvParser::CsvParser(char separator, Quotes quotes, Handler& handler, std::uint64_t startOffset,
                     const SkippedLines& skipped)
    : separator_(separator)
    , quotes_(quotes)
    , skipped_(skipped)
    , handler_(handler)
    , state_(skipped.leadingLines > 0 ? State::LeadingLine : State::RowStart)
    , offset_(startOffset) {}

// Returns false so that callers can return its result directly; fields of the broken row that the
// handler already has get no rowEnd.
bool CsvParser::fail(Error error, std::int64_t line) {
    error_ = error;
    errorLine_ = line;
    return false;
}

void CsvParser::endField() {
    handler_.field(field_);
    field_.clear();
}

void CsvParser::endRow() {
    endField();
    handler_.rowEnd(rowStart_, rowLine_);
    state_ = State::RowStart;
}

// The common case: a run of bytes with no meaning of their own, taken whole. i is left on the
// run's last byte.
bool CsvParser::takePlainRun(std::string_view bytes, std::size_t& i, SeparatorEnds separatorEnds) {
    std::size_t end = i;
    // Eight bytes at a time while none of them means anything: most of a file is such runs.
    constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
    // A byte equal to c becomes 0 under the xor; subtracting 1 makes it 0xFF, whose high bit
    // survives the mask. The cast keeps a separator above 0x7F from being sign-extended.
    const auto holds = [](std::uint64_t word, char c) {
        const std::uint64_t x = word ^ (Ones * static_cast<unsigned char>(c));
        return (x - Ones) & ~x & Highs; // non-zero exactly when some byte of word is c
    };
    // Inside quotes a separator is plain text, so the fourth test just repeats the one for the
    // quote.
    const char other = separatorEnds == SeparatorEnds::Yes ? separator_ : '"';
    while (end + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + end, sizeof word);
        if (holds(word, '"') | holds(word, '\n') | holds(word, '\r') | holds(word, other))
            break;
        end += 8;
    }
    // Finds the exact stop within the word that ended the loop above, or takes the last bytes,
    // fewer than eight.
    while (end < bytes.size() && bytes[end] != '"' && !isLineEnd(bytes[end]) &&
           (separatorEnds == SeparatorEnds::No || bytes[end] != separator_))
        ++end;
    if (end == i)
        return false;
    field_.append(bytes.data() + i, end - i);
    afterCr_ = false;
    // The loop in feed adds one to i, which then lands on the byte that stopped the run.
    i = end - 1;
    return true;
}

bool CsvParser::feed(std::string_view bytes) {
    if (error_ != Error::None)
        return false;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        // An LF right after a CR ends the same line.
        const bool sameLine = afterCr_ && c == '\n';
        afterCr_ = c == '\r';
        const auto countLine = [&] {
            if (!sameLine)
                ++line_;
        };
        switch (state_) {
        case State::LeadingLine:
        case State::Comment:
            if (!isLineEnd(c)) { // the rest of the line at once
                const std::size_t end = bytes.find_first_of("\r\n", i);
                i = (end == std::string_view::npos ? n : end) - 1;
                afterCr_ = false;
                break;
            }
            countLine();
            if (state_ == State::Comment || line_ > skipped_.leadingLines)
                state_ = State::RowStart;
            break;
        case State::RowStart:
            if (isLineEnd(c)) {
                countLine(); // a blank line, or the LF of a CRLF that ended a row
                break;
            }
            if (skipped_.comment && c == *skipped_.comment) {
                state_ = State::Comment;
                break;
            }
            rowStart_ = offset_ + i;
            rowLine_ = line_;
            state_ = State::FieldStart;
            [[fallthrough]];
        case State::FieldStart:
            if (c == separator_) {
                endField();
            } else if (isLineEnd(c)) {
                endRow();
                countLine();
            } else if (c == '"') {
                state_ = State::Quoted;
                quoteLine_ = line_;
            } else {
                field_ += c;
                state_ = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            if (takePlainRun(bytes, i, SeparatorEnds::Yes))
                break;
            if (c == separator_) {
                endField();
                state_ = State::FieldStart;
            } else if (isLineEnd(c)) {
                endRow();
                countLine();
            } else { // a quote inside an unquoted field
                if (quotes_ == Quotes::Strict)
                    return fail(Error::StrayQuote, line_);
                field_ += c;
                if (strayToldLine_ != line_)
                    handler_.strayQuote(strayToldLine_ = line_);
            }
            break;
        }
        case State::Quoted: {
            if (takePlainRun(bytes, i, SeparatorEnds::No))
                break;
            if (c == '"') {
                state_ = State::QuoteInQuoted;
            } else {
                field_ += c;
                countLine();
            }
            break;
        }
        case State::QuoteInQuoted:
            if (c == '"') {
                field_ += '"';
                state_ = State::Quoted;
            } else if (c == separator_) {
                endField();
                state_ = State::FieldStart;
            } else if (isLineEnd(c)) {
                endRow();
                countLine();
            } else { // text after the closing quote: that quote was part of the text
                if (quotes_ == Quotes::Strict)
                    return fail(Error::StrayQuote, line_);
                field_ += '"';
                field_ += c;
                state_ = State::Unquoted;
                if (strayToldLine_ != line_)
                    handler_.strayQuote(strayToldLine_ = line_);
            }
            break;
        }
    }
    offset_ += n;
    return true;
}

bool CsvParser::finish() {
    if (error_ != Error::None)
        return false;
    switch (state_) {
    case State::LeadingLine:
    case State::Comment:
    case State::RowStart:
        break;
    case State::Quoted:
        return fail(Error::UnclosedQuote, quoteLine_);
    case State::FieldStart:
    case State::Unquoted:
    case State::QuoteInQuoted:
        endRow();
        break;
    }
    return true;
}

} // namespace zp::table
