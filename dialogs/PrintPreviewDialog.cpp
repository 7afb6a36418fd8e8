#include "dialogs/PrintPreviewDialog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/core/Failure.h"
#include "platform/core/Twips.h"

namespace zp {

namespace {

// The zoom list: the two fits, then the steps.
constexpr int FitWidthChoice = 0;
constexpr int FitPageChoice = 1;
constexpr int FirstStepChoice = 2;
constexpr std::array<double, 9> ZoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// What QPdfView takes for a zoom of 1: one point on one logical pixel of the primary screen at
// its logical resolution.
double screenPixelsPerPoint() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() / PointsPerInch : 1.0;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

} // namespace

PrintPreviewDialog::PrintPreviewDialog(QByteArray pdf, MessageBox& messages, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint)
    , messages_(messages)
    , bytes_(std::move(pdf))
    , input_(&bytes_) {
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setSizeGripEnabled(true);

    document_ = new QPdfDocument(this);
    input_.open(QIODevice::ReadOnly);
    document_->load(&input_);
    if (document_->status() != QPdfDocument::Status::Ready || document_->pageCount() < 1)
        throw Failure(static_cast<std::int32_t>(ErrorNumber::InternalError),
                      "The preview cannot show the report: its document cannot be read");

    createControls();
    createKeys();
    showCurrentPage();
}

PrintPreviewDialog::~PrintPreviewDialog() {
    // The viewer's renderer must let go of the document before it and its bytes go.
    pdfView_->setDocument(nullptr);
}

template <typename Handler> void PrintPreviewDialog::guarded(Handler&& handler) noexcept {
    runGuarded(messages_, std::forward<Handler>(handler));
}

int PrintPreviewDialog::pageCount() const { return document_->pageCount(); }

void PrintPreviewDialog::createControls() {
    auto* bar = new QHBoxLayout;
    firstButton_ = button(this, "cmdFirst", QStringLiteral("&First"), QStringLiteral("First page (Home)"));
    previousButton_ = button(this, "cmdPrevious", QStringLiteral("P&revious"), QStringLiteral("Previous page (PgUp)"));
    pageSpin_ = new QSpinBox(this);
    pageSpin_->setObjectName(QStringLiteral("spnPage"));
    pageSpin_->setRange(1, pageCount());
    pageSpin_->setKeyboardTracking(false);
    pageSpin_->setAccessibleName(QStringLiteral("Page"));
    pageCountLabel_ = new QLabel(QStringLiteral("of %1").arg(pageCount()), this);
    pageCountLabel_->setObjectName(QStringLiteral("lblPageCount"));
    nextButton_ = button(this, "cmdNext", QStringLiteral("&Next"), QStringLiteral("Next page (PgDn)"));
    lastButton_ = button(this, "cmdLast", QStringLiteral("&Last"), QStringLiteral("Last page (End)"));

    zoomOutButton_ = button(this, "cmdZoomOut", QStringLiteral("-"), QStringLiteral("Zoom out (Ctrl+minus)"));
    zoomOutButton_->setAccessibleName(QStringLiteral("Zoom Out"));
    zoomCombo_ = new QComboBox(this);
    zoomCombo_->setObjectName(QStringLiteral("cboZoom"));
    zoomCombo_->setAccessibleName(QStringLiteral("Zoom"));
    zoomCombo_->addItem(QStringLiteral("Fit Width"));
    zoomCombo_->addItem(QStringLiteral("Fit Page"));
    for (const double step : ZoomSteps)
        zoomCombo_->addItem(QStringLiteral("%1%").arg(qRound(step * 100)));
    zoomInButton_ = button(this, "cmdZoomIn", QStringLiteral("+"), QStringLiteral("Zoom in (Ctrl+plus)"));
    zoomInButton_->setAccessibleName(QStringLiteral("Zoom In"));
    for (QPushButton* b : {zoomOutButton_, zoomInButton_}) // one-character captions need no full-width button
        b->setMaximumWidth(b->sizeHint().height() * 3 / 2);

    printButton_ = button(this, "cmdPrint", QStringLiteral("&Print..."),
                       QStringLiteral("Close the preview and choose the printer"));
    closeButton_ = button(this, "cmdClose", QStringLiteral("&Close"), QStringLiteral("Close the preview (Esc)"));

    for (QWidget* w : std::initializer_list<QWidget*>{firstButton_, previousButton_, pageSpin_, pageCountLabel_, nextButton_,
                                                      lastButton_})
        bar->addWidget(w);
    bar->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{zoomOutButton_, zoomCombo_, zoomInButton_})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(printButton_);
    bar->addWidget(closeButton_);

