#include "app/MainWindow.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/PrintPreviewDialog.h"
#include "dialogs/ReportPreview.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "platform/widgets/ZorvaneGrid.h"
#include "tests/support/SmallApplicationFont.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zp;
using zp::test::ScriptedDialogs;

namespace {

// The paper in the recording device's terms: its size in twips, the device's resolution.
RecordingPrinterCatalog::Paper recordingPaper(const std::optional<PaperSpec>& paper) {
    RecordingPrinterCatalog::Paper recording;
    if (paper) {
        recording.widthTwips = std::int32_t(std::lround(paper->widthMm / 25.4 * 1440));
        recording.heightTwips = std::int32_t(std::lround(paper->heightMm / 25.4 * 1440));
    }
    return recording;
}

// The window with recording stand-ins for everything it borrows; the paper it chooses is the
// recording device's.
struct Demo {
    explicit Demo(float twipsPerPixel = 15, QSettings* settings = nullptr) {
        device.setScreenTwipsPerPixel(twipsPerPixel, twipsPerPixel);
        window = std::make_unique<MainWindow>(
            printing, device.screen(), messages,
            [this](const std::string& title) { jobNames.push_back(title); },
            [this](GridComponent& grid, const std::string& title, const ReportOptions& options) {
                ++previewsMade;
                previewOptions = options;
                return previewReport(device, grid, title, options);
            },
            MainWindow::ReportWarnings{},
            [this](const std::optional<PaperSpec>& paper) {
                papersChosen.push_back(paper ? paper->mediaName : std::string());
                device.setPaper(recordingPaper(paper));
            },
            settings);
    }

    // Finds a widget or action by object name and type. A missing one aborts the whole run with
    // its name, which is why callers use the result without a null check.
    template <typename T> T* child(const char* name) const {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    ZorvaneGrid& grid() const { return *child<ZorvaneGrid>("Zorvane1"); }
    QAction* action(const char* name) const { return child<QAction>(name); }

    // Returns false if the window does not become active in time. Callers wrap it in QVERIFY so
    // that a focus or key test stops there and does not fail later for an unrelated reason.
    bool showActive() {
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }

    RecordingPrinterCatalog device;
    RecordingMessageBox messages;
    ScriptedDialogs dialogs;
    PrintCommand printing{device, messages, dialogs};
    std::vector<std::string> jobNames;
    int previewsMade = 0;
    std::optional<ReportOptions> previewOptions;
    std::vector<std::string> papersChosen; // media names, "" for the printer's own
    std::unique_ptr<MainWindow> window;
};

const char* const ColumnKeys[] = {"ID", "Name", "Phone Mobile", "Phone", "Email", "Description"};

QStringList visibleKeys(ZorvaneGrid& grid) {
    QStringList keys;
    for (std::int32_t column = 0; column < grid.columnCount(); ++column)
        if (grid.columnVisible(column))
            keys << QString::fromStdString(grid.columnKey(column));
    return keys;
}

// Goes through the names in the order of AllItems, so that the two lists can be compared directly.
QStringList checkedItems(const Demo& demo) {
    QStringList items;
    for (const char* name : {"mnuColID", "mnuColName", "mnuColPhone", "mnuColEmail", "mnuColDescription"})
        if (demo.action(name)->isChecked())
            items << QString::fromLatin1(name);
    return items;
}

// Five items stand against six keys: "Phone Mobile" has no menu item, and mnuColPhone belongs to
// "Phone".
const QStringList AllItems{"mnuColID", "mnuColName", "mnuColPhone", "mnuColEmail", "mnuColDescription"};
const QStringList AllKeys{"ID", "Name", "Phone Mobile", "Phone", "Email", "Description"};

// One line per menu entry: name, caption, and whether it is a separator, checkable, checked.
QStringList describe(const QMenu* menu) {
    // A checked item gives "mnuColID|ID|cv", a separator "mnuFileSep1||-" and a plain command ends
    // with an empty third part, as in "mnuFileClose|Close|".
    QStringList lines;
    for (const QAction* action : menu->actions())
        lines << QStringLiteral("%1|%2|%3%4%5")
                     .arg(action->objectName(), action->text(), action->isSeparator() ? "-" : "",
                          action->isCheckable() ? "c" : "", action->isChecked() ? "v" : "");
    return lines;
}

} // namespace

class tst_MainWindow : public QObject {
    Q_OBJECT

private slots:
    void startUpGrid();
    void startUpCells_data();
    void startUpCells();
    void startUpFocusAndTitle();
    void windowFrame();
    void icon();
    void controlGeometry_data();
    void controlGeometry();
    void controls();
    void tabOrder();
    void menus();
    void keys_data();
    void keys();
    void heldEnterPrintsOnce();
    void escapeWithAMenuOpenOnlyClosesTheMenu();
    void printCommands_data();
    void printCommands();
    void printHandsGridAndTitleToTheReport();
    void closeCommands_data();
    void closeCommands();
    void unhandledFailureIsShownAndTheWindowGoesOn();
    void printPreview_data();
    void printPreview();
    void previewOfAFailingReportShowsTheMessageAndNoPreview_data();
    void previewOfAFailingReportShowsTheMessageAndNoPreview();
    void columnItems_data();
    void columnItems();
    void allFiveClearedLeavesOnlyPhoneMobile();
    void defaultLayoutAfterChanges();
    void defaultLayoutRightAfterStart();
    void lastColumnFillsTheGridWhenShown();
    void screenReaderNames();
    void altCOpensColumnsAtOnce_data();
    void altCOpensColumnsAtOnce();
    void reportChoicesReachPrintAndPreview_data();
    void reportChoicesReachPrintAndPreview();
    void reportChoicesSurviveARestart();
    void keptChoicesNotUnderstoodAreTheDefaults_data();
    void keptChoicesNotUnderstoodAreTheDefaults();
    void savedFileFitsTheStatusLine_data();
    void savedFileFitsTheStatusLine();
};

void tst_MainWindow::startUpGrid() {
    Demo demo;
    ZorvaneGrid& grid = demo.grid();
    QCOMPARE(grid.columnCount(), 6);
    QCOMPARE(grid.rowCount(), 120);
    for (std::int32_t column = 0; column < 6; ++column) {
        QCOMPARE(grid.columnKey(column), std::string(ColumnKeys[column]));
        QCOMPARE(grid.columnHeader(column), grid.columnKey(column));
        QVERIFY(grid.columnVisible(column));
    }
    const std::vector<std::int32_t> widths{45, 60, 80, 80, 80};
    for (std::int32_t column = 0; column < 5; ++column)
        QCOMPARE(grid.columnWidth(column), widths[static_cast<std::size_t>(column)]);

    // addColumn's align is the header's, the GridColumn's the cells': Phone Mobile gets only
    // the first.
    const std::vector<HorizontalAlign> headers{align::Right,  align::Left, align::Center,
                                               align::Center, align::Left, align::Left};
    const std::vector<HorizontalAlign> cells{align::Right,  align::Left, align::Left,
                                             align::Center, align::Left, align::Left};
    for (std::int32_t column = 0; column < 6; ++column) {
        QCOMPARE(grid.columnHeaderAlign(column), headers[static_cast<std::size_t>(column)]);
        QCOMPARE(grid.cellAlign(0, column), cells[static_cast<std::size_t>(column)]);
        QCOMPARE(grid.cellAlign(119, column), cells[static_cast<std::size_t>(column)]);
    }
}

void tst_MainWindow::startUpCells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    QTest::newRow("ID 1") << 0 << 0 << "1";
    QTest::newRow("ID 7") << 6 << 0 << "7";
    QTest::newRow("ID 99") << 98 << 0 << "99";
    QTest::newRow("ID 120") << 119 << 0 << "120";
    QTest::newRow("Name 01") << 0 << 1 << "Name 01";
    QTest::newRow("Name 99") << 98 << 1 << "Name 99";
    QTest::newRow("Name 100") << 99 << 1 << "Name 100";
    QTest::newRow("Name 120") << 119 << 1 << "Name 120";
    QTest::newRow("Phone Mobile 07") << 6 << 2 << "Phone Mobile 07";
    QTest::newRow("Phone 07") << 6 << 3 << "Phone 07";
    QTest::newRow("Email 10") << 9 << 4 << "Email 10";
    QTest::newRow("Description 120") << 119 << 5 << "Description 120";
}

