#pragma once

#include "dialogs/SelectPrinterDialog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PrinterCatalog.h"
#include "platform/widgets/ScreenCentring.h"
#include "platform/widgets/TwipsPlacement.h"

#include <QDialog>
#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zp {

// The modal dialog in which the user picks printer, orientation and copies before each report.
// It writes the choices straight into the current printer: the printer the moment it is picked,
// orientation and copies when Print is pressed. Its only result is printRequested.
//
// The dialog opens at once with the printers known without waiting ("Save as PDF" always); the
// print server's printers join the list as its answer comes, while a line under the buttons says
// what the listing is doing or why it is incomplete. Auto-repeated key presses (a held Enter)
// press nothing: one press, one print.
//
// Controls are positioned in twips converted with the screen's twips per pixel: left, top, width
// and height each rounded to the nearest pixel on their own, halves to the even neighbour.
class PrinterDialog final : public QDialog, public SelectPrinterDialog {
    Q_OBJECT

public:
    PrinterDialog(PrinterCatalog& catalog, MessageBox& messages);
    ~PrinterDialog() override;

    // Fills the controls, then runs the dialog's own modal loop with no owner window.
    void showModal() override;
    bool printRequested() const override { return printRequested_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeControl(QWidget* control, int left, int top, int width, int height) const;

    void fillLists();
    void showListing(const PrinterCatalog::PrinterListing& listing);
    void pollListing();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void printerChosen();
    void printClicked();
    void cancelClicked();

    PrinterCatalog& catalog_;
    MessageBox& messages_;
    TwipsPlacement placement_;
    bool printRequested_ = false;
    ScreenCentring centring_; // on every showing

    QComboBox* printerCombo_;
    QPushButton* printButton_;
    QLabel* printersLabel_;
    QComboBox* copiesCombo_;
    QLabel* copiesLabel_;
    // Index of orientationButtons_'s elements.
    static constexpr int Portrait = 0;
    static constexpr int Landscape = 1;
    std::array<QRadioButton*, 2> orientationButtons_{};
    QPushButton* cancelButton_;
    QLabel* statusLine_;
    QTimer* listingPoll_;
    bool userPicked_ = false; // the user chose an entry: a late listing keeps that choice
    // The printers the list shows: a pick is made current from these, as the user saw them; a
    // fresh printers() would wait, or while a listing is under way miss the server's printers.
    std::vector<PrinterInfo> listed_;
};

} // namespace zp
