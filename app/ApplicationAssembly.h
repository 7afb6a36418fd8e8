#pragma once

#include "app/MainWindow.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/core/MessageBox.h"
#include "platform/desktop/DBusNotifier.h"
#include "platform/devices/QtPrinterCatalog.h"

#include <QString>
#include <memory>

class QSettings;

namespace zp {

// The application put together: this machine's printers, the printer dialog, the print command
// and the window, wired so that each print names its job (and the PDF printer's file) after the
// report title, and so that the window answers its user while the print server is asked. main
// shows its window; the tests drive the very same wiring. Borrows messages, which must outlive it,
// and settings, where the window keeps its Report menu's choices (null: nothing is kept), which
// must outlive it too.
class ApplicationAssembly final {
public:
    // Save as PDF writes to the documents folder.
    explicit ApplicationAssembly(MessageBox& messages, QSettings* settings = nullptr);
    ApplicationAssembly(MessageBox& messages, const QString& pdfFolder, QSettings* settings = nullptr);
    ~ApplicationAssembly();
    ApplicationAssembly(const ApplicationAssembly&) = delete;
    ApplicationAssembly& operator=(const ApplicationAssembly&) = delete;

    MainWindow& window() { return window_; }
    // Notices of saved documents and waiting jobs go to notifier, and those of saved documents
    // that no notification service took to the window's status line. Borrowed: it must outlive
    // this object.
    void setNotifier(DBusNotifier& notifier);
    QtPrinterCatalog& catalog() { return *catalog_; }

private:
    ApplicationAssembly(MessageBox& messages, std::unique_ptr<QtPrinterCatalog> catalog, QSettings* settings);

    std::unique_ptr<QtPrinterCatalog> catalog_; // first: everything below borrows it
    PrinterDialogFactory dialogs_;
    PrintCommand printing_;
    MainWindow window_;
};

} // namespace zp
