#include "app/frmPrintGridDemo.h"

#include <cstdint>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>

#include "app/ApplicationIcon.h"
#include "app/LastColumnFit.h"
#include "app/SampleGrid.h"
#include "dialogs/frmPrintPreview.h"
#include "platform/core/BusyPointer.h"
#include "platform/core/CellValue.h"
#include "platform/core/CheckedMath.h"
#include "platform/core/EventGuard.h"
#include "platform/widgets/FitToFont.h"
#include "platform/widgets/ZorvaneGrid.h"

namespace zp {

namespace {

constexpr int ClientWidthTwips = 6840;
constexpr int ClientHeightTwips = 4590;
constexpr std::int32_t SampleRows = 120;

} // namespace

frmPrintGridDemo::frmPrintGridDemo(modZorvanePrint& printing, Screen& screen, MessageBox& messages, JobNamer nameJob,
                                   PreviewMaker makePreview)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , printing_(printing)
    , screen_(screen)
    , messages_(messages)
    , nameJob_(std::move(nameJob))
    , makePreview_(std::move(makePreview))
    , placement_(screen) {
    setObjectName(QStringLiteral("frmPrintGridDemo"));
    setWindowTitle(QStringLiteral("Print Grid Demo"));
    setWindowIcon(applicationIcon());

    createMenus();
    createControls();
    createKeys();
    guarded([this] { Form_Load(); });
}

frmPrintGridDemo::~frmPrintGridDemo() = default;

template <typename Handler> void frmPrintGridDemo::guarded(Handler&& handler) noexcept {
    runGuarded(messages_, std::forward<Handler>(handler));
}

void frmPrintGridDemo::place(QWidget* control, int left, int top, int width, int height) const {
    placement_.place(*control, left, top, width, height);
}

void frmPrintGridDemo::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(placement_.size(ClientWidthTwips, ClientHeightTwips));
    setCentralWidget(client);
    // The window takes exactly the client area and the menu bar: the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Zorvane1_ = new ZorvaneGrid(client);
    Zorvane1_->setObjectName(QStringLiteral("Zorvane1"));
    place(Zorvane1_, 120, 660, 6615, 3315);

