#include "dialogs/frmSelectPrinter.h"

#include <cstdint>
#include <string>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStringList>

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/widgets/FitToFont.h"

namespace zp {

namespace {

constexpr int ClientWidthTwips = 3675;
constexpr int ClientHeightTwips = 1950;


// What the list tells about an entry beyond its name, one fact a line; empty when the print
// system says nothing.
QString aboutPrinter(const PrinterInfo& printer) {
    QStringList lines;
    if (!printer.description.empty() && printer.description != printer.deviceName)
        lines << QString::fromStdString(printer.description);
    if (!printer.location.empty())
        lines << QStringLiteral("Location: ") + QString::fromStdString(printer.location);
    const QString reason = QString::fromStdString(printer.stateReason);
    switch (printer.state) {
    case PrinterState::Idle:
        lines << QStringLiteral("Idle");
        break;
    case PrinterState::Printing:
        lines << QStringLiteral("Printing");
        break;
    case PrinterState::Stopped:
        lines << (reason.isEmpty() ? QStringLiteral("Stopped") : QStringLiteral("Stopped: ") + reason);
        break;
    case PrinterState::Unknown:
        break;
    }
    if (!printer.acceptingJobs)
        lines << QStringLiteral("Not accepting jobs");
    if (printer.isDefault)
        lines << QStringLiteral("Default printer");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

frmSelectPrinter::frmSelectPrinter(PrinterDevice& device, MessageBox& messages)
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , device_(device)
    , messages_(messages)
    , placement_(device.screen()) {
    setObjectName(QStringLiteral("frmSelectPrinter"));
    setWindowTitle(QStringLiteral("Select Printer"));
    setFixedSize(placement_.size(ClientWidthTwips, ClientHeightTwips));
    setSizeGripEnabled(false);

    // Created in tab order, so the printer list comes first and holds the focus on opening.
    cboPrinters_ = new QComboBox(this);
    cboPrinters_->setObjectName(QStringLiteral("cboPrinters"));
    placeControl(cboPrinters_, 228, 372, 3156, 315);

    cmdPrint_ = new QPushButton(QStringLiteral("Print"), this);
    cmdPrint_->setObjectName(QStringLiteral("cmdPrint"));
    placeControl(cmdPrint_, 780, 1440, 975, 372);

    label1_ = new QLabel(QStringLiteral("Printers"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    placeControl(label1_, 216, 132, 540, 192);

    cboCopies_ = new QComboBox(this);
    cboCopies_->setObjectName(QStringLiteral("cboCopies"));
    for (int copies = 1; copies <= 9; ++copies)
        cboCopies_->addItem(QString::number(copies));
    placeControl(cboCopies_, 1680, 960, 612, 315);

    label2_ = new QLabel(QStringLiteral("Copies"), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    placeControl(label2_, 1740, 720, 516, 192);

    // Landscape comes before Portrait in the tab order although Portrait stands above it.
    optOrientation_[Landscape] = new QRadioButton(QStringLiteral("Landscape"), this);
    optOrientation_[Landscape]->setObjectName(QStringLiteral("optOrientation_1"));
    placeControl(optOrientation_[Landscape], 240, 1080, 1092, 192);

    optOrientation_[Portrait] = new QRadioButton(QStringLiteral("Portrait"), this);
    optOrientation_[Portrait]->setObjectName(QStringLiteral("optOrientation_0"));
    placeControl(optOrientation_[Portrait], 240, 780, 852, 192);

    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    placeControl(cmdCancel_, 1950, 1440, 975, 372);

    // Labels size themselves to their text from their own top-left corner.
    label1_->adjustSize();
    label2_->adjustSize();
    // The design was made for a smaller system font: with the desktop's font the captions would
    // be cut ("Portra") and the lists and option circles clipped. Each control grows to what its
    // font needs, never shrinks, pushing what follows it; the dialog grows with them.
    FitToFont::apply(*this, placement_.size(ClientWidthTwips, ClientHeightTwips),
                     {{cboPrinters_, FitToFont::Need::Height},
                      {cmdPrint_, FitToFont::Need::Both},
                      {label1_, FitToFont::Need::Both},
                      {cboCopies_, FitToFont::Need::Both},
                      {label2_, FitToFont::Need::Both},
                      {optOrientation_[Landscape], FitToFont::Need::Both},
                      {optOrientation_[Portrait], FitToFont::Need::Both},
                      {cmdCancel_, FitToFont::Need::Both}});

    // A screen reader announces each list by its label (on Linux through the buddy relation, Qt
    // naming a list by its value there; elsewhere by the accessible name).
    label1_->setBuddy(cboPrinters_);
    label2_->setBuddy(cboCopies_);
    cboPrinters_->setAccessibleName(label1_->text());
    cboCopies_->setAccessibleName(label2_->text());

    QWidget::setTabOrder(cboPrinters_, cmdPrint_);
    QWidget::setTabOrder(cmdPrint_, cboCopies_);
    QWidget::setTabOrder(cboCopies_, optOrientation_[Landscape]);
    QWidget::setTabOrder(optOrientation_[Landscape], optOrientation_[Portrait]);
    QWidget::setTabOrder(optOrientation_[Portrait], cmdCancel_);

    // Both buttons keep autoDefault, so Enter presses whichever button has the focus and Print
    // otherwise.
    cmdPrint_->setDefault(true);

    // activated, not currentIndexChanged: only the user's pick makes a printer current; filling
    // the list must not reset the current printer's settings.
    connect(cboPrinters_, &QComboBox::activated, this, [this] { runGuarded(messages_, [this] { cboPrintersClick(); }); });
    connect(cmdPrint_, &QPushButton::clicked, this, [this] { runGuarded(messages_, [this] { cmdPrintClick(); }); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { runGuarded(messages_, [this] { cmdCancelClick(); }); });
}

frmSelectPrinter::~frmSelectPrinter() = default;

void frmSelectPrinter::placeControl(QWidget* control, int left, int top, int width, int height) const {
    placement_.place(*control, left, top, width, height);
}

void frmSelectPrinter::showModal() {
    // A failure while filling is shown and the dialog still opens, so the user can always leave
    // it by Cancel or the close box.
    runGuarded(messages_, [this] { formLoad(); });
    exec();
}

void frmSelectPrinter::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centring_.shown(*this);
}

bool frmSelectPrinter::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        centring_.activated(*this);
    return QDialog::event(event);
}

void frmSelectPrinter::keyPressEvent(QKeyEvent* event) {
    // No button takes the cancel role: Esc leaves the dialog open. The close box still closes
    // it through closeEvent.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSelectPrinter::formLoad() {
    cboPrinters_->clear();
    int selected = -1;
    for (const PrinterInfo& installed : device_.printers()) {
        cboPrinters_->addItem(QString::fromStdString(installed.deviceName));
        const QString about = aboutPrinter(installed);
        cboPrinters_->setItemData(cboPrinters_->count() - 1, about, Qt::ToolTipRole);
        cboPrinters_->setItemData(cboPrinters_->count() - 1, about, Qt::AccessibleDescriptionRole);
        // Adding the first entry selects it by itself; only an exact match may be selected, also
        // when reading the current printer's name fails below.
        cboPrinters_->setCurrentIndex(selected);
        if (device_.printer().deviceName() == installed.deviceName) {
            selected = cboPrinters_->count() - 1;
            cboPrinters_->setCurrentIndex(selected);
        }
    }
    cboCopies_->setCurrentIndex(0);
    optOrientation_[Portrait]->setChecked(true);
    cboPrinters_->setFocus(Qt::OtherFocusReason);
    // The dialog opens with what could be listed; the user hears why the rest is missing.
    if (const std::string why = device_.printersIncompleteReason(); !why.empty())
        messages_.show(why, ApplicationTitle);
}

void frmSelectPrinter::cboPrintersClick() {
    const std::string picked = cboPrinters_->currentText().toStdString();
    // No early exit: of several printers with the same name the last one ends up current.
    for (const PrinterInfo& installed : device_.printers()) {
        if (picked == installed.deviceName)
            device_.setPrinter(installed);
    }
}

void frmSelectPrinter::cmdPrintClick() {
    const std::int16_t orientation =
        optOrientation_[Portrait]->isChecked() ? OrientationPortrait : OrientationLandscape;
    device_.printer().setOrientation(orientation);

    const QString copiesText = cboCopies_->currentText();
    bool isNumber = false;
    const int copies = copiesText.toInt(&isNumber);
    if (!isNumber)
        throw failures::invalidPropertyValue("Copies", copiesText.toStdString());
    device_.printer().setCopies(checked::toInt16(copies));

    pubPrintRequested_ = true;
    done(QDialog::Accepted);
}

void frmSelectPrinter::cmdCancelClick() {
    pubPrintRequested_ = false;
    done(QDialog::Rejected);
}

} // namespace zp
