#include "dialogs/PrintPreviewDialog.h"

#include "dialogs/PageView.h"
#include "dialogs/PreviewPages.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/core/Failure.h"
#include "platform/core/Twips.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace zp {

namespace {

// The zoom list: the two fits, then the steps.
constexpr int FitWidthChoice = 0;
constexpr int FitPageChoice = 1;
// List index of the first entry of ZoomSteps, so index 5 means ZoomSteps[3], 100%. These constants
// must match the order in which createControls() fills the list.
constexpr int FirstStepChoice = 2;
// Must stay in ascending order: stepZoom() takes the first match from either end.
constexpr std::array<double, 9> ZoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // In a dialog push buttons are auto-default, and Enter in the page box would press one of
    // them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

PrintPreviewDialog::PrintPreviewDialog(std::unique_ptr<PreviewPages> pages, MessageBox& messages,
                                       QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , messages_(messages)
    , pages_(std::move(pages)) {
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setSizeGripEnabled(true);

    if (!pages_ || pages_->pageCount() < 1 || pages_->pageSize().isEmpty())
        throw Failure(static_cast<std::int32_t>(ErrorNumber::InternalError),
                      "The preview cannot show the report: it has no pages");

    createControls();
    createKeys();
    showCurrentPage();
    if (!pages_->counted()) {
        layingOut_ = new QTimer(this);
        layingOut_->setInterval(0);
        connect(layingOut_, &QTimer::timeout, this, [this] { guarded([this] { layOutMore(); }); });
        layingOut_->start();
    }
}

void PrintPreviewDialog::layOutMore() {
    try {
        pages_->layOutMore();
    } catch (...) {
        // Told once, by the guard; no later page can be laid out, so the preview goes, as when a
        // page fails to paint.
        layingOut_->stop();
        reject();
        throw;
    }
    if (pages_->counted())
        layingOut_->stop();
    pageSpin_->setRange(1, pageCount());
    pageCountLabel_->setText(countText());
    pageView_->pagesGrew();
    updateControls();
}

QString PrintPreviewDialog::countText() const {
    return pages_->counted() ? QStringLiteral("of %1").arg(pageCount())
                             : QStringLiteral("of %1 so far").arg(pageCount());
}

PrintPreviewDialog::~PrintPreviewDialog() {
    // Left to Qt, the child would be deleted by the base class destructor, after the member pages_
    // is gone. Deleting it here also takes it off the parent's list of children, so it is not
    // deleted twice.
    delete pageView_; // it paints the pages: it goes before them
}

// Slots run through here because exceptions must not travel through Qt's event code; with
// noexcept, one that still got out would end the program.
template <typename Handler> void PrintPreviewDialog::guarded(Handler&& handler) noexcept {
    runGuarded(messages_, std::forward<Handler>(handler));
}

int PrintPreviewDialog::pageCount() const {
    return pages_->pageCount();
}

void PrintPreviewDialog::createControls() {
    auto* bar = new QHBoxLayout;
    firstButton_ = button(this, "cmdFirst", QStringLiteral("&First"), QStringLiteral("First page (Home)"));
    previousButton_ =
        button(this, "cmdPrevious", QStringLiteral("P&revious"), QStringLiteral("Previous page (PgUp)"));
    pageSpin_ = new QSpinBox(this);
    pageSpin_->setObjectName(QStringLiteral("spnPage"));
    pageSpin_->setRange(1, pageCount());
    pageSpin_->setKeyboardTracking(false);
    pageSpin_->setAccessibleName(QStringLiteral("Page"));
    pageCountLabel_ = new QLabel(countText(), this);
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
    closeButton_ =
        button(this, "cmdClose", QStringLiteral("&Close"), QStringLiteral("Close the preview (Esc)"));

    for (QWidget* w : std::initializer_list<QWidget*>{firstButton_, previousButton_, pageSpin_,
                                                      pageCountLabel_, nextButton_, lastButton_})
        bar->addWidget(w);
    bar->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{zoomOutButton_, zoomCombo_, zoomInButton_})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(printButton_);
    bar->addWidget(closeButton_);

    pageView_ = new PageView(*pages_, messages_, this);
    pageView_->setObjectName(QStringLiteral("pageView"));
    pageView_->setAccessibleName(QStringLiteral("Report pages"));
    pageView_->setFocusPolicy(Qt::StrongFocus);
    zoomCombo_->setCurrentIndex(FitPageChoice);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pageView_, 1);

    // The paper at its real size, as far as the screen has room.
    const QSizeF paper = pages_->pageSize() * PageView::screenPixelsPerPoint();
    const QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int height = std::min(qRound(room.height() * 0.85), qRound(paper.height()));
    const int width =
        std::min(qRound(room.width() * 0.9),
                 std::max(sizeHint().width(), qRound(height * paper.width() / paper.height()) + 40));
    resize(width, height);

