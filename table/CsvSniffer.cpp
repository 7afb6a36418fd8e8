#include "table/CsvSniffer.h"

#include "table/CsvParser.h"
#include "table/InputError.h"

#include <algorithm>
#include <array>

namespace zp::table {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<char, 4> CommonSeparators{',', ';', '\t', '|'};
// "The first lines": what separator hints are judged on, and where an error names the
// separator it read with.
constexpr std::size_t SampleBytes = 64 * 1024;
constexpr std::int64_t SampleRows = 100;

// Whether text, the start of an input, reads as a table with this separator: at least two
// fields a row, every row as many as the first, every quote where it belongs. A row cut off
// by the end of the sample does not count.
bool readsCleanly(std::string_view text, char separator, bool cut, const SkippedLines& skipped) {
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
    CsvParser parser(separator, CsvParser::Quotes::Strict, counter, 0, skipped);
    const bool fine = parser.feed(text) && (parser.finish() || cut);
    return fine && counter.rows > 0 && counter.first >= 2 && counter.even;
}

// Where the first line that may hold a row starts: after the leading lines skipped, comment
// lines and blank lines. No quote can have opened before it.
std::size_t firstRowLine(std::string_view text, const SkippedLines& skipped) {
    std::size_t at = 0;
    const auto nextLine = [&] {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            return false;
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        return true;
    };
    for (std::int64_t line = 0; line < skipped.leadingLines; ++line)
        if (!nextLine())
            return text.size();
    while (at < text.size() &&
           (text[at] == '\r' || text[at] == '\n' || (skipped.comment && text[at] == *skipped.comment)))
        if (!nextLine())
            return text.size();
    return at;
}

} // namespace

CsvSniffer::CsvSniffer(const std::string& name, const std::string& path, std::string_view first, Input input,
                       std::optional<char> separator, const SkippedLines& skipped)
    : skipped_(skipped) {
    // UTF-32LE's mark begins with UTF-16LE's: the longer one is looked for first.
    using namespace std::string_view_literals;
    if (first.substr(0, 4) == "\xFF\xFE\0\0"sv || first.substr(0, 4) == "\0\0\xFE\xFF"sv)
        throw InputError(name, 0,
                         "the text is UTF-32; save it as UTF-8 (iconv -f UTF-32 -t UTF-8 converts it)");
    if (first.substr(0, 2) == "\xFF\xFE" || first.substr(0, 2) == "\xFE\xFF")
        throw InputError(name, 0,
                         "the text is UTF-16; save it as UTF-8 (iconv -f UTF-16 -t UTF-8 converts it)");
    textStart_ = first.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
    const std::string_view text = first.substr(textStart_);
    sample_ = std::string(text.substr(0, SampleBytes));
    sampleCut_ = text.size() > SampleBytes || input == Input::MoreFollows;
    detected_ = !separator;
    separator_ = separator ? *separator : detectSeparator(path, text.substr(firstRowLine(text, skipped)));
}

std::string CsvSniffer::separatorNote(std::int64_t line, Told told) const {
    std::string better;
    if (!readsCleanly(sample_, separator_, sampleCut_, skipped_))
        for (const char other : CommonSeparators)
            if (other != separator_ && readsCleanly(sample_, other, sampleCut_, skipped_)) {
                better = "the first lines read cleanly with --separator " + separatorName(other);
                break;
            }
    if (told == Told::WithBetter && better.empty())
        return {};
    std::string note;
    const bool early = line <= SampleRows || line <= std::count(sample_.begin(), sample_.end(), '\n') + 1;
    if (detected_ && early)
        note = "the separator is " + separatorName(separator_) + ", detected from the first line";
    if (!better.empty())
        note += (note.empty() ? "" : "; ") + better;
    return note.empty() ? note : " (" + note + ")";
}

std::string CsvSniffer::separatorName(char separator) {
    if (separator == '\t')
        return "tab";
    return std::string("'") + separator + "'";
}

char CsvSniffer::detectSeparator(const std::string& path, std::string_view text) {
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

} // namespace zp::table
