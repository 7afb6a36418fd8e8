#pragma once

#include "table/CsvParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp::table {

// What the first bytes of a CSV input say about the rest: where the text starts (after a UTF-8
// byte-order mark), which separator it uses, and, once a line failed, whether another common
// separator would have read the first lines cleanly. UTF-16 and UTF-32 fail with InputError.
// Skipped lines (leading ones and comments) are not looked at for the separator.
class CsvSniffer final {
public:
    enum class Input { Whole, MoreFollows };
    // name: the input as messages name it; path: the name given, whose suffix may say tab.
    // first: the input's first bytes, input: whether they are all of it.
    CsvSniffer(const std::string& name, const std::string& path, std::string_view first, Input input,
               std::optional<char> separator, const SkippedLines& skipped = {});

    // The offset of the text's first byte.
    std::size_t textStart() const { return textStart_; }
    char separator() const { return separator_; }

    // What an error about line adds: the separator it was read with, if detected and line is one
    // of the first, and another that would read the first lines cleanly. A warning tells the
    // separator only along with a better one.
    enum class Told { Always, WithBetter };
    std::string separatorNote(std::int64_t line, Told told = Told::Always) const;

    // The separator of an input named path that begins with text: tab for names ending .tsv or
    // .tab, else whichever of , ; tab | its first row holds most often outside quotes (comma
    // when none).
    static char detectSeparator(const std::string& path, std::string_view text);
    // A separator as an option would take it: "','", "tab".
    static std::string separatorName(char separator);

private:
    std::size_t textStart_ = 0;
    SkippedLines skipped_;
    std::string sample_; // the text's first bytes
    bool sampleCut_ = false;
    bool detected_ = false;
    char separator_ = ',';
};

} // namespace zp::table
