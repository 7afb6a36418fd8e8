#include "app/ApplicationAssembly.h"

#include "dialogs/ReportPreview.h"
#include "platform/text/FontCoverage.h"

#include <QStringList>
#include <string>
#include <utility>

namespace zp {

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, QSettings* settings)
    : ApplicationAssembly(messages, std::make_unique<QtPrinterCatalog>(), settings) {}

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, const QString& pdfFolder, QSettings* settings)
    : ApplicationAssembly(messages, std::make_unique<QtPrinterCatalog>(pdfFolder), settings) {}

ApplicationAssembly::ApplicationAssembly(MessageBox& messages, std::unique_ptr<QtPrinterCatalog> catalog,
                                         QSettings* settings)
    : catalog_(std::move(catalog))
    , dialogs_(*catalog_, messages)
    , printing_(*catalog_, messages, dialogs_)
    , window_(
          printing_, catalog_->screen(), messages,
          [this](const std::string& title) { catalog_->setJobName(title); },
          [this](GridComponent& grid, const std::string& title, const ReportOptions& options) {
              return previewReport(*catalog_, grid, title, options);
          },
          [this] {
              QStringList told;
              if (const QString fonts = FontCoverage::warning(catalog_->printer().takeUncoveredCharacters());
                  !fonts.isEmpty())
                  told << fonts;
              for (const std::string& warning : printing_.takeWarnings())
                  told << QString::fromStdString(warning);
              return told.join(QLatin1Char(' '));
          },
          [this](const std::optional<PaperSpec>& paper) { catalog_->setPaper(paper); }, settings) {
    // The window answers its user while the print server is asked.
    catalog_->setServerWait(&printing_.serverWait());
}

ApplicationAssembly::~ApplicationAssembly() {
    catalog_->setServerWait(nullptr);
}

void ApplicationAssembly::setNotifier(DBusNotifier& notifier) {
    catalog_->setNotifier(&notifier);
    // Where no notification service took the notice, the window tells where the file went.
    QObject::connect(&notifier, &DBusNotifier::documentNotShown, &window_,
                     [this](const QString& file) { window_.showSavedFile(file); });
}

} // namespace zp
