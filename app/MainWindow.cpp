#include "app/MainWindow.h"

#include "app/ApplicationIcon.h"
#include "app/LastColumnFit.h"
#include "app/SampleGrid.h"
#include "app/StatusLine.h"
#include "dialogs/PrintPreviewDialog.h"
#include "platform/core/CellValue.h"
#include "platform/core/CheckedMath.h"
#include "platform/core/EventGuard.h"
#include "platform/widgets/FitToFont.h"
#include "platform/widgets/ZorvaneGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QUrl>
#include <cstdint>
#include <utility>

namespace zp {

namespace {

constexpr int ClientWidthTwips = 6840;
constexpr int ClientHeightTwips = 4590;
constexpr std::int32_t SampleRows = 120;

// "A4 (210 x 297 mm)", "Letter (8.5 x 11 in)": as the paper is known where it is sold.
QString paperCaption(const NamedPaper& paper) {
    const QString name = QString::fromLatin1(paper.name.data(), qsizetype(paper.name.size()));
    if (paper.mediaName.starts_with("iso_"))
        return QStringLiteral("%1 (%2 \u00d7 %3 mm)")
            .arg(name.toUpper())
            .arg(paper.widthMm, 0, 'g', 4)
            .arg(paper.heightMm, 0, 'g', 4);
    constexpr double MmPerInch = 25.4;
    return QStringLiteral("%1%2 (%3 \u00d7 %4 in)")
        .arg(name.left(1).toUpper(), name.mid(1))
        .arg(paper.widthMm / MmPerInch, 0, 'g', 3)
        .arg(paper.heightMm / MmPerInch, 0, 'g', 3);
}

} // namespace

MainWindow::MainWindow(PrintCommand& printing, Screen& screen, MessageBox& messages, JobNamer nameJob,
                       PreviewMaker makePreview, ReportWarnings takeWarnings, PaperChooser choosePaper,
                       QSettings* settings)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint)
    , printing_(printing)
    , screen_(screen)
    , messages_(messages)
    , nameJob_(std::move(nameJob))
    , makePreview_(std::move(makePreview))
    , takeWarnings_(std::move(takeWarnings))
    , choosePaper_(std::move(choosePaper))
    , settings_(settings)
    , choices_(settings != nullptr ? ReportChoices::read(*settings) : ReportChoices{})
    , placement_(screen) {
    setObjectName(QStringLiteral("frmPrintGridDemo"));
    setWindowTitle(QStringLiteral("Print Grid Demo"));
    setWindowIcon(applicationIcon());

    createMenus();
    createControls();
    createKeys();
    createStatusLine();
    guarded([this] { fillGrid(); });
}

void MainWindow::createStatusLine() {
    // Below the client area, so that it covers nothing; always there, so that the window keeps
    // one size.
    statusLine_ = new StatusLine(this);
    statusBar()->addWidget(statusLine_, 1);
    statusBar()->setSizeGripEnabled(false);
    connect(statusLine_, &StatusLine::linkActivated, this,
            [this](const QString& link) { guarded([&] { statusLinkActivated(link); }); });
}

void MainWindow::showSavedFile(const QString& path) {
    const QFileInfo file(path);
    savedFile_ = file.absoluteFilePath();
    statusLine_->showSavedFile(savedFile_);
    // The links are reached by Tab after the grid.
    setTabOrder(grid_, statusLine_->links());
}

void MainWindow::showStatus(const QString& text) {
    savedFile_.clear();
    statusLine_->showText(text);
}

QString MainWindow::statusText() const {
    return statusLine_->text().simplified();
}

