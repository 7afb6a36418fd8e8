#include <ZorvanePrint/TablePrint.h>

#include <QHeaderView>
#include <QPdfWriter>
#include <QPrinter>
#include <QTableView>

#include <memory>
#include <optional>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/models/ModelGrid.h"
#include "platform/printing/DocumentTitle.h"
#include "platform/printing/PagedPrinterDevice.h"
#include "report/NoPrinterDialogs.h"
#include "report/SilentMessageBox.h"
#include "report/GridReport.h"

namespace zp {

namespace {

PrintResult resultOf(const Failure& failure) { return {failure.number(), failure.description()}; }

// How failures name the device.
std::string printerName(QPagedPaintDevice& device) {
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    if (!printer || printer->outputFormat() == QPrinter::PdfFormat)
        return "PDF";
    return printer->printerName().isEmpty() ? std::string("Printer") : printer->printerName().toStdString();
}

// The title names the document (print job, PDF title) while it prints, by the built-in printers'
// rule, unless the application named it itself; afterwards the device is as it was.
class DocumentName final {
public:
    DocumentName(QPagedPaintDevice& device, const QString& title)
        : printer_(dynamic_cast<QPrinter*>(&device)), writer_(dynamic_cast<QPdfWriter*>(&device)) {
        const QString name = DocumentTitle(title.toStdString()).metadataTitle();
        if (printer_ && printer_->docName().isEmpty())
            printer_->setDocName(name);
        else
            printer_ = nullptr;
        if (writer_ && writer_->title().isEmpty())
            writer_->setTitle(name);
        else
            writer_ = nullptr;
    }
    ~DocumentName() {
        if (printer_)
            printer_->setDocName(QString());
        if (writer_)
            writer_->setTitle(QString());
    }
    DocumentName(const DocumentName&) = delete;
    DocumentName& operator=(const DocumentName&) = delete;

private:
    QPrinter* printer_;
    QPdfWriter* writer_;
};

} // namespace

std::string PrintResult::messageText() const {
    return succeeded() ? std::string() : Failure(number, description).messageText();
}

PrintResult printTable(const QTableView& view, const QString& title, QPagedPaintDevice& device) noexcept {
    QAbstractItemModel* model = view.model();
    if (model)
        return printTable(*model, title, device, view.horizontalHeader());
    try {
        return resultOf(failures::invalidArgument("the table view has no model"));
    } catch (...) {
        return resultOf(failures::ofCurrentException());
    }
}

PrintResult printTable(QAbstractItemModel& model, const QString& title, QPagedPaintDevice& device,
                       const QHeaderView* header) noexcept {
    try {
        auto* printer = dynamic_cast<QPrinter*>(&device);
        PagedPrinterDevice target(device, printerName(device), [printer] {
            if (printer)
                printer->abort();
        });
        // The quiet report shows nothing and asks for no printer.
        SilentMessageBox messages;
        NoPrinterDialogs dialogs;
        GridReport module(target, messages, dialogs);
        ModelGrid grid(model, header);
        const DocumentName name(device, title);
        if (const std::optional<Failure> failure = module.printReportQuietly(grid, title.toStdString()))
            return resultOf(*failure);
        return {};
    } catch (...) {
        return resultOf(failures::ofCurrentException());
    }
}

} // namespace zp