void tst_MainWindow::startUpCells() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    Demo demo;
    QCOMPARE(QString::fromStdString(demo.grid().cellValue(row, column).toText()), text);
}

void tst_MainWindow::startUpFocusAndTitle() {
    Demo demo;
    auto* title = demo.child<QLineEdit>("txtReportTitle");
    QCOMPARE(title->text(), QStringLiteral("Zorvane Print Demo"));
    // The text is set before the window is shown, but the focus can be compared only once the
    // window is active.
    QVERIFY(demo.showActive());
    QCOMPARE(QApplication::focusWidget(), title);
}

void tst_MainWindow::windowFrame() {
    Demo demo;
    MainWindow& window = *demo.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Print Grid Demo"));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QVERIFY(demo.showActive());
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(), window.minimumSize());
    // The client area lies below the menu bar, at 15 twips per pixel 6840 x 4590 twips.
    const QWidget* client = window.centralWidget();
    // 6840 / 15 = 456 and 4590 / 15 = 306.
    QCOMPARE(client->size(), QSize(456, 306));
    // QRect::bottom() is the last row inside the rectangle, so the client area starts one pixel
    // further down.
    QCOMPARE(client->y(), window.menuBar()->geometry().bottom() + 1);
    QCOMPARE(window.height(), window.menuBar()->height() + 306 + window.statusBar()->height());

    const QRect available = window.screen()->availableGeometry();
    // One pixel of tolerance, because the centre of an even width or height falls between two
    // pixels and is rounded.
    QVERIFY2(qAbs(window.frameGeometry().center().x() - available.center().x()) <= 1, "not centred across");
    QVERIFY2(qAbs(window.frameGeometry().center().y() - available.center().y()) <= 1, "not centred down");
}

void tst_MainWindow::icon() {
    Demo demo;
    const QList<QSize> sizes = demo.window->windowIcon().availableSizes();
    // Each size must be present in the icon itself; otherwise Qt would scale another one to fit.
    for (const int size : {16, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    const QImage small = demo.window->windowIcon().pixmap(QSize(16, 16)).toImage();
    QCOMPARE(small.size(), QSize(16, 16));
    // The 16-pixel image is loaded straight from the resources, since a pixmap made from the icon
    // no longer tells whether the file uses a palette.
    const QImage palette(QStringLiteral(":/icons/zorvaneprint-16.png"));
    QCOMPARE(palette.format(), QImage::Format_Indexed8);
    QVERIFY(palette.colorCount() <= 256);
}

void tst_MainWindow::controlGeometry_data() {
    QTest::addColumn<float>("twipsPerPixel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");

    QTest::newRow("15: client area") << 15.0f << "clientArea" << QRect(0, 0, 456, 306);
    QTest::newRow("15: Zorvane1") << 15.0f << "Zorvane1" << QRect(8, 44, 441, 221);
    QTest::newRow("15: txtReportTitle") << 15.0f << "txtReportTitle" << QRect(78, 10, 296, 23);
    QTest::newRow("15: cmdPrint") << 15.0f << "cmdPrint" << QRect(152, 274, 73, 25); // 151.8
    QTest::newRow("15: cmdClose") << 15.0f << "cmdClose" << QRect(231, 274, 73, 25); // 231.27
    QTest::newRow("15: lblCueListTitle") << 15.0f << "lblCueListTitle" << QRect(-3, 14, 68, 19);
    // At 120 dots per inch several values end in .5 and go to the even neighbour.
    QTest::newRow("12: client area") << 12.0f << "clientArea" << QRect(0, 0, 570, 382); // 382.5
    QTest::newRow("12: Zorvane1") << 12.0f << "Zorvane1" << QRect(10, 55, 551, 276);
    QTest::newRow("12: txtReportTitle") << 12.0f << "txtReportTitle" << QRect(98, 12, 370, 29); // 97.5, 12.5
    QTest::newRow("12: cmdPrint") << 12.0f << "cmdPrint" << QRect(190, 342, 91, 31);            // 342.5
    QTest::newRow("12: cmdClose") << 12.0f << "cmdClose" << QRect(289, 342, 91, 31);
    QTest::newRow("12: lblCueListTitle") << 12.0f << "lblCueListTitle" << QRect(-4, 18, 85, 24); // 17.5
}

void tst_MainWindow::controlGeometry() {
    QFETCH(float, twipsPerPixel);
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    // Constructed before the Demo and destroyed after it, so it covers the whole life of the
    // window.
    const test::SmallApplicationFont designSizesShow;
    Demo demo(twipsPerPixel);
    QVERIFY(demo.showActive());
    // Looked up as a plain QWidget because the rows name controls of different types, and verified
    // here because the name comes from the data.
    const auto* control = demo.window->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    if (control == demo.window->centralWidget())
        QCOMPARE(control->size(), pixels.size()); // placed by the window, below the menu bar
    else
        QCOMPARE(control->geometry(), pixels);
}

void tst_MainWindow::controls() {
    Demo demo;
    auto* print = demo.child<QPushButton>("cmdPrint");
    auto* close = demo.child<QPushButton>("cmdClose");
    auto* label = demo.child<QLabel>("lblCueListTitle");
    auto* title = demo.child<QLineEdit>("txtReportTitle");

    QCOMPARE(print->text(), QStringLiteral("&Print..."));
    // Enter is expected to print from the title box and the grid, so Print has to be the default
    // button and Close must not be.
    QVERIFY(print->isDefault());
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QVERIFY(!close->isDefault());
    QCOMPARE(label->text(), QStringLiteral("Report Title"));
    QVERIFY(label->alignment().testFlag(Qt::AlignRight));
    // The label only describes the title box, so it must not become a stop in the tab order.
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);

    const QFont font = title->font();
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.pointSizeF(), 8.25);
    QCOMPARE(font.weight(), QFont::Bold);
    QVERIFY(!font.italic());
    QVERIFY(!font.underline());

    // Nothing overlaps in the client area.
    const QList<QWidget*> placed{&demo.grid(), title, print, close, label};
    // Starting j after i compares each pair once: five controls give ten pairs.
    for (qsizetype i = 0; i < placed.size(); ++i)
        for (qsizetype j = i + 1; j < placed.size(); ++j)
            QVERIFY2(!placed[i]->geometry().intersects(placed[j]->geometry()),
                     qPrintable(placed[i]->objectName() + " overlaps " + placed[j]->objectName()));
}