void MainWindow::statusLinkActivated(const QString& link) {
    if (savedFile_.isEmpty())
        return;
    const QString target =
        link == QLatin1String("folder") ? QFileInfo(savedFile_).absolutePath() : savedFile_;
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void MainWindow::reportWarnings() {
    if (!takeWarnings_)
        return;
    const QString warning = takeWarnings_();
    // A report without a warning takes away the one of the report before it.
    if (!warning.isEmpty() || warningShown_)
        showStatus(warning);
    warningShown_ = !warning.isEmpty();
}

MainWindow::~MainWindow() = default;

template <typename Handler> void MainWindow::guarded(Handler&& handler) noexcept {
    runGuarded(messages_, std::forward<Handler>(handler));
}

void MainWindow::place(QWidget* control, int left, int top, int width, int height) const {
    placement_.place(*control, left, top, width, height);
}

void MainWindow::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(placement_.size(ClientWidthTwips, ClientHeightTwips));
    setCentralWidget(client);
    // The window takes exactly the client area and the menu bar: the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    grid_ = new ZorvaneGrid(client);
    grid_->setObjectName(QStringLiteral("Zorvane1"));
    place(grid_, 120, 660, 6615, 3315);

    titleEdit_ = new QLineEdit(client);
    titleEdit_->setObjectName(QStringLiteral("txtReportTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(8.25);
    titleFont.setWeight(QFont::Bold);
    titleFont.setItalic(false);
    titleFont.setUnderline(false);
    titleEdit_->setFont(titleFont);
    place(titleEdit_, 1170, 150, 4440, 345);

    printButton_ = new QPushButton(QStringLiteral("&Print..."), client);
    printButton_->setObjectName(QStringLiteral("cmdPrint"));
    printButton_->setDefault(true);
    place(printButton_, 2277, 4110, 1095, 375);

    closeButton_ = new QPushButton(QStringLiteral("&Close"), client);
    closeButton_->setObjectName(QStringLiteral("cmdClose"));
    // "&Columns" has the same access key, and of two Qt would give Alt+C to neither at once
    // (the first press only moves the focus). The menu takes it; the caption keeps its underline,
    // and Close stays on Esc, File > Close and the close box.
    closeButton_->setShortcut(QKeySequence());
    place(closeButton_, 3469, 4110, 1095, 375);

    // Reaches 45 twips past the client area's left edge; its text ends just left of the title box.
    titleLabel_ = new QLabel(QStringLiteral("Report Title"), client);
    titleLabel_->setObjectName(QStringLiteral("lblCueListTitle"));
    titleLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    titleLabel_->setFocusPolicy(Qt::NoFocus);
    place(titleLabel_, -45, 210, 1020, 285);

    // The design is the least each control gets: with a larger desktop font (or scale) the
    // captions and the label grow to their text, pushing what follows them, and the client area
    // grows with them.
    FitToFont::apply(*client, placement_.size(ClientWidthTwips, ClientHeightTwips),
                     {{grid_, FitToFont::Need::None},
                      {titleEdit_, FitToFont::Need::Height},
                      {printButton_, FitToFont::Need::Both},
                      {closeButton_, FitToFont::Need::Both},
                      {titleLabel_, FitToFont::Need::Both}});

    // What a screen reader announces: each control by its label, the grid by what it holds.
    titleLabel_->setBuddy(titleEdit_);
    titleEdit_->setAccessibleName(titleLabel_->text());
    grid_->setAccessibleName(QStringLiteral("Records"));
    grid_->setAccessibleDescription(QStringLiteral(
        "Sample records. Print prints the visible columns in the order shown; the Columns menu "
        "hides and shows them."));

    setTabOrder(titleEdit_, printButton_);
    setTabOrder(printButton_, closeButton_);
    setTabOrder(closeButton_, grid_);
    titleEdit_->setFocus(Qt::OtherFocusReason);

    connect(printButton_, &QPushButton::clicked, this, [this] { guarded([this] { printClicked(); }); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { guarded([this] { closeClicked(); }); });
}

void MainWindow::createMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu_->setObjectName(QStringLiteral("mnuFile"));
    printAction_ = fileMenu_->addAction(QStringLiteral("&Print..."));
    printAction_->setObjectName(QStringLiteral("mnuFilePrint"));
    // A shortcut users of every desktop expect; the caption stays as it is.
    printAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printAction_->setAutoRepeat(false);
    printPreviewAction_ = fileMenu_->addAction(QStringLiteral("Print Pre&view..."));
    printPreviewAction_->setObjectName(QStringLiteral("mnuFilePrintPreview"));
    printPreviewAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    printPreviewAction_->setAutoRepeat(false);
    printPreviewAction_->setEnabled(static_cast<bool>(makePreview_));
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    closeAction_ = fileMenu_->addAction(QStringLiteral("Close"));
    closeAction_->setObjectName(QStringLiteral("mnuFileClose"));
    connect(printAction_, &QAction::triggered, this, [this] { guarded([this] { printTriggered(); }); });
    connect(printPreviewAction_, &QAction::triggered, this,
            [this] { guarded([this] { printPreviewTriggered(); }); });
    connect(closeAction_, &QAction::triggered, this, [this] { guarded([this] { closeTriggered(); }); });

    columnsMenu_ = menuBar()->addMenu(QStringLiteral("&Columns"));
    columnsMenu_->setObjectName(QStringLiteral("mnuColS"));
    const auto addColumnItem = [this](const char* name, const char* key) {
        QAction* item = columnsMenu_->addAction(QString::fromUtf8(key));
        item->setObjectName(QString::fromUtf8(name));
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this,
                [this, item, key] { guarded([&] { columnItemTriggered(*item, key); }); });
        return item;
    };
    idAction_ = addColumnItem("mnuColID", "ID");
    nameAction_ = addColumnItem("mnuColName", "Name");
    phoneAction_ = addColumnItem("mnuColPhone", "Phone");
    emailAction_ = addColumnItem("mnuColEmail", "Email");
    descriptionAction_ = addColumnItem("mnuColDescription", "Description");
    columnsMenu_->addSeparator()->setObjectName(QStringLiteral("mnuColSep1"));
    defaultLayoutAction_ = columnsMenu_->addAction(QStringLiteral("&Default Layout"));
    defaultLayoutAction_->setObjectName(QStringLiteral("mnuColDefaults"));
    connect(defaultLayoutAction_, &QAction::triggered, this,
            [this] { guarded([this] { defaultLayoutTriggered(); }); });

    createReportMenu();
}

void MainWindow::createReportMenu() {
    reportMenu_ = menuBar()->addMenu(QStringLiteral("&Report"));
    reportMenu_->setObjectName(QStringLiteral("mnuReport"));
    const auto addItem = [this](QMenu* menu, const QString& caption, const QString& name) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this] { guarded([this] { reportChoiceTriggered(); }); });
        return item;
    };
    headerEveryPageAction_ =
        addItem(reportMenu_, QStringLiteral("&Header on Every Page"), QStringLiteral("mnuReportHeader"));
    pageOfAction_ = addItem(reportMenu_, QStringLiteral("Page N &of M"), QStringLiteral("mnuReportPageOf"));
    wrapAction_ = addItem(reportMenu_, QStringLiteral("&Wrap Long Texts"), QStringLiteral("mnuReportWrap"));
    reportMenu_->addSeparator()->setObjectName(QStringLiteral("mnuReportSep1"));
    auto* widths = new QActionGroup(reportMenu_);
    fitWidthAction_ =
        addItem(reportMenu_, QStringLiteral("&Fit to Page Width"), QStringLiteral("mnuReportFitWidth"));
    naturalWidthsAction_ =
        addItem(reportMenu_, QStringLiteral("&Natural Widths"), QStringLiteral("mnuReportNaturalWidths"));
    widths->addAction(fitWidthAction_);
    widths->addAction(naturalWidthsAction_);

    // The papers a report is printed on by name: the PDF's page, a queue's job media.
    if (choosePaper_) {
        reportMenu_->addSeparator()->setObjectName(QStringLiteral("mnuReportSep2"));
        QMenu* paper = reportMenu_->addMenu(QStringLiteral("&Paper"));
        paper->setObjectName(QStringLiteral("mnuReportPaper"));
        papers_ = new QActionGroup(paper);
        addItem(paper, QStringLiteral("The &Printer's Own"), QStringLiteral("mnuReportPaperPrinter"))
            ->setActionGroup(papers_);
        paper->addSeparator();
        for (const NamedPaper& named : NamedPapers) {
            const QString name = QString::fromLatin1(named.name.data(), qsizetype(named.name.size()));
            QAction* item = addItem(paper, paperCaption(named), QStringLiteral("mnuReportPaper_") + name);
            item->setData(name);
            item->setActionGroup(papers_);
        }
    }
    updateReportMenu();
}

