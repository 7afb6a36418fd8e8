#include "app/ApplicationAssembly.h"

#include "dialogs/ReportPreview.h"
#include "platform/text/FontCoverage.h"

#include <string>
#include <utility>

namespace zp {

ApplicationAssembly::ApplicationAssembly(MessageBox& messages)
    : ApplicationAssembly(messages, std::make_unique<QtPrinterDevice>()) {}

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, const QString& pdfFolder)
    : ApplicationAssembly(messages, std::make_unique<QtPrinterDevice>(pdfFolder)) {}

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, std::unique_ptr<QtPrinterDevice> device)
    : device_(std::move(device))
    , dialogs_(*device_, messages)
    , printing_(*device_, messages, dialogs_)
    , window_(
          printing_, device_->screen(), messages,
          [this](const std::string& title) { device_->setJobName(title); },
          [this](GridComponent& grid, const std::string& title) {
              return previewReport(*device_, grid, title);
          },
          [this] { return FontCoverage::warning(device_->printer().takeUncoveredCharacters()); }) {
    // The window answers its user while the print server is asked.
    device_->setServerWait(&printing_.serverWait());
}

ApplicationAssembly::~ApplicationAssembly() {
    device_->setServerWait(nullptr);
}

void ApplicationAssembly::setNotifier(DBusNotifier& notifier) {
    device_->setNotifier(&notifier);
    // Where no notification service took the notice, the window tells where the file went.
    QObject::connect(&notifier, &DBusNotifier::documentNotShown, &window_,
                     [this](const QString& file) { window_.showSavedFile(file); });
}

} // namespace zp