void tst_MainWindow::tabOrder() {
    Demo demo;
    QVERIFY(demo.showActive());
    // Starts with the control that has the focus after showing; four Tab presses then have to lead
    // through the other three and back to it.
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int step = 0; step < 4; ++step) {
        // The key goes to whichever widget has the focus at that moment, so one that swallowed Tab
        // would show up as a repeated name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // Tab leaves the grid again: it never keeps the keyboard to itself.
    QCOMPARE(order, (QStringList{"txtReportTitle", "cmdPrint", "cmdClose", "Zorvane1", "txtReportTitle"}));
}

void tst_MainWindow::menus() {
    Demo demo;
    QStringList bar;
    for (const QAction* action : demo.window->menuBar()->actions())
        bar << action->menu()->objectName() + "|" + action->text();
    QCOMPARE(bar, (QStringList{"mnuFile|&File", "mnuColS|&Columns", "mnuReport|&Report"}));

    QCOMPARE(describe(demo.child<QMenu>("mnuFile")),
             (QStringList{"mnuFilePrint|&Print...|", "mnuFilePrintPreview|Print Pre&view...|",
                          "mnuFileSep1||-", "mnuFileClose|Close|"}));
    QCOMPARE(describe(demo.child<QMenu>("mnuColS")),
             (QStringList{"mnuColID|ID|cv", "mnuColName|Name|cv", "mnuColPhone|Phone|cv",
                          "mnuColEmail|Email|cv", "mnuColDescription|Description|cv", "mnuColSep1||-",
                          "mnuColDefaults|&Default Layout|"}));
    // The window's report as it always was: every choice cleared, widths fitted to the page, the
    // printer's own paper.
    QCOMPARE(describe(demo.child<QMenu>("mnuReport")),
             (QStringList{"mnuReportHeader|&Header on Every Page|c", "mnuReportPageOf|Page N &of M|c",
                          "mnuReportWrap|&Wrap Long Texts|c", "mnuReportSep1||-",
                          "mnuReportFitWidth|&Fit to Page Width|cv",
                          "mnuReportNaturalWidths|&Natural Widths|c", "mnuReportSep2||-", "|&Paper|"}));
    QCOMPARE(describe(demo.child<QMenu>("mnuReportPaper")),
             (QStringList{"mnuReportPaperPrinter|The &Printer's Own|cv", "||-",
                          QString::fromUtf8("mnuReportPaper_a4|A4 (210 \u00d7 297 mm)|c"),
                          QString::fromUtf8("mnuReportPaper_letter|Letter (8.5 \u00d7 11 in)|c"),
                          QString::fromUtf8("mnuReportPaper_legal|Legal (8.5 \u00d7 14 in)|c"),
                          QString::fromUtf8("mnuReportPaper_a3|A3 (297 \u00d7 420 mm)|c"),
                          QString::fromUtf8("mnuReportPaper_a5|A5 (148 \u00d7 210 mm)|c")}));
    QCOMPARE(demo.action("mnuFilePrint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(demo.action("mnuFilePrintPreview")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
}

void tst_MainWindow::keys_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("prints");
    QTest::addColumn<bool>("closed");

    const int none = Qt::NoModifier;
    QTest::newRow("Enter in the title box") << "txtReportTitle" << int(Qt::Key_Return) << none << 1 << false;
    QTest::newRow("keypad Enter in the title box")
        << "txtReportTitle" << int(Qt::Key_Enter) << none << 1 << false;
    QTest::newRow("Enter in the grid") << "Zorvane1" << int(Qt::Key_Return) << none << 1 << false;
    QTest::newRow("Enter on Print") << "cmdPrint" << int(Qt::Key_Return) << none << 1 << false;
    QTest::newRow("Enter on Close presses Close") << "cmdClose" << int(Qt::Key_Return) << none << 0 << true;
    QTest::newRow("Esc in the title box") << "txtReportTitle" << int(Qt::Key_Escape) << none << 0 << true;
    QTest::newRow("Esc in the grid") << "Zorvane1" << int(Qt::Key_Escape) << none << 0 << true;
    QTest::newRow("Ctrl+P") << "Zorvane1" << int(Qt::Key_P) << int(Qt::ControlModifier) << 1 << false;
    QTest::newRow("Alt+P presses Print")
        << "txtReportTitle" << int(Qt::Key_P) << int(Qt::AltModifier) << 1 << false;
}

void tst_MainWindow::keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, prints);
    QFETCH(bool, closed);

    Demo demo;
    QVERIFY(demo.showActive());
    auto* target = demo.window->findChild<QWidget*>(focus);
    // Waiting for the focus keeps the key from being sent while another control still has it.
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(demo.dialogs.shown, prints); // an access key clicks after the button's animation
    // Closing may also take a moment, so the visibility is polled and not read once.
    QTRY_COMPARE(demo.window->isVisible(), !closed);
    QVERIFY(demo.messages.messages().empty());
}

