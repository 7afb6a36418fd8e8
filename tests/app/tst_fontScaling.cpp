// The window and the dialog at other fonts and scale factors: every control keeps its design
// place and size as the minimum, gets the room its font needs, and none overlaps another or
// leaves the client area. Each configuration runs in a process of its own, since the scale
// factor is read when the application starts. Besides the machine's own fonts, the layout is
// checked under the default sans fonts of common desktops, each through a fontconfig set-up of
// the test's own (PrivateFonts: the set's font files alone, its family the default).

#include "app/MainWindow.h"
#include "dialogs/PrintCommand.h"
#include "dialogs/PrinterDialog.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "tests/support/PrivateFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace zp;

namespace {

const char* const ChildVariable = "ZP_FONT_SCALING_CHILD";
const char* const PointsVariable = "ZP_FONT_POINTS";
const char* const FamilyLine = "default font family: ";

// A desktop's default sans font: its files under /usr/share/fonts, from a Debian package that
// scripts/packages-test.txt names, so that CI has them.
struct FontSet {
    const char* family;
    QStringList files;
};

const FontSet DesktopFonts[] = {
    {"Noto Sans", {"truetype/noto/NotoSans-Regular.ttf", "truetype/noto/NotoSans-Bold.ttf"}},
    {"Cantarell", {"opentype/cantarell/Cantarell-Regular.otf", "opentype/cantarell/Cantarell-Bold.otf"}},
    {"DejaVu Sans", {"truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf"}},
    {"Liberation Sans",
     {"truetype/liberation/LiberationSans-Regular.ttf", "truetype/liberation/LiberationSans-Bold.ttf"}},
};

// The title box asks for Arial, which a fresh machine gives as Liberation Sans.
const QStringList ArialFiles{"truetype/liberation/LiberationSans-Regular.ttf",
                             "truetype/liberation/LiberationSans-Bold.ttf"};

// One control as designed: the object name that findChild() looks up, and its place in the parent
// as left, top, width and height, not as two corners.
struct Designed {
    const char* name;
    QRect twips;
    bool sizedToText; // the dialog's labels take exactly their text's size
};

// The design, in twips, of the window's client area and of the dialog.
const Designed WindowControls[] = {{"Zorvane1", {120, 660, 6615, 3315}, false},
                                   {"txtReportTitle", {1170, 150, 4440, 345}, false},
                                   {"cmdPrint", {2277, 4110, 1095, 375}, false},
                                   {"cmdClose", {3469, 4110, 1095, 375}, false},
                                   {"lblCueListTitle", {-45, 210, 1020, 285}, false}};
// Only the controls listed here take part in the checks, including the check for overlaps, so a
// control added to the dialog needs a row of its own. The two labels are measured against their
// size hint; their designed width and height are not compared.
const Designed DialogControls[] = {{"cboPrinters", {228, 372, 3156, 315}, false},
                                   {"cmdPrint", {780, 1440, 975, 372}, false},
                                   {"Label1", {216, 132, 540, 192}, true},
                                   {"cboCopies", {1680, 960, 612, 315}, false},
                                   {"Label2", {1740, 720, 516, 192}, true},
                                   {"optOrientation_1", {240, 1080, 1092, 192}, false},
                                   {"optOrientation_0", {240, 780, 852, 192}, false},
                                   {"cmdCancel", {1950, 1440, 975, 372}, false}};

int pixels(int twips) {
    return int(std::lrint(twips / 15.0));
}

// Width and height are rounded by themselves, not derived from a rounded right or bottom edge. For
// cboPrinters that gives 15 + 210 = 225, although its right edge of 3384 twips would round to 226.
QRect pixels(const QRect& twips) {
    return {pixels(twips.x()), pixels(twips.y()), pixels(twips.width()), pixels(twips.height())};
}

// What the control's text needs to show whole, as the user would check it.
QString fitsItsFont(const QWidget& control) {
    // An empty result means that the text fits; otherwise the result says what is cut, and
    // checkLayout() adds the control's name and place.
    const QSize hint = control.sizeHint();
    // The geometry is in the parent's coordinates, so a negative x means that part of the control
    // is hidden at the left. At the design place of lblCueListTitle, x is -3 and the width 68,
    // which leaves -3 + 68 - 0 = 65 pixels for the text. With x at 0 or more the same sum is just
    // the width.
    const QRect at = control.geometry();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        // The part inside the client area holds the text.
        if (at.x() + at.width() - std::max(at.x(), 0) < hint.width() || at.height() < hint.height())
            return QStringLiteral("the text of %1 is cut").arg(label->text());
    } else if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        // The caption is measured without the ampersand that marks its mnemonic. The width is held
        // against the caption plus 8 pixels and not against the size hint, because a style may ask
        // for a push button much wider than its text.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (at.width() < text.width() + 8 || at.height() < hint.height())
            return QStringLiteral("the caption of %1 is cut").arg(button->text());
    } else if (const auto* option = qobject_cast<const QRadioButton*>(&control)) {
        // The hint's width covers circle, gap and caption, but its height may include spacing that
        // is not needed to show them. The height therefore only has to hold the taller of circle
        // and text line.
        const int circle = option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, option);
        if (at.width() < hint.width() || at.height() < std::max(circle, option->fontMetrics().height()))
            return QStringLiteral("circle or caption is cut");
    } else if (const auto* list = qobject_cast<const QComboBox*>(&control)) {
        // One line of text in the list's frame, as its style lays it out.
        QStyleOptionComboBox frame;
        // Takes the list's state, font metrics and palette into the option, so that the style
        // computes the frame for this widget and its present font.
        frame.initFrom(list);
        // The width is left at 0 because only the height of the result is compared.
        const QSize line(0, list->fontMetrics().height());
        if (at.height() < list->style()->sizeFromContents(QStyle::CT_ComboBox, &frame, line, list).height())
            return QStringLiteral("the text is cut vertically");
    } else if (qobject_cast<const QLineEdit*>(&control) != nullptr) {
        // Only the height counts: a line edit scrolls a text that is wider than itself.
        if (at.height() < hint.height())
            return QStringLiteral("the text is cut vertically");
    }
    // Reached by a control that fits and also by widget types without a branch above, such as a
    // grid, which get no font check.
    return {};
}

