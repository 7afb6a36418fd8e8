#include "app/ApplicationAssembly.h"

#include <string>
#include <utility>

#include "dialogs/ReportPreview.h"

namespace zp {

ApplicationAssembly::ApplicationAssembly(MessageBox& messages)
    : ApplicationAssembly(messages, std::make_unique<QtPrinterDevice>()) {}

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, const QString& pdfFolder)
    : ApplicationAssembly(messages, std::make_unique<QtPrinterDevice>(pdfFolder)) {}

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, std::unique_ptr<QtPrinterDevice> device)
    : device_(std::move(device))
    , dialogs_(*device_, messages)
    , printing_(*device_, messages, dialogs_)
    , window_(printing_, device_->screen(), messages,
              [this](const std::string& title) { device_->setJobName(title); },
              [this](GridComponent& grid, const std::string& title) {
                  return previewReport(*device_, grid, title);
              }) {}

} // namespace zp