// A held Enter: its first press prints, its repeats (while the dialog is open and after it
// closed) start nothing.
void tst_MainWindow::heldEnterPrintsOnce() {
    Demo demo;
    QVERIFY(demo.showActive());
    auto* title = demo.child<QLineEdit>("txtReportTitle");
    title->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), title);
    // The last argument is the auto-repeat flag: false for the real press, true for the ten
    // repeats that follow.
    QTest::simulateEvent(title, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    for (int repeat = 0; repeat < 10; ++repeat)
        QTest::simulateEvent(title, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QTest::simulateEvent(title, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    // A fixed wait, because QTRY_COMPARE would succeed as soon as the count reached 1 and miss a
    // second dialog opened later.
    QTest::qWait(50);
    QCOMPARE(demo.dialogs.shown, 1);
    // A held Ctrl+P, as well.
    QTest::simulateEvent(title, true, Qt::Key_P, Qt::ControlModifier, QString(), false);
    for (int repeat = 0; repeat < 10; ++repeat)
        QTest::simulateEvent(title, true, Qt::Key_P, Qt::ControlModifier, QString(), true);
    QTest::qWait(50);
    // The count runs on from the Enter part: 1 + 1 = 2, so the ten repeats of Ctrl+P have added
    // nothing.
    QCOMPARE(demo.dialogs.shown, 2);
}

void tst_MainWindow::escapeWithAMenuOpenOnlyClosesTheMenu() {
    Demo demo;
    QVERIFY(demo.showActive());
    auto* menu = demo.child<QMenu>("mnuColS");
    // Opens the menu without a key or mouse event, so that Esc is the first input it gets.
    demo.window->menuBar()->setActiveAction(menu->menuAction());
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    // Esc closes the window when no menu is open, as keys() shows, so the menu has to use up this
    // press itself.
    QVERIFY(demo.window->isVisible());
}

void tst_MainWindow::printCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("Print button") << "cmdPrint"
                                  << "Zorvane Print Demo";
    QTest::newRow("File > Print") << "mnuFilePrint"
                                  << "Zorvane Print Demo";
    QTest::newRow("Print button, empty title") << "cmdPrint"
                                               << "";
    QTest::newRow("File > Print, empty title") << "mnuFilePrint"
                                               << "";
}

void tst_MainWindow::printCommands() {
    QFETCH(QString, command);
    QFETCH(QString, title);
    Demo demo;
    QVERIFY(demo.showActive());
    demo.child<QLineEdit>("txtReportTitle")->setText(title);
    const std::string layout = demo.grid().columnLayout();

    for (int press = 1; press <= 2; ++press) {
        if (command == "cmdPrint")
            QTest::mouseClick(demo.child<QPushButton>("cmdPrint"), Qt::LeftButton);
        else
            demo.action("mnuFilePrint")->trigger();
        // A new dialog each time; cancelled, so nothing reaches the printer.
        QCOMPARE(demo.dialogs.created, press);
        QCOMPARE(demo.dialogs.shown, press);
    }
    QCOMPARE(demo.jobNames, (std::vector<std::string>{title.toStdString(), title.toStdString()}));
    QCOMPARE(demo.device.endedDocuments(), 0);
    QCOMPARE(demo.device.documentState(), RecordingPrinterCatalog::DocumentState::None);
    QVERIFY(demo.messages.messages().empty());
    QCOMPARE(demo.child<QLineEdit>("txtReportTitle")->text(), title);
    QCOMPARE(demo.grid().columnLayout(), layout);
    QVERIFY(demo.window->isVisible());
}

void tst_MainWindow::printHandsGridAndTitleToTheReport() {
    Demo demo;
    QVERIFY(demo.showActive());
    demo.dialogs.answer = ScriptedDialogs::Answer::Print;
    demo.child<QLineEdit>("txtReportTitle")->setText(QStringLiteral("Quarterly list"));
    // Hides the Email column first, so the log can show that the report follows the grid's visible
    // columns.
    demo.action("mnuColEmail")->trigger();

    QTest::mouseClick(demo.child<QPushButton>("cmdPrint"), Qt::LeftButton);

    QCOMPARE(demo.device.endedDocuments(), 1);
    const std::string log = demo.device.logText();
    QVERIFY(log.find("Text \"Quarterly list\"") != std::string::npos);
    // Row 120 is the last one, so its text proves that the report ran to the end of the grid.
    QVERIFY(log.find("Text \"Name 120\"") != std::string::npos);
    // The closing quote is left out on purpose: the search covers the header "Email" as well as
    // cells such as "Email 10".
    QVERIFY(log.find("Text \"Email") == std::string::npos);
    QVERIFY(demo.messages.messages().empty());
}

void tst_MainWindow::closeCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Close button") << "cmdClose";
    QTest::newRow("File > Close") << "mnuFileClose";
    QTest::newRow("close box") << "closeBox";
}

void tst_MainWindow::closeCommands() {
    QFETCH(QString, command);
    Demo demo;
    QVERIFY(demo.showActive());

    // Closing the window must end the application's event loop, as it ends the application.
    QTimer::singleShot(0, demo.window.get(), [&] {
        // Runs from inside exec(): a timer of 0 fires once the event loop has started, so the
        // window closes while there is a loop to end.
        if (command == "cmdClose")
            QTest::mouseClick(demo.child<QPushButton>("cmdClose"), Qt::LeftButton);
        else if (command == "mnuFileClose")
            demo.action("mnuFileClose")->trigger();
        else
            demo.window->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If closing does not end the loop, it exits with 99 after ten seconds, and the test fails and
    // does not hang.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    // Qt quits with 0 when the last visible window closes, so 0 can be told apart from the
    // watchdog's 99.
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(!demo.window->isVisible());
    QCOMPARE(demo.dialogs.created, 0);
}

void tst_MainWindow::unhandledFailureIsShownAndTheWindowGoesOn() {
    Demo demo;
    QVERIFY(demo.showActive());
    demo.dialogs.answer = ScriptedDialogs::Answer::FailToOpen;

    QTest::mouseClick(demo.child<QPushButton>("cmdPrint"), Qt::LeftButton);

    QCOMPARE(demo.messages.messages().size(), std::size_t{1});
    const auto& message = demo.messages.messages().front();
    QCOMPARE(message.title, std::string("ZorvanePrint"));
    // rfind with position 0 is a test for the beginning: the text has to start with the number 483
    // and two spaces.
    QVERIFY2(message.text.rfind("483  ", 0) == 0, message.text.c_str());
    QVERIFY(demo.window->isVisible());

    demo.dialogs.answer = ScriptedDialogs::Answer::Cancel;
    demo.action("mnuFilePrint")->trigger();
    // The dialog that failed to open was not counted as shown, so the total is 1 after the second
    // attempt.
    QCOMPARE(demo.dialogs.shown, 1);
}

namespace {

// Counts the previews shown, however briefly.
struct PreviewShowings final : QObject {
    int count = 0;
    // Installed on the application, so it sees the events of every widget. It returns false to let
    // them through, as it must not change what it observes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<PrintPreviewDialog*>(watched) != nullptr)
            ++count;
        return false;
    }
};

// What a preview showed before the test closed it.
struct PreviewSeen {
    int pages = 0;
    int currentPage = 0;
    bool modal = false;
};

// Waits for the preview, notes what it shows and closes it the given way.
void closePreviewWhenItOpens(QTimer& poll, PreviewSeen& seen, const QString& closeWith) {
    // The preview may not be there yet, or another modal widget may be active. Both give null
    // here, and the next timer tick tries again.
    auto* preview = qobject_cast<PrintPreviewDialog*>(QApplication::activeModalWidget());
    if (preview == nullptr)
        return;
    // Stopped before any input is sent: the click can open more dialogs with their own event
    // loops, and a further tick would then run this function again.
    poll.stop();
    // Read before closing, because the preview may no longer exist afterwards.
    seen.pages = preview->pageCount();
    seen.currentPage = preview->currentPage();
    seen.modal = preview->isModal();
    if (closeWith == "Esc")
        QTest::keyClick(preview, Qt::Key_Escape);
    else
        QTest::mouseClick(preview->findChild<QPushButton*>(closeWith), Qt::LeftButton);
}

} // namespace

void tst_MainWindow::printPreview_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("closeWith");
    QTest::addColumn<int>("printerDialogs");
    QTest::newRow("File > Print Preview, Esc") << "mnuFilePrintPreview"
                                               << "Esc" << 0;
    QTest::newRow("Ctrl+Shift+P, Close") << "Ctrl+Shift+P"
                                         << "cmdClose" << 0;
    QTest::newRow("File > Print Preview, Print...") << "mnuFilePrintPreview"
                                                    << "cmdPrint" << 1;
}

