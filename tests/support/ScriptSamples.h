#pragma once

#include <QString>
#include <array>

namespace zp::test {

// Forty short texts, one for each writing system a report may meet, from the simple (Latin) to
// the hard (joining and reordering scripts, clusters of several characters, emoji sequences,
// combining marks, right-to-left text, control characters): what "any script" means to the
// report's tests. Which of them a machine can print depends on its fonts; none may crash it.
// Each line also holds words of more than one character, as a PDF reader tells a space from the
// gap between two letters by comparing the gaps of a line.
struct ScriptSample {
    const char* script;
    const char* text; // UTF-8
    enum class Kind { Text, Controls } kind = Kind::Text;
};

inline constexpr std::array<ScriptSample, 40> ScriptSamples{{
    {"Latin", "office fluffy"},
    {"Latin accented", "Ærøskøbing façade naïve"},
    {"Vietnamese", "Tiếng Việt có dấu"},
    {"IPA", "ˈfəʊnətɪk ʃ ʒ ŋ"},
    {"Greek", "Καλημέρα κόσμε"},
    {"Cyrillic", "Здравствуй, мир"},
    {"Armenian", "Բարեւ աշխարհ"},
    {"Georgian", "გამარჯობა სამყარო"},
    {"Hebrew", "שלום עולם"},
    {"Arabic", "مرحبا بالعالم"},
    {"Persian", "سلام دنیا"},
    {"Syriac", "ܫܠܡܐ ܥܠܡܐ"},
    {"Thaana", "ހެލޯ ދުނިޔެ"},
    {"Devanagari", "नमस्ते दुनिया क्षत्रिय"},
    {"Bengali", "ওহে বিশ্ব"},
    {"Gurmukhi", "ਸਤਿ ਸ੍ਰੀ ਅਕਾਲ"},
    {"Gujarati", "નમસ્તે વિશ્વ"},
    {"Oriya", "ନମସ୍କାର"},
    {"Tamil", "வணக்கம் உலகம்"},
    {"Telugu", "నమస్కారం ప్రపంచం"},
    {"Kannada", "ನಮಸ್ಕಾರ ಪ್ರಪಂಚ"},
    {"Malayalam", "നമസ്കാരം ലോകം"},
    {"Sinhala", "ආයුබෝවන් ලෝකය"},
    {"Thai", "สวัสดีชาวโลก"},
    {"Lao", "ສະບາຍດີ ໂລກ"},
    {"Tibetan", "བཀྲ་ཤིས་བདེ་ལེགས།"},
    {"Myanmar", "မင်္ဂလာပါ ကမ္ဘာ"},
    {"Khmer", "សួស្តី ពិភពលោក"},
    {"Ethiopic", "ሰላም ለዓለም"},
    {"Cherokee", "ᎣᏏᏲ ᎡᎶᎯ"},
    {"Chinese simplified", "你好，世界"},
    {"Chinese traditional", "臺灣 漢字 體"},
    {"Japanese", "こんにちは カタカナ 漢字"},
    {"Hangul", "안녕하세요 세계"},
    {"Combining marks", "e\u0301 a\u0308\u0323 Z\u0335\u0327"},
    {"Mathematics", "∑xᵢ ≤ √2 ≠ ∞ in ℝⁿ"},
    {"Emoji", "coffee ☕ plane ✈ love ❤"},
    {"Emoji sequences", "👨‍👩‍👧 🇫🇷 👍🏽"},
    {"Supplementary CJK", "𠀋 𠮷"},
    {"Controls",
     "a\tb\x01"
     "c\x1b"
     "d\x7f"
     "e",
     ScriptSample::Kind::Controls},
}};

} // namespace zp::test
