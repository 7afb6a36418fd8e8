#pragma once

#include "platform/core/Printer.h"
#include "platform/core/PrinterInfo.h"
#include "platform/core/Screen.h"

#include <optional>
#include <string>
#include <vector>

namespace zp {

// The printer services of the machine: installed printers, the current printer and the screen.
// Every operation may fail with a zp::Failure.
class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;

    // Installed printers in the print system's order.
    virtual std::vector<PrinterInfo> printers() = 0;

    // Why the last printers() may miss installed printers (a print server that did not answer
    // in time), as a sentence for the user; empty when the list is complete.
    virtual std::string printersIncompleteReason() { return {}; }

    // The printers as far as they are known without waiting, for a dialog that opens at once
    // and shows the print server's printers as they come: Start begins a listing (or joins one
    // under way), Poll reports on it. While state is Looking the caller polls again.
    enum class ListingStep { Start, Poll };
    enum class ListingState { Complete, Looking, Incomplete };
    struct PrinterListing {
        std::vector<PrinterInfo> printers; // known now, in the print system's order
        ListingState state = ListingState::Complete;
        std::string status; // a line for the user while Looking or when Incomplete; else empty
        // The current printer's name when known without waiting; when the listing is not Looking
        // and this is empty, printer() tells it.
        std::optional<std::string> current;
    };
    // By default the listing that may wait: printers(), complete unless printersIncompleteReason();
    // the current printer left for the caller to ask.
    virtual PrinterListing listPrinters(ListingStep step) {
        (void)step;
        PrinterListing listing{printers(), ListingState::Complete, printersIncompleteReason(), std::nullopt};
        if (!listing.status.empty())
            listing.state = ListingState::Incomplete;
        return listing;
    }

    // The printer of the next job; at start the system default.
    virtual Printer& printer() = 0;

    // Makes an installed printer current, with that printer's defaults. A printer that is not
    // installed (any more) fails with PrinterNotAvailable.
    virtual void setPrinter(const PrinterInfo& printer) = 0;

    virtual Screen& screen() = 0;
};

} // namespace zp