void tst_MainWindow::printPreview() {
    QFETCH(QString, command);
    QFETCH(QString, closeWith);
    QFETCH(int, printerDialogs);

    Demo demo;
    QVERIFY(demo.showActive());
    demo.dialogs.answer = ScriptedDialogs::Answer::Print;
    demo.child<QLineEdit>("txtReportTitle")->setText(QStringLiteral("Quarterly list"));

    PreviewSeen seen;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { closePreviewWhenItOpens(poll, seen, closeWith); });
    poll.start(20);
    if (command == "Ctrl+Shift+P")
        QTest::keyClick(demo.child<QLineEdit>("txtReportTitle"), Qt::Key_P,
                        Qt::ControlModifier | Qt::ShiftModifier);
    else
        demo.action(qPrintable(command))->trigger();
    QTRY_VERIFY(!poll.isActive());
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    // The preview is the report laid out on the printer, without a printer dialog and without a
    // document, opened on page 1.
    QCOMPARE(demo.previewsMade, 1);
    QVERIFY(seen.modal);
    QVERIFY(seen.pages >= 2);
    QCOMPARE(seen.currentPage, 1);
    QCOMPARE(demo.jobNames.front(), std::string("Quarterly list"));
    QVERIFY(demo.device.logText().find("TextWidth \"Quarterly list\"") != std::string::npos);

    // Print... closes it and runs the print command: the printer dialog, then the report, with
    // the pages the preview showed.
    QCOMPARE(demo.dialogs.shown, printerDialogs);
    QCOMPARE(demo.device.endedDocuments(), printerDialogs);
    if (printerDialogs > 0)
        QCOMPARE(demo.device.pagesInDocument(), seen.pages);
    else
        QCOMPARE(demo.device.documentState(), RecordingPrinterCatalog::DocumentState::None);
    QVERIFY(demo.messages.messages().empty());
    QVERIFY(demo.window->isVisible());
}

void tst_MainWindow::previewOfAFailingReportShowsTheMessageAndNoPreview_data() {
    QTest::addColumn<QString>("failingOperation");
    QTest::addColumn<bool>("previewShown"); // until it fails
    // Laying the report out measures the row height first.
    QTest::newRow("the layout fails: no preview") << "TextHeight \"W\"" << false;
    // Page 1 is painted once the preview shows: it goes again.
    QTest::newRow("page 1 fails: the preview closes") << "TextWidth \"Page 1\"" << true;
}

void tst_MainWindow::previewOfAFailingReportShowsTheMessageAndNoPreview() {
    QFETCH(QString, failingOperation);
    QFETCH(bool, previewShown);
    Demo demo;
    QVERIFY(demo.showActive());
    demo.device.failOn(failingOperation.toStdString(),
                       failures::printJobRefused("Recorder", "it cannot measure"));

    PreviewShowings showings;
    qApp->installEventFilter(&showings);
    // A preview whose page never fails stays open: closed after a few seconds, the check below
    // fails at once instead of waiting on the modal dialog for ever.
    bool stayedOpen = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            stayedOpen = true;
            modal->close();
        }
    });
    watchdog.start(5000);
    QTimer::singleShot(0, this, [&] { demo.action("mnuFilePrintPreview")->trigger(); });
    QTRY_VERIFY_WITH_TIMEOUT(!demo.messages.messages().empty() || stayedOpen, 10000);
    QVERIFY2(!stayedOpen,
             qPrintable(QStringLiteral("the preview stayed open: %1 never failed").arg(failingOperation)));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    qApp->removeEventFilter(&showings);

    QCOMPARE(showings.count > 0, previewShown);
    QCOMPARE(demo.previewsMade, 1);
    // The report's own message, as when printing, and nothing of the report kept.
    QCOMPARE(demo.messages.messages().size(), std::size_t{1});
    QCOMPARE(demo.messages.messages().front().title, std::string("ZorvanePrint"));
    QVERIFY2(demo.messages.messages().front().text.rfind("482  ", 0) == 0,
             demo.messages.messages().front().text.c_str());
    QCOMPARE(demo.device.documentState(), RecordingPrinterCatalog::DocumentState::None);
    QCOMPARE(demo.dialogs.shown, 0);
    QCOMPARE(demo.device.mousePointer(), MousePointer::Default);
    QVERIFY(demo.window->isVisible());
}

void tst_MainWindow::columnItems_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("key");
    QTest::newRow("ID") << "mnuColID"
                        << "ID";
    QTest::newRow("Name") << "mnuColName"
                          << "Name";
    QTest::newRow("Phone, not Phone Mobile") << "mnuColPhone"
                                             << "Phone";
    QTest::newRow("Email") << "mnuColEmail"
                           << "Email";
    QTest::newRow("Description") << "mnuColDescription"
                                 << "Description";
}