    pdfView_ = new QPdfView(this);
    pdfView_->setObjectName(QStringLiteral("pdfView"));
    pdfView_->setAccessibleName(QStringLiteral("Report pages"));
    pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView_->setZoomMode(QPdfView::ZoomMode::FitInView);
    // The view fits a page into its height less the spacing between pages, not less its margins
    // above and below: with spacing as large as both margins, a fitted page is seen whole.
    const QMargins margins = pdfView_->documentMargins();
    pdfView_->setPageSpacing(margins.top() + margins.bottom());
    pdfView_->setDocument(document_);
    pdfView_->setFocusPolicy(Qt::StrongFocus);
    zoomCombo_->setCurrentIndex(FitPageChoice);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pdfView_, 1);

    // The paper at its real size, as far as the screen has room.
    const QSizeF paper = document_->pagePointSize(0) * screenPixelsPerPoint();
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int height = std::min(qRound(room.height() * 0.85), qRound(paper.height()));
    const int width = std::min(qRound(room.width() * 0.9),
                               std::max(sizeHint().width(), qRound(height * paper.width() / paper.height()) + 40));
    resize(width, height);

    connect(firstButton_, &QPushButton::clicked, this, [this] { guarded([this] { showPage(0); }); });
    connect(previousButton_, &QPushButton::clicked, this, [this] { guarded([this] { showPage(currentPage_ - 1); }); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { guarded([this] { showPage(currentPage_ + 1); }); });
    connect(lastButton_, &QPushButton::clicked, this, [this] { guarded([this] { showPage(pageCount() - 1); }); });
    connect(pageSpin_, &QSpinBox::valueChanged, this, [this](int page) { guarded([&] { showPage(page - 1); }); });
    connect(zoomOutButton_, &QPushButton::clicked, this, [this] { guarded([this] { stepZoom(-1); }); });
    connect(zoomInButton_, &QPushButton::clicked, this, [this] { guarded([this] { stepZoom(+1); }); });
    connect(zoomCombo_, &QComboBox::activated, this, [this](int choice) { guarded([&] { applyZoomChoice(choice); }); });
    connect(pdfView_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this](int index) { guarded([&] { viewerPageChanged(index); }); });
    connect(printButton_, &QPushButton::clicked, this, [this] {
        guarded([this] {
            printRequested_ = true;
            accept();
        });
    });
    connect(closeButton_, &QPushButton::clicked, this, [this] { guarded([this] { reject(); }); });
}

void PrintPreviewDialog::createKeys() {
    // Window-wide, so that the keys page and zoom wherever the focus is; the page box keeps
    // Home/End for its text, as a text box takes them before shortcuts.
    const auto key = [this](const char* name, std::initializer_list<QKeySequence> sequences, auto action) {
        for (const QKeySequence& sequence : sequences) {
            auto* shortcut = new QShortcut(sequence, this);
            shortcut->setObjectName(QString::fromLatin1(name));
            connect(shortcut, &QShortcut::activated, this, [this, action] { guarded(action); });
        }
    };
    key("firstPageKey", {QKeySequence(Qt::Key_Home)}, [this] { showPage(0); });
    key("lastPageKey", {QKeySequence(Qt::Key_End)}, [this] { showPage(pageCount() - 1); });
    key("previousPageKey", {QKeySequence(Qt::Key_PageUp)}, [this] { showPage(currentPage_ - 1); });
    key("nextPageKey", {QKeySequence(Qt::Key_PageDown)}, [this] { showPage(currentPage_ + 1); });
    // Plus needs Shift on many layouts; Ctrl+= is the same key without it.
    key("zoomInKey", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { stepZoom(+1); });
    key("zoomOutKey", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { stepZoom(-1); });
}

void PrintPreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shownBefore_ && !event->spontaneous()) {
        shownBefore_ = true;
        pdfView_->setFocus(Qt::OtherFocusReason);
    }
}