    txtReportTitle_ = new QLineEdit(client);
    txtReportTitle_->setObjectName(QStringLiteral("txtReportTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(8.25);
    titleFont.setWeight(QFont::Bold);
    titleFont.setItalic(false);
    titleFont.setUnderline(false);
    txtReportTitle_->setFont(titleFont);
    place(txtReportTitle_, 1170, 150, 4440, 345);

    cmdPrint_ = new QPushButton(QStringLiteral("&Print..."), client);
    cmdPrint_->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint_->setDefault(true);
    place(cmdPrint_, 2277, 4110, 1095, 375);

    cmdClose_ = new QPushButton(QStringLiteral("&Close"), client);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    // "&Columns" has the same access key, and of two Qt would give Alt+C to neither at once
    // (the first press only moves the focus). The menu takes it; the caption keeps its underline,
    // and Close stays on Esc, File > Close and the close box.
    cmdClose_->setShortcut(QKeySequence());
    place(cmdClose_, 3469, 4110, 1095, 375);

    // Reaches 45 twips past the client area's left edge; its text ends just left of the title box.
    lblCueListTitle_ = new QLabel(QStringLiteral("Report Title"), client);
    lblCueListTitle_->setObjectName(QStringLiteral("lblCueListTitle"));
    lblCueListTitle_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblCueListTitle_->setFocusPolicy(Qt::NoFocus);
    place(lblCueListTitle_, -45, 210, 1020, 285);

    // The design is the least each control gets: with a larger desktop font (or scale) the
    // captions and the label grow to their text, pushing what follows them, and the client area
    // grows with them.
    FitToFont::apply(*client, placement_.size(ClientWidthTwips, ClientHeightTwips),
                     {{Zorvane1_, FitToFont::Need::None},
                      {txtReportTitle_, FitToFont::Need::Height},
                      {cmdPrint_, FitToFont::Need::Both},
                      {cmdClose_, FitToFont::Need::Both},
                      {lblCueListTitle_, FitToFont::Need::Both}});

    // What a screen reader announces: each control by its label, the grid by what it holds.
    lblCueListTitle_->setBuddy(txtReportTitle_);
    txtReportTitle_->setAccessibleName(lblCueListTitle_->text());
    Zorvane1_->setAccessibleName(QStringLiteral("Records"));
    Zorvane1_->setAccessibleDescription(
        QStringLiteral("Sample records. Print prints the visible columns in the order shown; the Columns menu "
                       "hides and shows them."));

    setTabOrder(txtReportTitle_, cmdPrint_);
    setTabOrder(cmdPrint_, cmdClose_);
    setTabOrder(cmdClose_, Zorvane1_);
    txtReportTitle_->setFocus(Qt::OtherFocusReason);

    connect(cmdPrint_, &QPushButton::clicked, this, [this] { guarded([this] { cmdPrint_Click(); }); });
    connect(cmdClose_, &QPushButton::clicked, this, [this] { guarded([this] { cmdClose_Click(); }); });
}

void frmPrintGridDemo::createMenus() {
    mnuFile_ = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuFilePrint_ = mnuFile_->addAction(QStringLiteral("&Print..."));
    mnuFilePrint_->setObjectName(QStringLiteral("mnuFilePrint"));
    // A shortcut users of every desktop expect; the caption stays as it is.
    mnuFilePrint_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFilePrintPreview_ = mnuFile_->addAction(QStringLiteral("Print Pre&view..."));
    mnuFilePrintPreview_->setObjectName(QStringLiteral("mnuFilePrintPreview"));
    mnuFilePrintPreview_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    mnuFilePrintPreview_->setEnabled(static_cast<bool>(makePreview_));
    mnuFile_->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    mnuFileClose_ = mnuFile_->addAction(QStringLiteral("Close"));
    mnuFileClose_->setObjectName(QStringLiteral("mnuFileClose"));
    connect(mnuFilePrint_, &QAction::triggered, this, [this] { guarded([this] { mnuFilePrint_Click(); }); });
    connect(mnuFilePrintPreview_, &QAction::triggered, this,
            [this] { guarded([this] { mnuFilePrintPreview_Click(); }); });
    connect(mnuFileClose_, &QAction::triggered, this, [this] { guarded([this] { mnuFileClose_Click(); }); });

    mnuColS_ = menuBar()->addMenu(QStringLiteral("&Columns"));
    mnuColS_->setObjectName(QStringLiteral("mnuColS"));
    const auto addColumnItem = [this](const char* name, const char* key) {
        QAction* item = mnuColS_->addAction(QString::fromUtf8(key));
        item->setObjectName(QString::fromUtf8(name));
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this, [this, item, key] { guarded([&] { columnItem_Click(*item, key); }); });
        return item;
    };
    mnuColID_ = addColumnItem("mnuColID", "ID");
    mnuColName_ = addColumnItem("mnuColName", "Name");
    mnuColPhone_ = addColumnItem("mnuColPhone", "Phone");
    mnuColEmail_ = addColumnItem("mnuColEmail", "Email");
    mnuColDescription_ = addColumnItem("mnuColDescription", "Description");
    mnuColS_->addSeparator()->setObjectName(QStringLiteral("mnuColSep1"));
    mnuColDefaults_ = mnuColS_->addAction(QStringLiteral("&Default Layout"));
    mnuColDefaults_->setObjectName(QStringLiteral("mnuColDefaults"));
    connect(mnuColDefaults_, &QAction::triggered, this, [this] { guarded([this] { mnuColDefaults_Click(); }); });
}

void frmPrintGridDemo::createKeys() {
    // Outside a dialog Qt gives buttons no default or cancel role, so the window takes Enter and
    // Esc itself. A popup menu has the keyboard while it is open, so Esc then only closes it.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setObjectName(QStringLiteral("enterKey"));
        connect(enter, &QShortcut::activated, this, [this] { enterPressed(); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escapeKey"));
    connect(escape, &QShortcut::activated, cmdClose_, &QPushButton::click);
}

void frmPrintGridDemo::enterPressed() {
    // As in a dialog: a button with the focus takes Enter, anywhere else the default button does.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused != nullptr ? focused : cmdPrint_)->click();
}

void frmPrintGridDemo::showEvent(QShowEvent* event) {
    if (!shownBefore_ && !event->spontaneous()) {
        shownBefore_ = true;
        centring_.shown(*this);
    }
    QMainWindow::showEvent(event);
}

bool frmPrintGridDemo::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        centring_.activated(*this);
    return QMainWindow::event(event);
}

void frmPrintGridDemo::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmPrintGridDemo::Form_Load() {
    txtReportTitle_->setText(QStringLiteral("Zorvane Print Demo"));

    GridComponent& grid = *Zorvane1_;
    grid.beginUpdate();
    grid.setSelectionMode(SelectionMode::Row);
    grid.setGridLines(GridLines::Both);
    grid.setColumnDragging(true);
    grid.setCellEditing(false);

    sample::addSampleColumns(grid, std::nullopt); // the last-column fit sizes Description
    sample::fillSampleRows(grid, SampleRows, sample::CellTexts::Sample);
    grid.endUpdate();
}

void frmPrintGridDemo::Form_Resize() noexcept {
    LastColumnFit(*Zorvane1_, screen_).onResize(mDefaultLayout_);
}

void frmPrintGridDemo::cmdPrint_Click() {
    const std::string title = txtReportTitle_->text().toStdString();
    if (nameJob_)
        nameJob_(title);
    (void)printing_.printGrid(*Zorvane1_, title);
}

void frmPrintGridDemo::cmdClose_Click() {
    close();
}

void frmPrintGridDemo::mnuFilePrint_Click() {
    cmdPrint_Click();
}

void frmPrintGridDemo::mnuFilePrintPreview_Click() {
    if (!makePreview_)
        return;
    const std::string title = txtReportTitle_->text().toStdString();
    if (nameJob_)
        nameJob_(title);
    std::optional<QByteArray> pdf = makePreview_([&] { return printing_.printGridReport(*Zorvane1_, title); });
    if (!pdf)
        return; // the report has shown its failure
    bool printRequested = false;
    {
        // Reading thousands of pages' worth of document takes a moment too.
        std::optional<BusyPointer> busy(std::in_place, screen_);
        frmPrintPreview preview(std::move(*pdf), messages_, this);
        busy.reset();
        preview.exec();
        printRequested = preview.pubPrintRequested();
    } // No preview exists while the print command runs.
    if (printRequested)
        cmdPrint_Click();
}

void frmPrintGridDemo::mnuFileClose_Click() {
    cmdClose_Click();
}

void frmPrintGridDemo::columnItem_Click(QAction& item, std::string_view key) {
    // The action has already flipped its own mark. Put the clicked mark back: only the grid's
    // state may change it, so that a refused change leaves the mark telling the truth.
    item.setChecked(!item.isChecked());
    Zorvane1_->setColumnVisible(key, !item.isChecked());
    setPrintColMenu();
}

void frmPrintGridDemo::mnuColDefaults_Click() {
    Zorvane1_->setColumnLayout(mDefaultLayout_);
    setPrintColMenu();
}

void frmPrintGridDemo::setPrintColMenu() {
    GridComponent& grid = *Zorvane1_;
    mnuColID_->setChecked(grid.columnVisible(std::string_view("ID")));
    mnuColName_->setChecked(grid.columnVisible(std::string_view("Name")));
    mnuColEmail_->setChecked(grid.columnVisible(std::string_view("Email")));
    mnuColPhone_->setChecked(grid.columnVisible(std::string_view("Phone")));
    mnuColDescription_->setChecked(grid.columnVisible(std::string_view("Description")));
}

} // namespace zp