void tst_MainWindow::columnItems() {
    QFETCH(QString, item);
    QFETCH(QString, key);
    Demo demo;
    QVERIFY(demo.showActive());
    QAction* action = demo.action(qPrintable(item));

    action->trigger();
    QStringList keys = AllKeys;
    // removeOne() compares whole strings, so "Phone" leaves "Phone Mobile" in the expected list.
    keys.removeOne(key);
    QCOMPARE(visibleKeys(demo.grid()), keys);
    QStringList items = AllItems;
    items.removeOne(item);
    QCOMPARE(checkedItems(demo), items);

    // The same item brings the column back at its old place, since visibleKeys() lists the columns
    // in order.
    action->trigger();
    QCOMPARE(visibleKeys(demo.grid()), AllKeys);
    QCOMPARE(checkedItems(demo), AllItems);

    // The grid is the truth: a column hidden elsewhere is shown by a click on its cleared mark.
    demo.grid().setColumnVisible(key.toStdString(), false);
    // The column was hidden behind the menu's back, so the marks have to be refreshed from the
    // grid before they are compared.
    demo.window->updateColumnMenu();
    QVERIFY(!action->isChecked());
    action->trigger();
    QVERIFY(demo.grid().columnVisible(key.toStdString()));
    QVERIFY(action->isChecked());
    QVERIFY(demo.messages.messages().empty());
}

void tst_MainWindow::allFiveClearedLeavesOnlyPhoneMobile() {
    Demo demo;
    QVERIFY(demo.showActive());
    // The items are all checked at the start, so one trigger for each clears it.
    for (const QString& item : AllItems)
        demo.action(qPrintable(item))->trigger();
    // Without a menu item of its own, this column cannot be hidden here, so the grid keeps at
    // least one column.
    QCOMPARE(visibleKeys(demo.grid()), QStringList{"Phone Mobile"});
    QCOMPARE(checkedItems(demo), QStringList{});
}

void tst_MainWindow::defaultLayoutAfterChanges() {
    Demo demo;
    QVERIFY(demo.showActive());
    ZorvaneGrid& grid = demo.grid();
    const std::string startLayout = grid.columnLayout();
    const std::int32_t fitted = grid.columnWidth(5);

    demo.action("mnuColID")->trigger();
    demo.action("mnuColEmail")->trigger();
    grid.setColumnWidth(5, 30);
    grid.setColumnWidth(1, 200);

    demo.action("mnuColDefaults")->trigger();
    QCOMPARE(visibleKeys(grid), AllKeys);
    QCOMPARE(checkedItems(demo), AllItems);
    QCOMPARE(grid.columnWidth(5), fitted);
    QCOMPARE(grid.columnWidth(1), 60);
    QCOMPARE(grid.columnLayout(), startLayout);
}

void tst_MainWindow::defaultLayoutRightAfterStart() {
    Demo demo;
    QVERIFY(demo.showActive());
    const std::string layout = demo.grid().columnLayout();
    // With nothing changed, the command must leave the layout as it is, including the fitted last
    // column.
    demo.action("mnuColDefaults")->trigger();
    QCOMPARE(demo.grid().columnLayout(), layout);
    QCOMPARE(checkedItems(demo), AllItems);
    QVERIFY(demo.messages.messages().empty());
}

void tst_MainWindow::lastColumnFillsTheGridWhenShown() {
    Demo demo;
    QVERIFY(demo.showActive());
    ZorvaneGrid& grid = demo.grid();
    QCOMPARE(grid.verticalScrollBar().visible(), true); // 120 rows do not fit
    // No empty band at the right and nothing beyond the viewport.
    QHeaderView* header = grid.horizontalHeader();
    QTRY_COMPARE(header->sectionViewportPosition(5) + header->sectionSize(5), grid.viewport()->width());
    QVERIFY(!grid.horizontalScrollBar()->isVisible());
    QCOMPARE(grid.columnWidth(5), 441 - 4 - 345 - grid.verticalScrollBar().width());
}

void tst_MainWindow::screenReaderNames() {
    Demo demo;
    QVERIFY(demo.showActive());
    auto* label = demo.child<QLabel>("lblCueListTitle");
    auto* title = demo.child<QLineEdit>("txtReportTitle");
    // The buddy link is what gives the title box its spoken name, as a line edit has no caption of
    // its own.
    QCOMPARE(label->buddy(), title);

    QAccessibleInterface* titleBox = QAccessible::queryAccessibleInterface(title);
    QCOMPARE(titleBox->text(QAccessible::Name), QStringLiteral("Report Title"));
    QCOMPARE(titleBox->text(QAccessible::Value), QStringLiteral("Zorvane Print Demo"));
    QObject* labelledBy = nullptr;
    // Each entry pairs an interface with its relation. The pointer stays null if there is no
    // label, and the comparison below then fails.
    for (const auto& [other, relation] : titleBox->relations(QAccessible::Label))
        labelledBy = other->object();
    QCOMPARE(labelledBy, label);

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&demo.grid());
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Records"));
    // Just a part of the description is compared, so its wording can change as long as it points
    // to the Columns menu.
    QVERIFY(grid->text(QAccessible::Description).contains(QStringLiteral("Columns menu")));
}

void tst_MainWindow::altCOpensColumnsAtOnce_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("from the title box") << "txtReportTitle";
    QTest::newRow("from the grid") << "Zorvane1";
    QTest::newRow("from Print") << "cmdPrint";
}

// "&Columns" and "&Close" share the access key: the menu takes it, and Close, which keeps its
// underline, stays reachable by Esc, File > Close and the close box.
void tst_MainWindow::altCOpensColumnsAtOnce() {
    QFETCH(QString, focus);
    Demo demo;
    QVERIFY(demo.showActive());
    auto* target = demo.window->findChild<QWidget*>(focus);
    target->setFocus(Qt::TabFocusReason);
    // The starting control is part of the case, so the key is sent only after the focus has
    // arrived there.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key_C, Qt::AltModifier);
    auto* columns = demo.child<QMenu>("mnuColS");
    QTRY_VERIFY(columns->isVisible());
    // With two equal access keys Qt could merely move the focus to one of them, so Close must not
    // have received it.
    QCOMPARE(QApplication::focusWidget() == demo.child<QPushButton>("cmdClose"), false);
    QTest::keyClick(columns, Qt::Key_Escape);
    QTRY_VERIFY(!columns->isVisible());
    // Esc has to end with the menu: the window stays open, and Close still shows its underlined
    // letter.
    QVERIFY(demo.window->isVisible());
    QCOMPARE(demo.child<QPushButton>("cmdClose")->text(), QStringLiteral("&Close"));
}

namespace {

// What the Report menu can change of a report, as one line.
QString shapeOf(const ReportOptions& o) {
    return QStringLiteral("header %1, numbers %2, overflow %3, width %4, centring %5, pages %6-%7")
        .arg(int(o.headerBand))
        .arg(int(o.pageNumbers))
        .arg(int(o.textOverflow))
        .arg(int(o.width))
        .arg(int(o.centring))
        .arg(o.fromPage)
        .arg(o.toPage);
}

// Waits for the preview, notes its paper in points and closes it.
void closePreview(QTimer& poll, QSizeF& paper) {
    if (auto* preview = qobject_cast<PrintPreviewDialog*>(QApplication::activeModalWidget())) {
        poll.stop();
        paper = preview->pages().pageSize();
        preview->reject();
    }
}

} // namespace

