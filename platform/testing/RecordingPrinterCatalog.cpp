#include "platform/testing/RecordingPrinterCatalog.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"
#include "platform/testing/RecordingLog.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace zp {

namespace {

// The first code point of a character, for the wide-character rule of the font model.
char32_t firstCodePoint(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80 || s.size() < 2) {
        return b0;
    }
    auto cont = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i]) & 0x3F); };
    if (b0 < 0xE0) {
        return (static_cast<char32_t>(b0 & 0x1F) << 6) | cont(1);
    }
    if (b0 < 0xF0 || s.size() < 4) {
        return s.size() < 3 ? b0 : (static_cast<char32_t>(b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    }
    return (static_cast<char32_t>(b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Character widths in units of one ordinary character.
double widthUnits(std::string_view text) {
    if (!utf8::isValid(text)) {
        return static_cast<double>(text.size());
    }
    double units = 0;
    std::size_t start = 0;
    for (const std::size_t end : utf8::characterEnds(text)) {
        units += isWide(firstCodePoint(text.substr(start, end - start))) ? 2.0 : 1.0;
        start = end;
    }
    return units;
}

} // namespace

class RecordingPrinterCatalog::State {
public:
    std::vector<std::string> installed{"Recorder"};
    std::string current = "Recorder";
    Paper paper;
    FontModel font;
    std::map<std::string, float, std::less<>> widthOverrides;
    std::optional<float> declaredShrinkBound;
    std::map<std::string, float, std::less<>> heightOverrides;
    float screenTppX = 15.0f;
    float screenTppY = 15.0f;

    // Printer state.
    std::int16_t orientation = OrientationPortrait;
    std::int16_t copies = 1;
    MousePointer pointer = MousePointer::Default;

    // Document.
    DocumentState document = DocumentState::None;
    std::int32_t ended = 0;
    std::int32_t abandoned = 0;
    std::int32_t pages = 0;

    // Log and failure injection.
    std::vector<std::string> log;
    std::size_t operations = 0;
    std::optional<std::size_t> failAtOperation;
    std::optional<Failure> failAtFailure;
    std::optional<std::string> failOnPrefix;
    std::size_t failOnRemaining = 0;
    std::optional<Failure> failOnFailure;

    int parallelThreads = 0;
    std::mutex mutex; // guards the counting and failing of operations, which workers share

    // Logs one operation; throws when an armed failure hits it.
    void operation(std::string line) { operation(log, std::move(line)); }

    // The same into another log: a worker's page.
    void operation(std::vector<std::string>& into, std::string line) {
        std::optional<Failure> failure;
        {
            const std::lock_guard lock(mutex);
            ++operations;
            if (failAtOperation && *failAtOperation == operations) {
                failAtOperation.reset();
                failure = std::exchange(failAtFailure, std::nullopt);
            } else if (failOnPrefix && line.starts_with(*failOnPrefix) && --failOnRemaining == 0) {
                failOnPrefix.reset();
                failure = std::exchange(failOnFailure, std::nullopt);
            }
        }
        if (failure) {
            into.push_back("!" + line);
            throw *failure;
        }
        into.push_back(std::move(line));
    }

    // A page rendered: the first opens a document, each later one is a logged new page.
    void beginPage() {
        if (document != DocumentState::Open) {
            document = DocumentState::Open;
            pages = 1;
            return;
        }
        operation("NewPage");
        ++pages;
    }

    static void checkFont(const TextFont& f) {
        if (!(f.size > 0.0f && f.size <= 2160.0f)) {
            throw failures::invalidPropertyValue("Font.Size", recording::number(f.size));
        }
    }

    float measureWidth(std::string_view text, const TextFont& f) const {
        if (const auto it = widthOverrides.find(text); it != widthOverrides.end()) {
            return it->second;
        }
        const double perChar = font.charWidthPerPoint + (f.bold ? font.boldExtraPerPoint : 0.0f);
        return static_cast<float>(widthUnits(text) * perChar * f.size);
    }

    // The model adds the same width for every character; an override can make any text narrower
    // than a shorter one, by any amount unless the test declares a bound. A model that measures
    // NaN fits no text at all, which is as regular.
    float shrinkBound(const TextFont& f) const {
        if (declaredShrinkBound) {
            return *declaredShrinkBound;
        }
        const double perChar = font.charWidthPerPoint + (f.bold ? font.boldExtraPerPoint : 0.0f);
        return widthOverrides.empty() && !(perChar < 0.0) ? 0.0f : std::numeric_limits<float>::infinity();
    }

    float measureHeight(std::string_view text, const TextFont& f) const {
        if (const auto it = heightOverrides.find(text); it != heightOverrides.end()) {
            return it->second;
        }
        return font.lineHeightPerPoint * f.size;
    }

    bool landscape() const { return orientation == OrientationLandscape; }
};

namespace {

// A worker's page: the lines it logged, its measuring first, then its record from drawnFrom on.
class RecordedPage final : public ParallelPages::MadePage {
public:
    RecordedPage(std::vector<std::string> l, std::size_t d)
        : lines(std::move(l))
        , drawnFrom(d) {}
    std::vector<std::string> lines;
    std::size_t drawnFrom;
};

} // namespace

// What the printer and its workers log: measurements and records, each into its own log.
class RecordingPrinterCatalog::Lines final {
public:
    Lines(State& state, std::vector<std::string>& into)
        : s_(state)
        , into_(into) {}

    float textWidth(std::string_view text, const TextFont& font) {
        s_.operation(into_, recording::measureLine("TextWidth", text, font));
        State::checkFont(font);
        return s_.measureWidth(text, font);
    }
    float textHeight(std::string_view text, const TextFont& font) {
        s_.operation(into_, recording::measureLine("TextHeight", text, font));
        State::checkFont(font);
        return s_.measureHeight(text, font);
    }
    // Every item a line, a text's font checked once it is logged.
    void record(const PageRecord& page) {
        for (const PageRecord::Item& item : page.items()) {
            s_.operation(into_, recording::itemLine(page, item));
            if (const auto* text = std::get_if<PageRecord::Text>(&item))
                State::checkFont(text->font);
        }
    }

private:
    State& s_;
    std::vector<std::string>& into_;
};

class RecordingPrinterCatalog::RecordingWorker final : public ParallelPages::Worker {
public:
    explicit RecordingWorker(State& state)
        : s_(state) {}

    float textWidth(std::string_view text, const TextFont& font) override {
        return Lines(s_, lines_).textWidth(text, font);
    }
    float widthShrinkBound(std::string_view, std::string_view, const TextFont& font) override {
        return s_.shrinkBound(font);
    }
    float textHeight(std::string_view text, const TextFont& font) override {
        return Lines(s_, lines_).textHeight(text, font);
    }
    std::unique_ptr<ParallelPages::MadePage> make(const PageRecord& page) override {
        const std::size_t drawnFrom = lines_.size();
        try {
            Lines(s_, lines_).record(page);
        } catch (...) {
            lines_.clear(); // a failed page is never placed
            throw;
        }
        return std::make_unique<RecordedPage>(std::exchange(lines_, {}), drawnFrom);
    }

private:
    State& s_;
    std::vector<std::string> lines_;
};

class RecordingPrinterCatalog::RecordingParallel final : public ParallelPages {
public:
    explicit RecordingParallel(State& state)
        : s_(state) {}
    int threads(std::int32_t) override { return s_.parallelThreads; }
    std::unique_ptr<Worker> worker() override { return std::make_unique<RecordingWorker>(s_); }
    void place(std::unique_ptr<MadePage> page) override {
        auto& recorded = dynamic_cast<RecordedPage&>(*page);
        const auto drawn = recorded.lines.begin() + std::ptrdiff_t(recorded.drawnFrom);
        // As the printer logs a page it renders: its measuring, a new page, its record.
        s_.log.insert(s_.log.end(), recorded.lines.begin(), drawn);
        s_.beginPage();
        s_.log.insert(s_.log.end(), drawn, recorded.lines.end());
    }

private:
    State& s_;
};

class RecordingPrinterCatalog::RecordingPrinter final : public Printer {
public:
    explicit RecordingPrinter(State& state)
        : s_(state) {}

    std::string deviceName() override {
        s_.operation("DeviceName");
        return s_.current;
    }

    void setOrientation(std::int16_t orientation) override {
        s_.operation("Orientation " + std::to_string(orientation));
        if (orientation != OrientationPortrait && orientation != OrientationLandscape) {
            throw failures::invalidPropertyValue("Orientation", std::to_string(orientation));
        }
        s_.orientation = orientation;
    }

    void setCopies(std::int16_t copies) override {
        s_.operation("Copies " + std::to_string(copies));
        if (copies < 1 || copies > MaxCopies) {
            throw failures::invalidPropertyValue("Copies", std::to_string(copies));
        }
        s_.copies = copies;
    }

    PageGeometry pageGeometry() override {
        s_.operation("Geometry");
        const Paper& p = s_.paper;
        const bool landscape = s_.landscape();
        const std::int32_t dpiX = landscape ? p.dpiY : p.dpiX;
        const std::int32_t dpiY = landscape ? p.dpiX : p.dpiY;
        const auto twips = [](std::int32_t pixels, std::int32_t dpi) {
            return static_cast<float>(static_cast<double>(static_cast<float>(pixels)) * 1440.0 / dpi);
        };
        PageGeometry g;
        g.paperWidth = landscape ? p.heightTwips : p.widthTwips;
        g.paperHeight = landscape ? p.widthTwips : p.heightTwips;
        g.offsetX = twips(landscape ? p.offsetYPixels : p.offsetXPixels, dpiX);
        g.offsetY = twips(landscape ? p.offsetXPixels : p.offsetYPixels, dpiY);
        g.pixelX = 1440.0f / static_cast<float>(dpiX);
        g.pixelY = 1440.0f / static_cast<float>(dpiY);
        return g;
    }

    float textWidth(std::string_view text, const TextFont& font) override {
        return Lines(s_, s_.log).textWidth(text, font);
    }

    float widthShrinkBound(std::string_view, std::string_view, const TextFont& font) override {
        return s_.shrinkBound(font);
    }

    float textHeight(std::string_view text, const TextFont& font) override {
        return Lines(s_, s_.log).textHeight(text, font);
    }

    void render(const PageRecord& page) override {
        s_.beginPage();
        Lines(s_, s_.log).record(page);
    }

    void finish() override {
        s_.operation("Finish");
        if (s_.document == DocumentState::Open) {
            s_.document = DocumentState::Ended;
            ++s_.ended;
        }
    }

    void abandon() override {
        s_.operation("Abandon");
        if (s_.document == DocumentState::Open) {
            s_.document = DocumentState::Abandoned;
            ++s_.abandoned;
        }
    }

    ParallelPages* parallelPages() override { return s_.parallelThreads > 0 ? &parallel_ : nullptr; }

private:
    State& s_;
    RecordingParallel parallel_{s_};
};

class RecordingPrinterCatalog::RecordingScreen final : public Screen {
public:
    explicit RecordingScreen(State& state)
        : s_(state) {}

    void setMousePointer(MousePointer pointer) override {
        s_.operation("Pointer " + std::to_string(static_cast<std::int16_t>(pointer)));
        s_.pointer = pointer;
    }

    float twipsPerPixelX() override {
        s_.operation("ScreenTppX");
        return s_.screenTppX;
    }

    float twipsPerPixelY() override {
        s_.operation("ScreenTppY");
        return s_.screenTppY;
    }

private:
    State& s_;
};

RecordingPrinterCatalog::RecordingPrinterCatalog()
    : state_(std::make_unique<State>())
    , printer_(std::make_unique<RecordingPrinter>(*state_))
    , screen_(std::make_unique<RecordingScreen>(*state_)) {}

RecordingPrinterCatalog::~RecordingPrinterCatalog() = default;

void RecordingPrinterCatalog::setInstalledPrinters(std::vector<std::string> names) {
    state_->installed = std::move(names);
}

void RecordingPrinterCatalog::setCurrentPrinterName(std::string name) {
    state_->current = std::move(name);
}

void RecordingPrinterCatalog::setPaper(const Paper& paper) {
    state_->paper = paper;
}
void RecordingPrinterCatalog::setFontModel(const FontModel& model) {
    state_->font = model;
}

void RecordingPrinterCatalog::setTextWidth(std::string text, float twips) {
    state_->widthOverrides.insert_or_assign(std::move(text), twips);
}

void RecordingPrinterCatalog::setWidthShrinkBound(std::optional<float> twips) {
    state_->declaredShrinkBound = twips;
}

void RecordingPrinterCatalog::setTextHeight(std::string text, float twips) {
    state_->heightOverrides.insert_or_assign(std::move(text), twips);
}

void RecordingPrinterCatalog::setScreenTwipsPerPixel(float x, float y) {
    state_->screenTppX = x;
    state_->screenTppY = y;
}

void RecordingPrinterCatalog::setParallelPages(int threads) {
    state_->parallelThreads = std::max(0, threads);
}

void RecordingPrinterCatalog::failAt(std::size_t operation, Failure failure) {
    state_->failAtOperation = state_->operations + operation;
    state_->failAtFailure = std::move(failure);
}

void RecordingPrinterCatalog::failOn(std::string logPrefix, Failure failure, std::size_t occurrence) {
    state_->failOnPrefix = std::move(logPrefix);
    state_->failOnRemaining = std::max<std::size_t>(occurrence, 1);
    state_->failOnFailure = std::move(failure);
}

void RecordingPrinterCatalog::clearFailure() {
    state_->failAtOperation.reset();
    state_->failAtFailure.reset();
    state_->failOnPrefix.reset();
    state_->failOnFailure.reset();
}

const std::vector<std::string>& RecordingPrinterCatalog::log() const {
    return state_->log;
}

std::string RecordingPrinterCatalog::logText() const {
    std::string text;
    for (const auto& line : state_->log) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

void RecordingPrinterCatalog::clearLog() {
    state_->log.clear();
}
std::size_t RecordingPrinterCatalog::operationCount() const {
    return state_->operations;
}

RecordingPrinterCatalog::DocumentState RecordingPrinterCatalog::documentState() const {
    return state_->document;
}
std::int32_t RecordingPrinterCatalog::endedDocuments() const {
    return state_->ended;
}
std::int32_t RecordingPrinterCatalog::abandonedDocuments() const {
    return state_->abandoned;
}
std::int32_t RecordingPrinterCatalog::pagesInDocument() const {
    return state_->pages;
}
std::int16_t RecordingPrinterCatalog::orientation() const {
    return state_->orientation;
}
std::int16_t RecordingPrinterCatalog::copies() const {
    return state_->copies;
}
MousePointer RecordingPrinterCatalog::mousePointer() const {
    return state_->pointer;
}

std::string RecordingPrinterCatalog::currentPrinterName() const {
    return state_->current;
}

std::vector<PrinterInfo> RecordingPrinterCatalog::printers() {
    state_->operation("Printers");
    std::vector<PrinterInfo> list;
    list.reserve(state_->installed.size());
    for (const auto& name : state_->installed) {
        list.push_back({name});
    }
    return list;
}

Printer& RecordingPrinterCatalog::printer() {
    return *printer_;
}

void RecordingPrinterCatalog::setPrinter(const PrinterInfo& printer) {
    state_->operation("SetPrinter " + recording::quoted(printer.deviceName));
    const auto& installed = state_->installed;
    if (std::find(installed.begin(), installed.end(), printer.deviceName) == installed.end()) {
        throw failures::printerNotAvailable(printer.deviceName);
    }
    state_->current = printer.deviceName;
    state_->orientation = OrientationPortrait;
    state_->copies = 1;
}

Screen& RecordingPrinterCatalog::screen() {
    return *screen_;
}

} // namespace zp
