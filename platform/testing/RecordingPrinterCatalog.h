#pragma once

#include "platform/core/Failure.h"
#include "platform/core/PrinterCatalog.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// A printer catalog for tests: a configurable paper, resolution and unprintable offsets, a simple
// deterministic font model, and a compact text log of every operation, so a test compares what
// was printed with an expected text. It can be told to fail at a chosen operation.
//
// One log line per operation (see RecordingLog, the home of the format), numbers in their
// shortest fixed form, texts quoted with \" \\ \n escaped, colours as #RRGGBB or their role's name,
// fonts as what differs from plain 10 points (" 12 underline", " bold"); a page rendered is its
// record printed as text, a line per item:
//   Geometry | TextWidth "abc" | TextHeight "W" 12 | Text "abc" @10,20 bold
//   Fill 10,20 30,40 #80000010 | Outline 10,20 30,40 #1 | NewPage | Finish | Abandon
//   Line 10,20 30,40 2 #000000 | Image 10,20 30,40 16x16 0123456789abcdef
//   SetPrinter "name" | Orientation 2 | Copies 3 | Printers | DeviceName | Pointer 11
//   ScreenTppX | ScreenTppY
// A failed operation is logged with a "!" in front and has no effect. widthShrinkBound is a
// question about the font model, not an operation: it is not logged, counted or failed; it answers
// 0 unless a width override is set or the model's character width is negative (then infinity),
// or what setWidthShrinkBound declared. A font size outside (0, 2160] fails with InvalidPropertyValue.
//
// Document: the first page rendered opens one, each later page logs NewPage before its items;
// Finish ends it, Abandon drops it; either does nothing without an open document.
// Paper: landscape swaps width and height (and the two resolutions and offsets). The geometry's
// offsets are the offset pixels in twips at the dpi of their axis (twips = pixels * 1440 / dpi),
// its device pixel 1440 / dpi.
class RecordingPrinterCatalog final : public PrinterCatalog {
public:
    struct Paper {
        std::int32_t widthTwips = 12240; // US Letter
        std::int32_t heightTwips = 15840;
        std::int32_t dpiX = 600;
        std::int32_t dpiY = 600;
        std::int32_t offsetXPixels = 0; // unprintable left margin
        std::int32_t offsetYPixels = 0; // unprintable top margin
    };

    // The font model: every character (grapheme) is charWidthPerPoint * size twips wide (bold
    // adds boldExtraPerPoint * size), an East Asian wide character or emoji twice that; any text,
    // even "", is lineHeightPerPoint * size twips high. Exact overrides for particular texts win
    // over the model, in any font.
    struct FontModel {
        float charWidthPerPoint = 10.0f;
        float boldExtraPerPoint = 1.0f;
        float lineHeightPerPoint = 24.0f; // 240 twips at 10 points
    };

    RecordingPrinterCatalog();
    ~RecordingPrinterCatalog() override;

    // Configuration.
    void setInstalledPrinters(std::vector<std::string> names); // default: {"Recorder"}
    // Names the current printer without installing it (a current printer that is not listed).
    void setCurrentPrinterName(std::string name);
    void setPaper(const Paper& paper); // given in portrait; landscape swaps
    void setFontModel(const FontModel& model);
    void setTextWidth(std::string text, float twips); // exact width override, any font
    void setTextHeight(std::string text, float twips);
    // What widthShrinkBound answers, instead of 0 for the plain model and infinity once a width
    // override is set; std::nullopt goes back to that.
    void setWidthShrinkBound(std::optional<float> twips);
    void setScreenTwipsPerPixel(float x, float y); // default 15, 15
    // With threads > 0 the printer offers that many page workers (PageDevice::parallelPages),
    // 0 (the default) none. A worker logs its page's operations apart, in the same lines, and
    // placing the page appends them to the log as the printer logs a page it renders (its
    // measuring, NewPage, its items): the log of a report made on workers reads as the one
    // rendered on the printer itself. Workers' operations count, and failOn
    // matches them as it matches the printer's (failAt counts them in whatever order the threads
    // come, so tests of workers fail them by a line only they log); a failed worker line is
    // logged with its page only, so it shows only if the page is placed.
    void setParallelPages(int threads);

    // Fails the n-th operation (1-based, counting every logged operation from now on) with the
    // failure given; the operation is logged with a "!" prefix and has no effect. Each armed
    // failure fires once.
    void failAt(std::size_t operation, Failure failure);
    // Fails the occurrence-th operation from now on whose log line starts with the prefix
    // ("Finish", "Outline").
    void failOn(std::string logPrefix, Failure failure, std::size_t occurrence = 1);
    void clearFailure();

    // Observation.
    const std::vector<std::string>& log() const;
    std::string logText() const; // the lines joined with '\n'
    void clearLog();
    std::size_t operationCount() const; // every operation since construction, failed ones too

    enum class DocumentState { None, Open, Ended, Abandoned };
    DocumentState documentState() const; // of the last document
    std::int32_t endedDocuments() const;
    std::int32_t abandonedDocuments() const;
    std::int32_t pagesInDocument() const; // pages of the open or last document
    std::int16_t orientation() const;     // of the current printer
    std::int16_t copies() const;
    MousePointer mousePointer() const;
    std::string currentPrinterName() const;

    // PrinterCatalog
    std::vector<PrinterInfo> printers() override;
    Printer& printer() override;
    void setPrinter(const PrinterInfo& printer) override;
    Screen& screen() override;

private:
    class State;
    class RecordingPrinter;
    class RecordingScreen;
    class Lines;
    class RecordingWorker;
    class RecordingParallel;
    std::unique_ptr<State> state_;
    std::unique_ptr<RecordingPrinter> printer_;
    std::unique_ptr<RecordingScreen> screen_;
};

} // namespace zp
