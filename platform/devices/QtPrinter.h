#pragma once

#include "platform/core/Notifier.h"
#include "platform/core/PaperSpec.h"
#include "platform/core/Printer.h"
#include "platform/core/PrinterResolution.h"
#include "platform/core/ServerWait.h"
#include "platform/devices/CanvasPen.h"
#include "platform/files/PdfOutputFile.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zp {

namespace test {
class QtPrinterProbe;
}

// What the device shares with its current printer: where the PDF printer saves and the name
// of the next documents.
struct PrintJobContext {
    QString pdfFolder;
    std::string jobName;
    Notifier* notifier = nullptr; // told of saved documents and of jobs left waiting; may be null
    // When set, the PDF printer writes this one file instead of a name made from the job name.
    QString pdfFile;
    PdfFileExisting pdfFileExisting = PdfFileExisting::Refuse;
    // Runs the print server's requests of a document; null: on the printing thread, uncancelled.
    ServerWait* serverWait = nullptr;
};

// The current printer of QtPrinterCatalog. It reports its own resolution: a print server queue
// the queue's default (300 dpi where the driver names none), the PDF printer 300 dpi, whose
// pixel is large enough that the report's one-pixel lines and five-pixel insets stay visible on
// paper. The device pixel, the physical offsets (the unprintable margins in whole pixels) and the
// width of one-pixel lines follow that resolution; positions are taken in twips exactly, never
// snapped to pixels.
// Each document is drawn as PDF on a finer canvas of CanvasDotsPerInch, so that fonts keep their
// point sizes (Qt sizes a font in whole canvas pixels) whatever the printer's resolution.
// Origin at the printable area, margins = the printer's unprintable margins. When ended, a
// document is either saved by the PDF printer or sent to the print server as one job with
// copies, orientation and media as job options (see PrintDestination). The first page rendered opens the
// document, and orientation and copies count as they stand then; failures are zp::Failure and leave no
// document behind. Once a document is saved, or sent to a queue that is stopped or takes no jobs (so that it
// waits), the context's notifier is told.
// The print server's requests (the queue's check at the first page rendered, the job's submission at
// the end) run through the context's server wait. A report cancelled meanwhile fails, with
// nothing printed: at the check before anything is drawn, and after a submission by cancelling
// the job the server took (printJobCancelled; printJobUncertain when the server does not
// confirm).
class QtPrinter final : public Printer {
public:
    enum class Kind { PdfFile, CupsQueue };
    struct Setup {
        std::string name;
        Kind kind = Kind::PdfFile;
        PaperSpec paper;              // portrait
        PrinterResolution resolution; // portrait
    };

    static constexpr int CanvasDotsPerInch = CanvasPen::CanvasDotsPerInch;

    QtPrinter(const PrintJobContext& context, Setup setup);
    ~QtPrinter() override; // an unfinished document is dropped, never printed

    // Becomes another printer with its defaults: portrait, one copy. An open document is dropped.
    void reset(Setup setup);
    // The paper of the next documents in place of the printer's default, as turned by the
    // orientation: its size, and on a print server's queue the media the job asks for; the
    // queue's unprintable margins stay. Counts as it stands at the first page rendered.
    void setPaper(const PaperSpec& paper);
    bool hasDocument() const; // between the first page rendered and the end or abandoning of a document

    // Printer
    std::string deviceName() override;
    void setOrientation(std::int16_t orientation) override;
    void setCopies(std::int16_t copies) override;
    PageGeometry pageGeometry() override;
    float textWidth(std::string_view text, const TextFont& font) override;
    float textHeight(std::string_view text, const TextFont& font) override;
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) override;
    std::uint64_t keepShaped(std::string_view text, const TextFont& font) override;
    void render(const PageRecord& page) override;
    void finish() override;
    void abandon() override;
    // Pages made on as many threads as the process may use, into the same document.
    ParallelPages* parallelPages() override;

    // The characters of the texts printed since the last call that no installed font has, each
    // once (the report's warning, FontCoverage::warning); empty again afterwards.
    QString takeUncoveredCharacters();

private:
    // What only tests ask, through test::QtPrinterProbe: where the PDF printer saved the last
    // ended document (empty before the first), the print server's id of the last job sent (0
    // before the first).
    friend class test::QtPrinterProbe;
    QString lastSavedFile() const;
    int lastJobId() const;

    class Document;
    class MadePage;
    class PageWorker;
    class Parallel;
    struct State;
    Document& document();
    std::unique_ptr<State> s_;
    std::unique_ptr<Parallel> parallel_;
};

} // namespace zp