void MainWindow::updateReportMenu() {
    headerEveryPageAction_->setChecked(choices_.headerBand == ReportOptions::HeaderBand::EveryPage);
    pageOfAction_->setChecked(choices_.pageNumbers == ReportOptions::PageNumbers::PageNOfM);
    wrapAction_->setChecked(choices_.textOverflow == ReportOptions::TextOverflow::Wrap);
    fitWidthAction_->setChecked(choices_.width != ReportOptions::Width::Natural);
    naturalWidthsAction_->setChecked(choices_.width == ReportOptions::Width::Natural);
    if (papers_ != nullptr)
        for (QAction* item : papers_->actions())
            item->setChecked(item->data().toString() == choices_.paper);
}

void MainWindow::reportChoiceTriggered() {
    // The items' marks are the choices: read them all, so that each item has one meaning.
    choices_.headerBand = headerEveryPageAction_->isChecked() ? ReportOptions::HeaderBand::EveryPage
                                                              : ReportOptions::HeaderBand::FirstPage;
    choices_.pageNumbers =
        pageOfAction_->isChecked() ? ReportOptions::PageNumbers::PageNOfM : ReportOptions::PageNumbers::PageN;
    choices_.textOverflow =
        wrapAction_->isChecked() ? ReportOptions::TextOverflow::Wrap : ReportOptions::TextOverflow::Shorten;
    choices_.width =
        naturalWidthsAction_->isChecked() ? ReportOptions::Width::Natural : ReportOptions::Width::FitPage;
    if (papers_ != nullptr && papers_->checkedAction() != nullptr)
        choices_.paper = papers_->checkedAction()->data().toString();
    if (settings_ != nullptr) {
        choices_.write(*settings_);
        settings_->sync();
    }
}

void MainWindow::beforeReport(const std::string& title) {
    if (nameJob_)
        nameJob_(title);
    if (choosePaper_)
        choosePaper_(choices_.paperSpec());
}