void checkLayout(const QWidget& client, const Designed* designed, std::size_t count) {
    QList<const QWidget*> controls;
    for (std::size_t i = 0; i < count; ++i) {
        const Designed& d = designed[i];
        const auto* control = client.findChild<QWidget*>(QLatin1String(d.name));
        QVERIFY2(control != nullptr, d.name);
        controls << control;
        const QRect design = pixels(d.twips);
        const QRect at = control->geometry();
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 (design %6,%7 %8x%9)")
                                  .arg(QLatin1String(d.name))
                                  .arg(at.x())
                                  .arg(at.y())
                                  .arg(at.width())
                                  .arg(at.height())
                                  .arg(design.x())
                                  .arg(design.y())
                                  .arg(design.width())
                                  .arg(design.height());
        QVERIFY2(at.x() >= design.x() && at.y() >= design.y(), qPrintable(where + ": moved left or up"));
        if (d.sizedToText)
            QVERIFY2(at.size() == control->sizeHint(), qPrintable(where + ": not sized to its text"));
        else
            QVERIFY2(at.width() >= design.width() && at.height() >= design.height(),
                     qPrintable(where + ": smaller than designed"));
        const QString cut = fitsItsFont(*control);
        QVERIFY2(cut.isEmpty(), qPrintable(where + ": " + cut));
        QVERIFY2(
            at.x() + at.width() <= client.width() && at.y() + at.height() <= client.height(),
            qPrintable(
                where +
                QStringLiteral(": outside the client area %1x%2").arg(client.width()).arg(client.height())));
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                     qPrintable(controls[i]->objectName() + " overlaps " + controls[j]->objectName()));
}

} // namespace

class tst_fontScaling : public QObject {
    Q_OBJECT

private slots:
    void controlsFitTheirFont_data();
    void controlsFitTheirFont();
    void inThisProcess(); // the child's part; skipped when run on its own
};