void PrintPreviewDialog::showPage(int index) {
    currentPage_ = std::clamp(index, 0, pageCount() - 1);
    showCurrentPage();
}

void PrintPreviewDialog::showCurrentPage() {
    // The view scrolls only when its navigator's page changes, so it is sent off the document
    // (to the very top) first: the page is then shown at its top even if the navigator already
    // stood on it (after a zoom, or after scrolling part of it away). At the top the view makes
    // the page in its upper part current, which may be the one we want.
    navigating_ = true;
    QPdfPageNavigator* navigator = pdfView_->pageNavigator();
    navigator->jump(-1, {}, 0);
    if (currentPage_ > 0) {
        if (navigator->currentPage() == currentPage_)
            navigator->jump(-1, {}, 0); // already at the top: nothing scrolls now
        navigator->jump(currentPage_, {}, 0);
    }
    navigating_ = false;
    updateControls();
}

void PrintPreviewDialog::viewerPageChanged(int index) {
    // The user scrolled: the page in the upper part of the view becomes the current one. While we
    // send the view to a page it may report a neighbour (the view cannot scroll the last pages to
    // its top), and the chosen page stays current.
    if (navigating_ || index < 0 || index >= pageCount())
        return;
    currentPage_ = index;
    updateControls();
}

void PrintPreviewDialog::updateControls() {
    const QSignalBlocker quiet(pageSpin_);
    pageSpin_->setValue(currentPage_ + 1);
    firstButton_->setEnabled(currentPage_ > 0);
    previousButton_->setEnabled(currentPage_ > 0);
    nextButton_->setEnabled(currentPage_ < pageCount() - 1);
    lastButton_->setEnabled(currentPage_ < pageCount() - 1);
}

double PrintPreviewDialog::effectiveZoom() const {
    if (pdfView_->zoomMode() == QPdfView::ZoomMode::Custom)
        return pdfView_->zoomFactor();
    const QSizeF page = document_->pagePointSize(currentPage_) * screenPixelsPerPoint();
    const QMargins margins = pdfView_->documentMargins();
    const QSize room = pdfView_->viewport()->size();
    const double acrossWidth = (room.width() - margins.left() - margins.right()) / page.width();
    if (pdfView_->zoomMode() == QPdfView::ZoomMode::FitToWidth)
        return acrossWidth;
    return std::min(acrossWidth, (room.height() - pdfView_->pageSpacing()) / page.height());
}

void PrintPreviewDialog::stepZoom(int direction) {
    // From whatever the pages now measure to the next step in that direction.
    constexpr double Tolerance = 1.001;
    const double now = effectiveZoom();
    int choice = -1;
    if (direction > 0) {
        const auto next = std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [&](double s) { return s > now * Tolerance; });
        choice = next == ZoomSteps.end() ? int(ZoomSteps.size()) - 1 : int(next - ZoomSteps.begin());
    } else {
        const auto next = std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [&](double s) { return s < now / Tolerance; });
        choice = next == ZoomSteps.rend() ? 0 : int(ZoomSteps.rend() - next) - 1;
    }
    zoomCombo_->setCurrentIndex(FirstStepChoice + choice);
    applyZoomChoice(FirstStepChoice + choice);
}

void PrintPreviewDialog::applyZoomChoice(int choice) {
    if (choice == FitWidthChoice) {
        pdfView_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    } else if (choice == FitPageChoice) {
        pdfView_->setZoomMode(QPdfView::ZoomMode::FitInView);
    // The view fits a page into its height less the spacing between pages, not less its margins
    // above and below: with spacing as large as both margins, a fitted page is seen whole.
    const QMargins margins = pdfView_->documentMargins();
    pdfView_->setPageSpacing(margins.top() + margins.bottom());
    } else if (choice >= FirstStepChoice && choice < FirstStepChoice + int(ZoomSteps.size())) {
        pdfView_->setZoomMode(QPdfView::ZoomMode::Custom);
        pdfView_->setZoomFactor(ZoomSteps[std::size_t(choice - FirstStepChoice)]);
    } else {
        return;
    }
    showCurrentPage(); // the same page stays in view
}

} // namespace zp
