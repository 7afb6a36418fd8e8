#include "dialogs/PrinterDialog.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/widgets/FitToFont.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zp {

namespace {

constexpr int ClientWidthTwips = 3675;
// The design's 1950 and a status line of two lines under the buttons.
constexpr int ClientHeightTwips = 2340;
constexpr std::chrono::milliseconds ListingPollInterval{100};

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

PrinterDialog::PrinterDialog(PrinterCatalog& catalog, MessageBox& messages)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , catalog_(catalog)
    , messages_(messages)
    , placement_(catalog.screen()) {
    setObjectName(QStringLiteral("frmSelectPrinter"));
    setWindowTitle(QStringLiteral("Select Printer"));
    setFixedSize(placement_.size(ClientWidthTwips, ClientHeightTwips));
    setSizeGripEnabled(false);

    // Created in tab order, so the printer list comes first and holds the focus on opening.
    printerCombo_ = new QComboBox(this);
    printerCombo_->setObjectName(QStringLiteral("cboPrinters"));
    placeControl(printerCombo_, 228, 372, 3156, 315);

    printButton_ = new QPushButton(QStringLiteral("Print"), this);
    printButton_->setObjectName(QStringLiteral("cmdPrint"));
    placeControl(printButton_, 780, 1440, 975, 372);

    printersLabel_ = new QLabel(QStringLiteral("Printers"), this);
    printersLabel_->setObjectName(QStringLiteral("Label1"));
    placeControl(printersLabel_, 216, 132, 540, 192);

    copiesCombo_ = new QComboBox(this);
    copiesCombo_->setObjectName(QStringLiteral("cboCopies"));
    for (int copies = 1; copies <= 9; ++copies)
        copiesCombo_->addItem(QString::number(copies));
    placeControl(copiesCombo_, 1680, 960, 612, 315);

    copiesLabel_ = new QLabel(QStringLiteral("Copies"), this);
    copiesLabel_->setObjectName(QStringLiteral("Label2"));
    placeControl(copiesLabel_, 1740, 720, 516, 192);

    // Landscape comes before Portrait in the tab order although Portrait stands above it.
    orientationButtons_[Landscape] = new QRadioButton(QStringLiteral("Landscape"), this);
    orientationButtons_[Landscape]->setObjectName(QStringLiteral("optOrientation_1"));
    placeControl(orientationButtons_[Landscape], 240, 1080, 1092, 192);

    orientationButtons_[Portrait] = new QRadioButton(QStringLiteral("Portrait"), this);
    orientationButtons_[Portrait]->setObjectName(QStringLiteral("optOrientation_0"));
    placeControl(orientationButtons_[Portrait], 240, 780, 852, 192);

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    placeControl(cancelButton_, 1950, 1440, 975, 372);

    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("lblListingStatus"));
    statusLine_->setWordWrap(true);
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeControl(statusLine_, 228, 1872, 3156, 384);

    listingPoll_ = new QTimer(this);
    listingPoll_->setInterval(ListingPollInterval);
    connect(listingPoll_, &QTimer::timeout, this,
            [this] { runGuarded(messages_, [this] { pollListing(); }); });

    // Room for two lines of the dialog's font, whatever it says later.
    statusLine_->setText(QStringLiteral("\n"));

    // Labels size themselves to their text from their own top-left corner.
    printersLabel_->adjustSize();
    copiesLabel_->adjustSize();
    // The design was made for a smaller system font: with the desktop's font the captions would
    // be cut ("Portra") and the lists and option circles clipped. Each control grows to what its
    // font needs, never shrinks, pushing what follows it; the dialog grows with them.
    FitToFont::apply(*this, placement_.size(ClientWidthTwips, ClientHeightTwips),
                     {{printerCombo_, FitToFont::Need::Height},
                      {printButton_, FitToFont::Need::Both},
                      {printersLabel_, FitToFont::Need::Both},
                      {copiesCombo_, FitToFont::Need::Both},
                      {copiesLabel_, FitToFont::Need::Both},
                      {orientationButtons_[Landscape], FitToFont::Need::Both},
                      {orientationButtons_[Portrait], FitToFont::Need::Both},
                      {cancelButton_, FitToFont::Need::Both},
                      {statusLine_, FitToFont::Need::Height}});
    statusLine_->clear();

    // A screen reader announces each list by its label (on Linux through the buddy relation, Qt
    // naming a list by its value there; elsewhere by the accessible name).
    printersLabel_->setBuddy(printerCombo_);
    copiesLabel_->setBuddy(copiesCombo_);
    printerCombo_->setAccessibleName(printersLabel_->text());
    copiesCombo_->setAccessibleName(copiesLabel_->text());

    QWidget::setTabOrder(printerCombo_, printButton_);
    QWidget::setTabOrder(printButton_, copiesCombo_);
    QWidget::setTabOrder(copiesCombo_, orientationButtons_[Landscape]);
    QWidget::setTabOrder(orientationButtons_[Landscape], orientationButtons_[Portrait]);
    QWidget::setTabOrder(orientationButtons_[Portrait], cancelButton_);