    connect(firstButton_, &QPushButton::clicked, this, [this] { guarded([this] { showPage(0); }); });
    connect(previousButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { showPage(currentPage_ - 1); }); });
    connect(nextButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { showPage(currentPage_ + 1); }); });
    connect(lastButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { showPage(pageCount() - 1); }); });
    connect(pageSpin_, &QSpinBox::valueChanged, this,
            [this](int page) { guarded([&] { showPage(page - 1); }); });
    connect(zoomOutButton_, &QPushButton::clicked, this, [this] { guarded([this] { stepZoom(-1); }); });
    connect(zoomInButton_, &QPushButton::clicked, this, [this] { guarded([this] { stepZoom(+1); }); });
    connect(zoomCombo_, &QComboBox::activated, this,
            [this](int choice) { guarded([&] { applyZoomChoice(choice); }); });
    connect(pageView_, &PageView::currentPageChanged, this,
            [this](int index) { guarded([&] { viewPageChanged(index); }); });
    // The view has shown why; the preview goes, as no page after it can be shown either.
    connect(pageView_, &PageView::failed, this, [this] { guarded([this] { reject(); }); });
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
            // action is copied into the slot, as the parameter is gone once key() returns.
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
    // A spontaneous show comes from the window system, such as a restored window. Focus goes to
    // the pages on the first show only and later stays where the user put it.
    if (!shownBefore_ && !event->spontaneous()) {
        shownBefore_ = true;
        pageView_->setFocus(Qt::OtherFocusReason);
    }
}

void PrintPreviewDialog::showPage(int index) {
    // Callers may pass one page too few or too many: Page Up on the first page asks for -1 and
    // gets 0, which scrolls back to the top of that page.
    currentPage_ = std::clamp(index, 0, pageCount() - 1);
    showCurrentPage();
}

void PrintPreviewDialog::showCurrentPage() {
    // Emits no currentPageChanged, so this does not come back through viewPageChanged().
    pageView_->showPage(currentPage_);
    updateControls();
}

void PrintPreviewDialog::viewPageChanged(int index) {
    // The user scrolled: the page in the upper part of the view becomes the current one.
    if (index < 0 || index >= pageCount())
        return;
    // Does not call showPage(), which would pull the page's top into view while the user is still
    // scrolling.
    currentPage_ = index;
    updateControls();
}

void PrintPreviewDialog::updateControls() {
    // Without the blocker setValue() would emit valueChanged, and its slot would call showPage()
    // and snap a scrolled view to the top of the page.
    const QSignalBlocker quiet(pageSpin_);
    pageSpin_->setValue(currentPage_ + 1);
    firstButton_->setEnabled(currentPage_ > 0);
    previousButton_->setEnabled(currentPage_ > 0);
    // On a report of one page this and the other three tests all fail, and the four buttons are
    // disabled.
    nextButton_->setEnabled(currentPage_ < pageCount() - 1);
    lastButton_->setEnabled(currentPage_ < pageCount() - 1);
}

double PrintPreviewDialog::effectiveZoom() const {
    return pageView_->effectiveZoom();
}

void PrintPreviewDialog::stepZoom(int direction) {
    // From whatever the pages now measure to the next step in that direction.
    constexpr double Tolerance = 1.001;
    const double now = effectiveZoom();
    int choice = -1;
    if (direction > 0) {
        const auto next =
            std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [&](double s) { return s > now * Tolerance; });
        choice = next == ZoomSteps.end() ? int(ZoomSteps.size()) - 1 : int(next - ZoomSteps.begin());
    } else {
        const auto next =
            std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [&](double s) { return s < now / Tolerance; });
        choice = next == ZoomSteps.rend() ? 0 : int(ZoomSteps.rend() - next) - 1;
    }
    zoomCombo_->setCurrentIndex(FirstStepChoice + choice);
    applyZoomChoice(FirstStepChoice + choice);
}

void PrintPreviewDialog::applyZoomChoice(int choice) {
    if (choice == FitWidthChoice) {
        pageView_->setZoomMode(PageView::ZoomMode::FitWidth);
    } else if (choice == FitPageChoice) {
        pageView_->setZoomMode(PageView::ZoomMode::FitPage);
    } else if (choice >= FirstStepChoice && choice < FirstStepChoice + int(ZoomSteps.size())) {
        pageView_->setZoomFactor(ZoomSteps[std::size_t(choice - FirstStepChoice)]);
    } else {
        // An index outside the list, such as the -1 of an empty selection, leaves the zoom as it
        // is.
        return;
    }
    showCurrentPage(); // the same page stays in view
}

} // namespace zp