// Each Report item, as the user clicks it, shapes the printed report exactly as the engine's
// options say (the log of the window's print is that of the engine given the options, on the
// paper chosen), and the preview is given the same options on the same paper. The defaults are
// the window's report as it always was.
void tst_MainWindow::reportChoicesReachPrintAndPreview_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("headerBand");
    QTest::addColumn<int>("pageNumbers");
    QTest::addColumn<int>("textOverflow");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("paper");   // a named paper, or "" for the printer's own
    QTest::addColumn<QString>("printed"); // a text only the choice prints

    using O = ReportOptions;
    const int first = int(O::HeaderBand::FirstPage), every = int(O::HeaderBand::EveryPage);
    const int pageN = int(O::PageNumbers::PageN), pageOf = int(O::PageNumbers::PageNOfM);
    const int shorten = int(O::TextOverflow::Shorten), wrap = int(O::TextOverflow::Wrap);
    const int fit = int(O::Width::FitPage), natural = int(O::Width::Natural);
    QTest::newRow("nothing chosen") << QStringList{} << first << pageN << shorten << fit << ""
                                    << "Text \"Name with a ...\"";
    QTest::newRow("Header on Every Page")
        << QStringList{"mnuReportHeader"} << every << pageN << shorten << fit << ""
        << "";
    QTest::newRow("Page N of M") << QStringList{"mnuReportPageOf"} << first << pageOf << shorten << fit << ""
                                 << "Text \"Page 1 of ";
    QTest::newRow("Wrap Long Texts") << QStringList{"mnuReportWrap"} << first << pageN << wrap << fit << ""
                                     << "Text \"long tail of\"";
    QTest::newRow("Natural Widths") << QStringList{"mnuReportNaturalWidths"} << first << pageN << shorten
                                    << natural << ""
                                    << "";
    QTest::newRow("Natural, then Fit to Page Width")
        << QStringList{"mnuReportNaturalWidths", "mnuReportFitWidth"} << first << pageN << shorten << fit
        << ""
        << "";
    QTest::newRow("A5") << QStringList{"mnuReportPaper_a5"} << first << pageN << shorten << fit << "a5"
                        << "";
    QTest::newRow("A3, then the printer's own")
        << QStringList{"mnuReportPaper_a3", "mnuReportPaperPrinter"} << first << pageN << shorten << fit << ""
        << "";
    QTest::newRow("every choice at once")
        << QStringList{"mnuReportHeader", "mnuReportPageOf", "mnuReportWrap", "mnuReportNaturalWidths",
                       "mnuReportPaper_legal"}
        << every << pageOf << wrap << natural << "legal"
        << "Text \"Page 1 of ";
    QTest::newRow("Header on Every Page twice")
        << QStringList{"mnuReportHeader", "mnuReportHeader"} << first << pageN << shorten << fit << ""
        << "";
}

void tst_MainWindow::reportChoicesReachPrintAndPreview() {
    QFETCH(QStringList, items);
    QFETCH(int, headerBand);
    QFETCH(int, pageNumbers);
    QFETCH(int, textOverflow);
    QFETCH(int, width);
    QFETCH(QString, paper);
    QFETCH(QString, printed);

    ReportOptions expected = windowReport();
    expected.headerBand = ReportOptions::HeaderBand(headerBand);
    expected.pageNumbers = ReportOptions::PageNumbers(pageNumbers);
    expected.textOverflow = ReportOptions::TextOverflow(textOverflow);
    expected.width = ReportOptions::Width(width);
    const std::optional<PaperSpec> expectedPaper =
        paper.isEmpty() ? std::nullopt : namedPaper(paper.toStdString());

    Demo demo;
    QVERIFY(demo.showActive());
    // A text too long for its column: shortened to "Name with a ...", or wrapped onto three lines.
    demo.grid().setCellValue(0, 1, CellValue::text("Name with a long tail of text"));
    for (const QString& item : items)
        demo.action(qPrintable(item))->trigger();

    QSizeF previewPaper;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { closePreview(poll, previewPaper); });
    poll.start(20);
    demo.action("mnuFilePrintPreview")->trigger();
    QTRY_VERIFY(!poll.isActive());
    QVERIFY(demo.previewOptions.has_value());
    QCOMPARE(shapeOf(*demo.previewOptions), shapeOf(expected));
    const RecordingPrinterCatalog::Paper paperTwips = recordingPaper(expectedPaper);
    QCOMPARE(previewPaper, QSizeF(paperTwips.widthTwips / 20.0, paperTwips.heightTwips / 20.0));
    QCOMPARE(demo.papersChosen.back(), expectedPaper ? expectedPaper->mediaName : std::string());

    demo.device.clearLog();
    demo.dialogs.answer = ScriptedDialogs::Answer::Print;
    demo.action("mnuFilePrint")->trigger();
    QCOMPARE(demo.device.endedDocuments(), 1);
    QCOMPARE(demo.papersChosen.size(), std::size_t{2});
    QCOMPARE(demo.papersChosen.back(), expectedPaper ? expectedPaper->mediaName : std::string());

    // The same report from the engine, given the options, on the paper chosen.
    RecordingPrinterCatalog engine;
    engine.setPaper(recordingPaper(expectedPaper));
    RecordingMessageBox engineMessages;
    ScriptedDialogs engineDialogs;
    PrintCommand enginePrinting(engine, engineMessages, engineDialogs);
    QVERIFY(enginePrinting.printReport(demo.grid(), "Zorvane Print Demo", expected));
    QCOMPARE(demo.device.logText(), engine.logText());
    if (!printed.isEmpty())
        QVERIFY2(demo.device.logText().find(printed.toStdString()) != std::string::npos, qPrintable(printed));
    QVERIFY(demo.messages.messages().empty());
}

// The choices are the settings': a window made later over the same settings file starts with
// them, marks and report alike.
void tst_MainWindow::reportChoicesSurviveARestart() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("zorvaneprint.conf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        Demo first(15, &settings);
        for (const char* item : {"mnuReportHeader", "mnuReportPageOf", "mnuReportWrap",
                                 "mnuReportNaturalWidths", "mnuReportPaper_a3"})
            first.action(item)->trigger();
        first.action("mnuReportPageOf")->trigger(); // and changed the mind on this one
    }
    QSettings settings(file, QSettings::IniFormat);
    Demo second(15, &settings);
    QStringList checked;
    for (const char* menu : {"mnuReport", "mnuReportPaper"})
        for (const QAction* item : second.child<QMenu>(menu)->actions())
            if (item->isChecked())
                checked << item->objectName();
    QCOMPARE(checked, (QStringList{"mnuReportHeader", "mnuReportWrap", "mnuReportNaturalWidths",
                                   "mnuReportPaper_a3"}));
    const ReportChoices& kept = second.window->reportChoices();
    QCOMPARE(kept.headerBand, ReportOptions::HeaderBand::EveryPage);
    QCOMPARE(kept.pageNumbers, ReportOptions::PageNumbers::PageN);
    QCOMPARE(kept.textOverflow, ReportOptions::TextOverflow::Wrap);
    QCOMPARE(kept.width, ReportOptions::Width::Natural);
    QCOMPARE(kept.paper, QStringLiteral("a3"));

    second.dialogs.answer = ScriptedDialogs::Answer::Print;
    second.action("mnuFilePrint")->trigger();
    QCOMPARE(second.papersChosen, (std::vector<std::string>{"iso_a3_297x420mm"}));
}