    // Both buttons keep autoDefault, so Enter presses whichever button has the focus and Print
    // otherwise.
    printButton_->setDefault(true);

    // activated, not currentIndexChanged: only the user's pick makes a printer current; filling
    // the list must not reset the current printer's settings.
    connect(printerCombo_, &QComboBox::activated, this, [this] {
        userPicked_ = true;
        runGuarded(messages_, [this] { printerChosen(); });
    });

    // A held key repeats its press: none of the repeats may press a button (another print).
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);
    connect(printButton_, &QPushButton::clicked, this,
            [this] { runGuarded(messages_, [this] { printClicked(); }); });
    connect(cancelButton_, &QPushButton::clicked, this,
            [this] { runGuarded(messages_, [this] { cancelClicked(); }); });
}

PrinterDialog::~PrinterDialog() = default;

void PrinterDialog::placeControl(QWidget* control, int left, int top, int width, int height) const {
    placement_.place(*control, left, top, width, height);
}

void PrinterDialog::showModal() {
    // A failure while filling is shown and the dialog still opens, so the user can always leave
    // it by Cancel or the close box.
    runGuarded(messages_, [this] { fillLists(); });
    exec();
    listingPoll_->stop();
}

bool PrinterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PrinterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centring_.shown(*this);
}

bool PrinterDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        centring_.activated(*this);
    return QDialog::event(event);
}

void PrinterDialog::keyPressEvent(QKeyEvent* event) {
    // No button takes the cancel role: Esc leaves the dialog open. The close box still closes
    // it through closeEvent.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PrinterDialog::fillLists() {
    userPicked_ = false;
    copiesCombo_->setCurrentIndex(0);
    orientationButtons_[Portrait]->setChecked(true);
    printerCombo_->setFocus(Qt::OtherFocusReason);
    printerCombo_->clear();
    listed_.clear();
    const PrinterCatalog::PrinterListing listing = catalog_.listPrinters(PrinterCatalog::ListingStep::Start);
    showListing(listing);
    if (listing.state == PrinterCatalog::ListingState::Looking)
        listingPoll_->start();
}

void PrinterDialog::pollListing() {
    const PrinterCatalog::PrinterListing listing = catalog_.listPrinters(PrinterCatalog::ListingStep::Poll);
    if (listing.state != PrinterCatalog::ListingState::Looking)
        listingPoll_->stop();
    showListing(listing);
}

void PrinterDialog::showListing(const PrinterCatalog::PrinterListing& listing) {
    statusLine_->setText(QString::fromStdString(listing.status));
    listed_ = listing.printers;
    QStringList names;
    for (const PrinterInfo& installed : listing.printers)
        names << QString::fromStdString(installed.deviceName);
    QStringList shown;
    for (int i = 0; i < printerCombo_->count(); ++i)
        shown << printerCombo_->itemText(i);
    if (names == shown && printerCombo_->currentIndex() >= 0)
        return;
    // The entry to select again: the user's pick, else the current printer (exact match only).
    std::optional<std::string> keep =
        userPicked_ ? std::optional<std::string>(printerCombo_->currentText().toStdString())
                    : listing.current;
    printerCombo_->clear();
    for (const PrinterInfo& installed : listing.printers) {
        printerCombo_->addItem(QString::fromStdString(installed.deviceName));
        const QString about = aboutPrinter(installed);
        printerCombo_->setItemData(printerCombo_->count() - 1, about, Qt::ToolTipRole);
        printerCombo_->setItemData(printerCombo_->count() - 1, about, Qt::AccessibleDescriptionRole);
    }
    // Adding the first entry selects it by itself; only an exact match may be selected. Of
    // several entries of that name the last one, as picking it would make the last one current.
    printerCombo_->setCurrentIndex(-1);
    if (!keep && listing.state != PrinterCatalog::ListingState::Looking)
        keep = catalog_.printer().deviceName();
    for (int i = 0; keep && i < printerCombo_->count(); ++i)
        if (printerCombo_->itemText(i).toStdString() == *keep)
            printerCombo_->setCurrentIndex(i);
}

void PrinterDialog::printerChosen() {
    const std::string picked = printerCombo_->currentText().toStdString();
    // No early exit: of several printers with the same name the last one ends up current.
    for (const PrinterInfo& installed : listed_) {
        if (picked == installed.deviceName)
            catalog_.setPrinter(installed);
    }
}

void PrinterDialog::printClicked() {
    const std::int16_t orientation =
        orientationButtons_[Portrait]->isChecked() ? OrientationPortrait : OrientationLandscape;
    catalog_.printer().setOrientation(orientation);

    const QString copiesText = copiesCombo_->currentText();
    bool isNumber = false;
    const int copies = copiesText.toInt(&isNumber);
    if (!isNumber)
        throw failures::invalidPropertyValue("Copies", copiesText.toStdString());
    catalog_.printer().setCopies(checked::toInt16(copies));

    printRequested_ = true;
    done(QDialog::Accepted);
}

void PrinterDialog::cancelClicked() {
    printRequested_ = false;
    done(QDialog::Rejected);
}

} // namespace zp
