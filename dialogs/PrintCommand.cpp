#include "dialogs/PrintCommand.h"

#include "platform/core/EventGuard.h"
#include "platform/core/GridComponentSource.h"
#include "report/GridReport.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace zp {

// Each request on a thread of its own, this thread's events going on in a local loop until it is
// back. Where no thread can be started, the request runs here, as without a wait.
class PrintCommand::Wait final : public ServerWait {
public:
    void wait(const std::function<void()>& request) override {
        QEventLoop loop;
        std::exception_ptr failure;
        std::thread worker;
        try {
            worker = std::thread([&] {
                try {
                    request();
                } catch (...) {
                    failure = std::current_exception();
                }
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        } catch (const std::system_error&) {
            request();
            return;
        }
        // Returns early only when the application quits; then the request is simply awaited.
        loop.exec();
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    }
    bool cancelRequested() const override { return cancelled_; }

    void cancel() { cancelled_ = true; }
    void reset() { cancelled_ = false; }

private:
    std::atomic<bool> cancelled_{false}; // set here, also read by the printer within a request
};

PrintCommand::PrintCommand(PrinterCatalog& catalog, MessageBox& messages, SelectPrinterDialogFactory& dialogs)
    : catalog_(catalog)
    , messages_(messages)
    , dialogs_(dialogs)
    , wait_(std::make_unique<Wait>()) {}

PrintCommand::~PrintCommand() = default;

void PrintCommand::cancel() {
    if (printing_)
        wait_->cancel();
}

ServerWait& PrintCommand::serverWait() {
    return *wait_;
}

std::vector<std::string> PrintCommand::takeWarnings() {
    return std::exchange(warnings_, {});
}

bool PrintCommand::printGrid(GridComponent& grid, const std::string& title, const ReportOptions& options) {
    if (printing_)
        return false;
    bool printRequested = false;
    {
        const std::unique_ptr<SelectPrinterDialog> dialog = dialogs_.create();
        if (!dialog)
            throw std::logic_error("the printer selection dialog could not be created");
        dialog->showModal();
        printRequested = dialog->printRequested();
    } // No dialog exists while the report prints.
    if (!printRequested)
        return false;
    return printReport(grid, title, options);
}

bool PrintCommand::printReport(GridComponent& grid, const std::string& title, const ReportOptions& options) {
    GridComponentSource source(grid);
    return printReport(source, title, options);
}

bool PrintCommand::printReport(GridSource& grid, const std::string& title, const ReportOptions& options) {
    if (printing_)
        return false;
    printing_ = true;
    wait_->reset();
    const struct Done {
        bool& printing;
        ~Done() { printing = false; }
    } done{printing_};
    std::optional<Failure> failure;
    warnings_.clear();
    try {
        Screen& screen = catalog_.screen();
        screen.setMousePointer(MousePointer::Busy);
        warnings_ = printGridReport(grid, title, catalog_.printer(), options).warnings;
        // A failure here still fails the report, after its document went.
        screen.setMousePointer(MousePointer::Default);
        return true;
    } catch (...) {
        failure = failures::ofCurrentException();
    }
    try {
        catalog_.screen().setMousePointer(MousePointer::Default);
    } catch (...) {
        // The pointer stays busy; the user hears about what stopped the report.
    }
    // The user asked for the report to stop: only a job that may print all the same is news.
    if (wait_->cancelRequested() && failure->outcome() != Failure::Outcome::MayStillPrint)
        return false;
    try {
        messages_.show(failure->messageText(), ApplicationTitle);
    } catch (...) {
        // No way is left to tell the user.
    }
    return false;
}

} // namespace zp