void tst_MainWindow::keptChoicesNotUnderstoodAreTheDefaults_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("a flag not true or false") << "report/headerOnEveryPage"
                                              << "yes";
    QTest::newRow("widths of another kind") << "report/widths"
                                            << "fitPages";
    QTest::newRow("a paper not known") << "report/paper"
                                       << "b4";
    QTest::newRow("a paper's media name") << "report/paper"
                                          << "iso_a4_210x297mm";
}

void tst_MainWindow::keptChoicesNotUnderstoodAreTheDefaults() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QSettings settings(folder.filePath(QStringLiteral("zorvaneprint.conf")), QSettings::IniFormat);
    settings.setValue(key, value);
    Demo demo(15, &settings);
    QVERIFY(demo.window->reportChoices() == ReportChoices{});
    QVERIFY(demo.action("mnuReportFitWidth")->isChecked());
    QVERIFY(demo.action("mnuReportPaperPrinter")->isChecked());
    QVERIFY(demo.messages.messages().empty());
}

namespace {

// For as long as it lives, the application's font is that many times its size.
class ScaledApplicationFont final {
public:
    explicit ScaledApplicationFont(double factor)
        : saved_(QGuiApplication::font()) {
        QFont scaled = saved_;
        scaled.setPointSizeF(saved_.pointSizeF() * factor);
        QGuiApplication::setFont(scaled);
    }
    ~ScaledApplicationFont() { QGuiApplication::setFont(saved_); }
    ScaledApplicationFont(const ScaledApplicationFont&) = delete;
    ScaledApplicationFont& operator=(const ScaledApplicationFont&) = delete;

private:
    QFont saved_;
};

} // namespace

// After Save as PDF the status line fits the window, at its default width as at twice the font:
// "Open" and "Show in Folder" whole, the message within the room left beside them, a long name
// elided in the middle (its start and ".pdf" kept), the full path its tooltip, the window as wide
// as before.
void tst_MainWindow::savedFileFitsTheStatusLine_data() {
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<QString>("path");
    // "whole", "elided", "fits" (whole, or a shorter form its font needs) or "room" (any text
    // within its room).
    QTest::addColumn<QString>("shown");
    const QString shortPath = QStringLiteral("/tmp/a.pdf");
    const QString longPath =
        QStringLiteral("/home/someone/Documents/Quarterly figures of every branch office "
                       "in the northern and the southern region, with notes (2).pdf");
    QTest::newRow("default font, short") << 1.0 << shortPath << "whole";
    QTest::newRow("default font, long") << 1.0 << longPath << "elided";
    QTest::newRow("the demo's title in Documents") << 1.0 << "/home/someone/Documents/Zorvane Print Demo.pdf"
                                                   << "fits";
    QTest::newRow("2x font, short") << 2.0 << shortPath << "fits";
    QTest::newRow("2x font, long") << 2.0 << longPath << "elided";
    // No room for "Saved ...": what fits, the links whole all the same.
    QTest::newRow("4x font, long") << 4.0 << longPath << "room";
}

void tst_MainWindow::savedFileFitsTheStatusLine() {
    QFETCH(double, fontScale);
    QFETCH(QString, path);
    QFETCH(QString, shown);
    const ScaledApplicationFont font(fontScale);
    Demo demo;
    QVERIFY(demo.showActive());
    const int width = demo.window->width();
    demo.window->showSavedFile(path);

    auto* line = demo.child<QWidget>("statusLine");
    auto* message = demo.child<QLabel>("statusMessage");
    auto* links = demo.child<QLabel>("statusLinks");
    QTRY_VERIFY(links->isVisible());
    QTest::qWait(0); // the status line laid out again
    QCOMPARE(demo.window->width(), width);
    const QRect linksInWindow(links->mapTo(demo.window.get(), QPoint(0, 0)), links->size());
    QVERIFY2(demo.window->rect().contains(linksInWindow), "the links reach past the window");
    QVERIFY2(links->width() >= links->sizeHint().width(), "the links are cut");
    QVERIFY2(message->geometry().right() < links->geometry().left(), "the message runs under the links");
    const QString text = message->text();
    QVERIFY2(message->fontMetrics().horizontalAdvance(text) <= message->contentsRect().width(),
             qPrintable(text + " is wider than its room"));

    const QFileInfo file(path);
    const QString full = QStringLiteral("Saved %1 in %2").arg(file.fileName(), file.absolutePath());
    if (shown == "whole") {
        QCOMPARE(text, full);
    } else if (shown == "elided") {
        QVERIFY2(text.startsWith(QStringLiteral("Saved ") + file.fileName().left(4)), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(".pdf")), qPrintable(text));
        QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
    } else if (shown == "fits") {
        QVERIFY2(text == full || text.startsWith(QStringLiteral("Saved ") + file.fileName().left(1)),
                 qPrintable(text));
    }
    QCOMPARE(message->toolTip(), path);
    QCOMPARE(demo.window->statusText(), full + QStringLiteral(" Open Show in Folder"));
    QCOMPARE(line->height() > 0, true);

    if (fontScale == 1.0) {
        // The desktop's font doubled while the line shows: it is elided again to its new room.
        const ScaledApplicationFont larger(2);
        QTest::qWait(0);
        QTRY_VERIFY2(message->fontMetrics().horizontalAdvance(message->text()) <=
                         message->contentsRect().width(),
                     qPrintable(message->text() + " is wider than its room at twice the font"));
        QTRY_VERIFY(links->width() >= links->sizeHint().width());
    }

    // Another message takes the links away, and a long one is elided at its end.
    demo.window->showStatus(QString(300, QLatin1Char('x')));
    QTRY_VERIFY(!links->isVisible());
    QTest::qWait(0);
    QVERIFY(message->text().endsWith(QChar(0x2026)));
    QVERIFY(message->fontMetrics().horizontalAdvance(message->text()) <= message->contentsRect().width());
    QCOMPARE(demo.window->width(), width);
}

// Creates a QApplication, which widgets, focus and the event loop need, before the tests run.
QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