void tst_fontScaling::controlsFitTheirFont_data() {
    QTest::addColumn<QString>("points"); // the desktop's font size; empty: Qt's default
    QTest::addColumn<QString>("scale");  // QT_SCALE_FACTOR; empty: none
    QTest::addColumn<int>("fonts");      // index into DesktopFonts; -1: the machine's own fonts
    const auto configurations = [](const QString& fonts, int set) {
        const QByteArray prefix = fonts.toUtf8() + ", ";
        QTest::newRow(prefix + "default font") << ""
                                               << "" << set;
        QTest::newRow(prefix + "11 pt") << "11"
                                        << "" << set;
        QTest::newRow(prefix + "scale factor 2") << ""
                                                 << "2" << set;
        // So large that the window and the dialog must grow.
        QTest::newRow(prefix + "16 pt") << "16"
                                        << "" << set;
    };
    configurations(QStringLiteral("the machine's fonts"), -1);
    for (int set = 0; set < int(std::size(DesktopFonts)); ++set)
        configurations(QLatin1String(DesktopFonts[set].family), set);
}

void tst_fontScaling::controlsFitTheirFont() {
    QFETCH(QString, points);
    QFETCH(QString, scale);
    QFETCH(int, fonts);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ChildVariable), QStringLiteral("1"));
    environment.insert(QLatin1String(PointsVariable), points);
    if (scale.isEmpty())
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    else
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (fonts >= 0) {
        const FontSet& set = DesktopFonts[fonts];
        const zp::test::PrivateFonts own =
            zp::test::PrivateFonts::ofFiles(folder.path(), set.files + ArialFiles,
                                            {QLatin1String(set.family), zp::test::PrivateFonts::DefaultSans});
        QVERIFY(own.isValid());
        // CI installs every font set (scripts/packages-test.txt): there it must run.
        ZP_FONT_FILES_OR_SKIP(own.missing());
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), own.configFile());
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("inThisProcess")});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("PASS   : tst_fontScaling::inThisProcess()")), qPrintable(output));
    // The layout was checked under the font asked for, not under a fallback.
    if (fonts >= 0)
        QVERIFY2(output.contains(QLatin1String(FamilyLine) + QLatin1String(DesktopFonts[fonts].family) +
                                 QLatin1Char('\n')),
                 qPrintable(output));
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("QINFO")))
            qInfo("%s", qPrintable(line.section(QLatin1Char(')'), 1).trimmed()));
}

void tst_fontScaling::inThisProcess() {
    if (!qEnvironmentVariableIsSet(ChildVariable))
        QSKIP("runs as a part of controlsFitTheirFont");
    bool isNumber = false;
    const double points = qEnvironmentVariable(PointsVariable).toDouble(&isNumber);
    if (isNumber) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    qInfo("%s%s", FamilyLine, qPrintable(QFontInfo(QApplication::font()).family()));

    RecordingPrinterCatalog device;
    device.setInstalledPrinters({"Office", "Save as PDF"});
    RecordingMessageBox messages;
    PrinterDialogFactory dialogs(device, messages);
    PrintCommand printing(device, messages, dialogs);

    MainWindow window(printing, device.screen(), messages);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(window.devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    const QWidget* client = window.centralWidget();
    QVERIFY(client->width() >= pixels(6840) && client->height() >= pixels(4590));
    checkLayout(*client, WindowControls, std::size(WindowControls));
    qInfo("window client area %dx%d", client->width(), client->height());
    // "Report Title" (right-aligned, its design reaching past the left edge) starts no nearer the
    // window's left edge than the grid below it, whatever room its font needs.
    const auto* label = client->findChild<QLabel*>(QStringLiteral("lblCueListTitle"));
    const auto* grid = client->findChild<QWidget*>(QStringLiteral("Zorvane1"));
    const QRect text = label->contentsRect();
    const int textStart =
        label->x() + text.right() + 1 - label->fontMetrics().horizontalAdvance(label->text());
    QVERIFY2(
        textStart >= grid->x(),
        qPrintable(
            QStringLiteral("the label's text starts at %1, the grid at %2").arg(textStart).arg(grid->x())));

    PrinterDialog dialog(device, messages);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.width() >= pixels(3675) && dialog.height() >= pixels(2340));
    checkLayout(dialog, DialogControls, std::size(DialogControls));
    qInfo("dialog %dx%d", dialog.width(), dialog.height());
    QVERIFY(messages.messages().empty());
}

QTEST_MAIN(tst_fontScaling)
#include "tst_fontScaling.moc"