void MainWindow::createKeys() {
    // Outside a dialog Qt gives buttons no default or cancel role, so the window takes Enter and
    // Esc itself. A popup menu has the keyboard while it is open, so Esc then only closes it.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setObjectName(QStringLiteral("enterKey"));
        // A held key repeats its press: one press, one print.
        enter->setAutoRepeat(false);
        connect(enter, &QShortcut::activated, this, [this] { enterPressed(); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escapeKey"));
    connect(escape, &QShortcut::activated, closeButton_, &QPushButton::click);
}

void MainWindow::enterPressed() {
    // As in a dialog: a button with the focus takes Enter, anywhere else the default button does.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused != nullptr ? focused : printButton_)->click();
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!shownBefore_ && !event->spontaneous()) {
        shownBefore_ = true;
        centring_.shown(*this);
    }
    QMainWindow::showEvent(event);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        centring_.activated(*this);
    return QMainWindow::event(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitLastColumn();
}

void MainWindow::fillGrid() {
    titleEdit_->setText(QStringLiteral("Zorvane Print Demo"));

    GridComponent& grid = *grid_;
    grid.beginUpdate();
    grid.setSelectionMode(SelectionMode::Row);
    grid.setGridLines(GridLines::Both);
    grid.setColumnDragging(true);
    grid.setCellEditing(false);

    sample::addSampleColumns(grid, std::nullopt); // the last-column fit sizes Description
    sample::fillSampleRows(grid, SampleRows, sample::CellTexts::Sample);
    grid.endUpdate();
}

void MainWindow::fitLastColumn() noexcept {
    LastColumnFit(*grid_, screen_).onResize(defaultLayout_);
}

void MainWindow::printClicked() {
    if (printing_.printing())
        return;
    const std::string title = titleEdit_->text().toStdString();
    beforeReport(title);
    const bool printed = printing_.printGrid(*grid_, title, choices_.options());
    if (afterPrinting_ == AfterPrinting::Close) {
        afterPrinting_ = AfterPrinting::StayOpen;
        close();
        return;
    }
    if (printed)
        reportWarnings();
}

void MainWindow::closeClicked() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!printing_.printing()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    guarded([this] { closeWhilePrinting(); });
}

void MainWindow::closeWhilePrinting() {
    const MessageBox::Answer answer =
        messages_.ask("The report is still being sent to the printer. Wait for it, or cancel it?",
                      ApplicationTitle, "&Wait", "&Cancel Printing");
    // The report goes on while the question is open; it ends only after the answer.
    afterPrinting_ = AfterPrinting::Close;
    if (answer == MessageBox::Answer::Second) {
        printing_.cancel();
        showStatus(QStringLiteral("Cancelling the report..."));
    } else {
        showStatus(QStringLiteral("The window closes once the report is sent."));
    }
}

void MainWindow::printTriggered() {
    printClicked();
}

void MainWindow::printPreviewTriggered() {
    if (!makePreview_ || printing_.printing())
        return;
    const std::string title = titleEdit_->text().toStdString();
    beforeReport(title);
    // Laid out only: each page is painted when it comes into view. The preview is modal: the
    // Report menu's next choice shows in the next one.
    std::unique_ptr<PreviewPages> pages = makePreview_(*grid_, title, choices_.options());
    if (!pages)
        return; // the report has shown its failure
    bool printRequested = false;
    {
        PrintPreviewDialog preview(std::move(pages), messages_, this);
        preview.exec();
        printRequested = preview.printRequested();
    } // No preview exists while the print command runs.
    if (printRequested)
        printClicked();
}

void MainWindow::closeTriggered() {
    closeClicked();
}

void MainWindow::columnItemTriggered(QAction& item, std::string_view key) {
    // The action has already flipped its own mark. Put the clicked mark back: only the grid's
    // state may change it, so that a refused change leaves the mark telling the truth.
    item.setChecked(!item.isChecked());
    if (printing_.printing())
        return; // the report under way reads the columns as they are
    grid_->setColumnVisible(key, !item.isChecked());
    updateColumnMenu();
}

void MainWindow::defaultLayoutTriggered() {
    if (printing_.printing())
        return;
    grid_->setColumnLayout(defaultLayout_);
    updateColumnMenu();
}

void MainWindow::updateColumnMenu() {
    GridComponent& grid = *grid_;
    idAction_->setChecked(grid.columnVisible(std::string_view("ID")));
    nameAction_->setChecked(grid.columnVisible(std::string_view("Name")));
    emailAction_->setChecked(grid.columnVisible(std::string_view("Email")));
    phoneAction_->setChecked(grid.columnVisible(std::string_view("Phone")));
    descriptionAction_->setChecked(grid.columnVisible(std::string_view("Description")));
}

} // namespace zp
