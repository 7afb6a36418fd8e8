// The printer selection dialog driven as a user would, inside its own modal loop, with the
// recording printer catalog behind it.

#include "dialogs/PrinterDialog.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "tests/support/SmallApplicationFont.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using zp::PrinterDialog;

namespace {

// How a control's size relates to the table: exactly, fitted to its text, or grown to its text.
enum Sizing : int { Exact, SizedToText, GrowsToText };

using Names = std::vector<std::string>;

// Runs the dialog modally; `user` acts inside the modal loop once the window is active. A dialog
// the user leaves open is closed afterwards (and the test fails) so that no test can hang.
void runModal(PrinterDialog& dialog, const std::function<void(PrinterDialog&)>& user,
              bool expectClosed = true) {
    // Stays false if the modal loop ends before the timer callback has run; the check after
    // showModal() then records a failure instead of letting a test pass without any user action.
    bool acted = false;
    // The zero timer cannot fire until an event loop runs, so the callback is delivered from
    // inside showModal(). Capturing by reference works because showModal() blocks while these
    // locals are alive. With the dialog as context object, Qt drops the callback should the dialog
    // be destroyed first.
    QTimer::singleShot(0, &dialog, [&] {
        if (QTest::qWaitForWindowActive(&dialog))
            user(dialog);
        else
            QTest::qFail("dialog window never became active", __FILE__, __LINE__);
        // Reached even when a check inside `user` fails, since a failed QVERIFY or QCOMPARE
        // returns only from the function it stands in. The cleanup below therefore still runs and
        // the modal loop ends.
        acted = true;
        if (dialog.isVisible()) {
            // Callers whose user leaves the dialog open on purpose pass expectClosed as false; it
            // is then closed without recording a failure.
            if (expectClosed)
                QTest::qFail("dialog still open after the user's actions", __FILE__, __LINE__);
            dialog.done(QDialog::Rejected);
        }
    });
    dialog.showModal();
    // A failure here returns from this helper only. It is recorded against the running test, but
    // the caller carries on with its next statement.
    QVERIFY(acted);
}

// Looks a child up by object name and by type together, so a control of the right name but another
// class counts as not found. A miss ends the whole test program through qFatal, which spares
// callers a null check; tests that want an ordinary failure use findChild with QVERIFY instead.
template <typename W> W* control(PrinterDialog& dialog, const char* name) {
    W* w = dialog.findChild<W*>(QString::fromLatin1(name));
    if (w == nullptr)
        qFatal("no control %s", name);
    return w;
}

// Entry texts from index 0 upwards, so that a comparison covers order and duplicates as well as
// content.
QStringList items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList toQt(const Names& names) {
    QStringList list;
    for (const auto& n : names)
        list << QString::fromStdString(n);
    return list;
}

// Log lines with which the dialog changes the printer.
QStringList printerWrites(const zp::RecordingPrinterCatalog& device) {
    QStringList writes;
    for (const auto& line : device.log()) {
        const QString l = QString::fromStdString(line);
        if (l.startsWith("SetPrinter") || l.startsWith("Orientation") || l.startsWith("Copies") ||
            l.startsWith("!"))
            writes << l;
    }
    return writes;
}

// The printer services while the print server's answer is still on its way: the listing shows
// the printers known so far and keeps looking, and asking for the printers now gets none of the
// server's (as the Qt device answers then). Everything else is the recording device's.
class ListingUnderWay final : public zp::PrinterCatalog {
public:
    explicit ListingUnderWay(zp::RecordingPrinterCatalog& inner)
        : inner_(inner) {}
    std::vector<zp::PrinterInfo> printers() override { return {}; }
    std::string printersIncompleteReason() override { return "the print server is still not answering"; }
    PrinterListing listPrinters(ListingStep) override {
        if (answered)
            return {inner_.printers(), ListingState::Complete, "", std::nullopt};
        return {inner_.printers(), ListingState::Looking, "Looking for printers...", std::nullopt};
    }
    bool answered = false; // from then on the listing is complete, the same printers as before
    zp::Printer& printer() override { return inner_.printer(); }
    void setPrinter(const zp::PrinterInfo& printer) override { inner_.setPrinter(printer); }
    zp::Screen& screen() override { return inner_.screen(); }

private:
    zp::RecordingPrinterCatalog& inner_;
};

} // namespace

class tst_PrinterDialog final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        device_ = std::make_unique<zp::RecordingPrinterCatalog>();
        messages_.clear();
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("pixels"); // twips / 15, nearest pixel
        QTest::addColumn<Sizing>("sizing");
        QTest::addColumn<bool>("takesFocus");

        QTest::newRow("cboPrinters") << "cboPrinters"
                                     << "QComboBox"
                                     << "" << QRect(15, 25, 210, 21) << Exact << true;
        QTest::newRow("cmdPrint") << "cmdPrint"
                                  << "QPushButton"
                                  << "Print" << QRect(52, 96, 65, 25) << Exact << true;
        QTest::newRow("Label1") << "Label1"
                                << "QLabel"
                                << "Printers" << QRect(14, 9, 36, 13) << SizedToText << false;
        QTest::newRow("cboCopies") << "cboCopies"
                                   << "QComboBox"
                                   << "1" << QRect(112, 64, 41, 21) << Exact << true;
        QTest::newRow("Label2") << "Label2"
                                << "QLabel"
                                << "Copies" << QRect(116, 48, 34, 13) << SizedToText << false;
        QTest::newRow("Landscape") << "optOrientation_1"
                                   << "QRadioButton"
                                   << "Landscape" << QRect(16, 72, 73, 13) << GrowsToText << true;
        QTest::newRow("Portrait") << "optOrientation_0"
                                  << "QRadioButton"
                                  << "Portrait" << QRect(16, 52, 57, 13) << GrowsToText << true;
        QTest::newRow("cmdCancel") << "cmdCancel"
                                   << "QPushButton"
                                   << "Cancel" << QRect(130, 96, 65, 25) << Exact << true;
    }

    // Kind, text, place and size of each control in a dialog that has been opened.
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, pixels);
        QFETCH(Sizing, sizing);
        QFETCH(bool, takesFocus);

        // With no printers the list has no entry to show, which is why the table expects an empty
        // text for cboPrinters.
        device_->setInstalledPrinters({});
        // Declared before the dialog, so it is constructed first and destroyed last; the dialog is
        // built, shown and measured while it is alive.
        const zp::test::SmallApplicationFont designSizesShow;
        PrinterDialog dialog(*device_, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            auto* w = d.findChild<QWidget*>(name);
            QVERIFY(w);
            // Compares the exact class name from the meta-object. A qobject_cast alone would also
            // accept a subclass that declares its own Q_OBJECT.
            QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
            // Being a direct child matters for the geometry checks below: pos() and geometry() are
            // relative to the parent, so they can be compared with the table only if the parent is
            // the dialog itself.
            QCOMPARE(w->parentWidget(), &d);
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QCOMPARE(b->text(), text);
            else if (auto* l = qobject_cast<QLabel*>(w))
                QCOMPARE(l->text(), text);
            else if (auto* c = qobject_cast<QComboBox*>(w)) {
                QCOMPARE(c->currentText(), text);
                QVERIFY(!c->isEditable());
            }
            if (sizing == SizedToText) {
                // For these labels only the top left corner of the table's rectangle is compared.
                // Width and height must equal the label's own size hint, which varies with the
                // font.
                QCOMPARE(w->pos(), pixels.topLeft());
                QCOMPARE(w->size(), w->sizeHint());
            } else if (sizing == GrowsToText) {
                // The option circle is taller than the design's buttons at any font.
                QCOMPARE(w->pos(), pixels.topLeft());
                // The table's width is a lower limit. For a design width of 73, a hint of 60
                // leaves 73 and a hint of 80 gives 80.
                QCOMPARE(w->width(), std::max(pixels.width(), w->sizeHint().width()));
                const int circle = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, w);
                // The height is the largest of design height, indicator height and font height.
                // With 13 in the table, an indicator of 16 and a font height of 14, for example,
                // the expected height is 16.
                QCOMPARE(w->height(), std::max({pixels.height(), circle, w->fontMetrics().height()}));
            } else {
                QCOMPARE(w->geometry(), pixels);
            }
            QCOMPARE(bool(w->focusPolicy() & Qt::TabFocus), takesFocus);
            // Qt sets this attribute when a widget is given a font of its own; without it the
            // control keeps following the inherited font.
            QVERIFY(!w->testAttribute(Qt::WA_SetFont));
            d.done(QDialog::Rejected);
        });
    }

    void clientArea_data() {
        QTest::addColumn<float>("twipsPerPixelX");
        QTest::addColumn<float>("twipsPerPixelY");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("cancelButton"); // 1950, 1440, 975, 372 twips

        QTest::newRow("96 dpi") << 15.0f << 15.0f << QSize(245, 156) << QRect(130, 96, 65, 25);
        QTest::newRow("120 dpi: 162.5 rounds to even")
            << 12.0f << 12.0f << QSize(306, 195) << QRect(162, 120, 81, 31);
        QTest::newRow("144 dpi: 367.5 and 97.5 round to even")
            << 10.0f << 10.0f << QSize(368, 234) << QRect(195, 144, 98, 37);
        QTest::newRow("x and y differ") << 15.0f << 12.0f << QSize(245, 195) << QRect(130, 120, 65, 31);
    }

    // 3675 x 2340 twips (the design's 1950 and the listing's status line) at the screen's own twips per
    // pixel, each measure rounded on its own to the nearest pixel, halves to even; the frame is fixed.
    void clientArea() {
        QFETCH(float, twipsPerPixelX);
        QFETCH(float, twipsPerPixelY);
        QFETCH(QSize, size);
        QFETCH(QRect, cancelButton);
        // Has to come before the dialog is constructed: the sizes are checked without ever showing
        // it, so they must be settled by the constructor.
        device_->setScreenTwipsPerPixel(twipsPerPixelX, twipsPerPixelY);
        const zp::test::SmallApplicationFont designSizesShow;
        PrinterDialog dialog(*device_, messages_);
        QCOMPARE(dialog.size(), size);
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(dialog.minimumSize(), size);
        QCOMPARE(dialog.maximumSize(), size);
        QCOMPARE(dialog.findChild<QWidget*>("cmdCancel")->geometry(), cancelButton);
    }

    void screenWithoutPixelsFailsOnCreation() {
        // Only the horizontal factor is zero, so one unusable axis must be enough to stop the
        // dialog from being created.
        device_->setScreenTwipsPerPixel(0.0f, 15.0f);
        try {
            // The failure has to leave the constructor. If construction succeeds, the next line
            // records a failed test.
            PrinterDialog dialog(*device_, messages_);
            QFAIL("a dialog was made for a screen of zero twips per pixel");
        } catch (const zp::Failure& f) {
            QCOMPARE(f.number(), 11);
        }
    }

    // Caption, frame, owner, modality and centring.
    void window() {
        PrinterDialog dialog(*device_, messages_);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Printer"));
        QCOMPARE(dialog.parentWidget(), nullptr);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        QVERIFY(!dialog.testAttribute(Qt::WA_SetFont));
        QVERIFY(!dialog.testAttribute(Qt::WA_DeleteOnClose));

        for (int opening = 1; opening <= 2; ++opening) {
            runModal(dialog, [&](PrinterDialog& d) {
                QCOMPARE(QApplication::activeModalWidget(), &d);
                const QPoint screenCentre = d.screen()->availableGeometry().center();
                const QPoint centre = d.frameGeometry().center();
                QVERIFY2(
                    (centre - screenCentre).manhattanLength() <= 2,
                    qPrintable(
                        QString("opening %1: centre %2,%3").arg(opening).arg(centre.x()).arg(centre.y())));
                d.move(3, 4); // the user drags it aside; the next opening centres it again
                d.done(QDialog::Rejected);
            });
        }
    }

    // The printer list first (it has the focus), Landscape before Portrait, labels skipped.
    void tabOrder() {
        PrinterDialog dialog(*device_, messages_);
        QStringList chain;
        QWidget* w = dialog.findChild<QWidget*>("cboPrinters");
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w->objectName() != "cboPrinters");
        QCOMPARE(chain, (QStringList{"cboPrinters", "cmdPrint", "cboCopies", "optOrientation_1",
                                     "optOrientation_0", "cmdCancel"}));

        // With the Tab key the two options are one stop, entered at Landscape; the arrow keys
        // move within them.
        runModal(dialog, [&](PrinterDialog& d) {
            QStringList visited;
            for (int step = 0; step < 6; ++step) {
                visited << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QCOMPARE(visited, (QStringList{"cboPrinters", "cmdPrint", "cboCopies", "optOrientation_1",
                                           "cmdCancel", "cboPrinters"}));
            d.done(QDialog::Rejected);
        });
    }

    // The selected column is the expected index in the list, with -1 for no selection. Matching is
    // on the full name and case-sensitive, and when a name occurs twice the later entry wins.
    void opening_data() {
        QTest::addColumn<Names>("installed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("selected");

        QTest::newRow("current is listed") << Names{"Alpha", "Beta", "Gamma"} << "Beta" << 1;
        QTest::newRow("current is the first") << Names{"Alpha", "Beta"} << "Alpha" << 0;
        QTest::newRow("current not installed") << Names{"Alpha", "Beta"} << "Offline" << -1;
        QTest::newRow("name differs in case only") << Names{"Office"} << "office" << -1;
        QTest::newRow("prefix is no match") << Names{"Office 2"} << "Office" << -1;
        // Entries 0 and 2 both match the current name; the expected index is 2.
        QTest::newRow("same name twice: last entry") << Names{"Twin", "Solo", "Twin"} << "Twin" << 2;
        QTest::newRow("no printer installed") << Names{} << "" << -1;
    }

    // Every printer listed in the print system's order; portrait and one copy proposed; opening
    // writes nothing to the printer.
    void opening() {
        QFETCH(Names, installed);
        QFETCH(QString, current);
        QFETCH(int, selected);

        device_->setInstalledPrinters(installed);
        if (!current.isEmpty())
            device_->setCurrentPrinterName(current.toStdString());
        device_->clearLog();
        PrinterDialog dialog(*device_, messages_);
        QVERIFY(!dialog.printRequested());
        runModal(dialog, [&](PrinterDialog& d) {
            auto* printers = control<QComboBox>(d, "cboPrinters");
            QCOMPARE(items(printers), toQt(installed));
            QCOMPARE(printers->currentIndex(), selected);
            QCOMPARE(QApplication::focusWidget(), printers);
            auto* copies = control<QComboBox>(d, "cboCopies");
            QCOMPARE(items(copies), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
            QCOMPARE(copies->currentText(), QStringLiteral("1"));
            QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_0"))->isChecked());
            QVERIFY(!d.findChild<QRadioButton*>(QStringLiteral("optOrientation_1"))->isChecked());
            QCOMPARE(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_0"))->objectName(),
                     QStringLiteral("optOrientation_0"));
            d.done(QDialog::Rejected);
        });
        QCOMPARE(printerWrites(*device_), QStringList{});
        QCOMPARE(messages_.messages().size(), std::size_t{0});
    }

    // Each row ends on the last entry of its list, which the test relies on when it compares the
    // current printer with installed.back().
    void pickThenCancel_data() {
        QTest::addColumn<Names>("installed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<int>("selectedNextTime");

        // End jumps from the first entry straight to the last, so Beta is passed over and only one
        // write is expected.
        QTest::newRow("last printer") << Names{"Alpha", "Beta", "Gamma"} << int(Qt::Key_End) << 1
                                      << QStringList{"SetPrinter \"Gamma\""} << 2;
        // Starting at index 0, the first Down selects Beta and the second Gamma, and each change
        // writes at once without waiting for a button.
        QTest::newRow("two steps down: each pick is current at once")
            << Names{"Alpha", "Beta", "Gamma"} << int(Qt::Key_Down) << 2
            << QStringList{"SetPrinter \"Beta\"", "SetPrinter \"Gamma\""} << 2;
        // Every printer of the picked name is made current in turn; the last one stays.
        QTest::newRow("same name twice") << Names{"Alpha", "Twin", "Twin"} << int(Qt::Key_End) << 1
                                         << QStringList{"SetPrinter \"Twin\"", "SetPrinter \"Twin\""} << 2;
    }

    // A pick outlasts Cancel: the printer stays current and is selected at the next opening.
    void pickThenCancel() {
        QFETCH(Names, installed);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(QStringList, writes);
        QFETCH(int, selectedNextTime);

        device_->setInstalledPrinters(installed);
        // Puts the selection on index 0, the starting point from which the rows count their key
        // presses. front() needs a non-empty list, which each row provides.
        device_->setCurrentPrinterName(installed.front());
        device_->clearLog();
        {
            // The inner block destroys this dialog before the next one is built. The selection
            // seen later can therefore come only from the device, not from anything the first
            // dialog remembered.
            PrinterDialog dialog(*device_, messages_);
            runModal(dialog, [&](PrinterDialog& d) {
                auto* printers = control<QComboBox>(d, "cboPrinters");
                for (int i = 0; i < presses; ++i)
                    QTest::keyClick(printers, Qt::Key(key));
                QTest::mouseClick(control<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
            });
            QVERIFY(!dialog.printRequested());
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(printerWrites(*device_), writes);
        // Compares the device's state as well as its log: Cancel must not put the earlier printer
        // back.
        QCOMPARE(QString::fromStdString(device_->currentPrinterName()),
                 QString::fromStdString(installed.back()));

        PrinterDialog next(*device_, messages_);
        runModal(next, [&](PrinterDialog& d) {
            QCOMPARE(control<QComboBox>(d, "cboPrinters")->currentIndex(), selectedNextTime);
            d.done(QDialog::Rejected);
        });
    }

    // A printer picked while the listing is still under way becomes current: the pick is the
    // entry the user saw, not what a new listing would find.
    void pickWhileTheListingIsUnderWay() {
        device_->setInstalledPrinters({"Alpha", "Beta"});
        device_->setCurrentPrinterName("Alpha");
        device_->clearLog();
        ListingUnderWay listing(*device_);
        PrinterDialog dialog(listing, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            QCOMPARE(control<QLabel>(d, "lblListingStatus")->text(),
                     QStringLiteral("Looking for printers..."));
            auto* printers = control<QComboBox>(d, "cboPrinters");
            QCOMPARE(items(printers), (QStringList{"Alpha", "Beta"}));
            QTest::keyClick(printers, Qt::Key_End);
            QTest::mouseClick(control<QPushButton>(d, "cmdPrint"), Qt::LeftButton);
        });
        QVERIFY(dialog.printRequested());
        QCOMPARE(printerWrites(*device_), (QStringList{"SetPrinter \"Beta\"", "Orientation 1", "Copies 1"}));
        QCOMPARE(QString::fromStdString(device_->currentPrinterName()), QStringLiteral("Beta"));
        QVERIFY(messages_.messages().empty());
    }

    // The server answers with the printers already shown, none of them selected while it was
    // looked for: the current printer is selected then.
    void listingCompletedWithTheSamePrintersSelectsTheCurrentOne() {
        device_->setInstalledPrinters({"Alpha", "Beta"});
        device_->setCurrentPrinterName("Beta");
        ListingUnderWay listing(*device_);
        PrinterDialog dialog(listing, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            auto* printers = control<QComboBox>(d, "cboPrinters");
            QCOMPARE(items(printers), (QStringList{"Alpha", "Beta"}));
            QCOMPARE(printers->currentIndex(), -1);
            listing.answered = true;
            QTRY_COMPARE(control<QLabel>(d, "lblListingStatus")->text(), QString());
            QCOMPARE(items(printers), (QStringList{"Alpha", "Beta"}));
            QCOMPARE(printers->currentText(), QStringLiteral("Beta"));
            d.reject();
        });
        QVERIFY(messages_.messages().empty());
    }

    void print_data() {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("copiesKey");
        QTest::addColumn<int>("keyPresses");
        QTest::addColumn<QStringList>("writes");

        QTest::newRow("landscape, 3 copies")
            << true << int(Qt::Key_Down) << 2 << QStringList{"Orientation 2", "Copies 3"};
        QTest::newRow("as proposed") << false << int(Qt::Key_Down) << 0
                                     << QStringList{"Orientation 1", "Copies 1"};
        QTest::newRow("portrait, 9 copies")
            << false << int(Qt::Key_End) << 1 << QStringList{"Orientation 1", "Copies 9"};
    }

    // Print writes orientation, then copies, sets the flag and closes; the next opening proposes
    // portrait and one copy again.
    void print() {
        QFETCH(bool, landscape);
        QFETCH(int, copiesKey);
        QFETCH(int, keyPresses);
        QFETCH(QStringList, writes);

        device_->setInstalledPrinters({"Alpha"});
        device_->clearLog();
        PrinterDialog dialog(*device_, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            if (landscape)
                QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_1")),
                                  Qt::LeftButton);
            for (int i = 0; i < keyPresses; ++i)
                QTest::keyClick(control<QComboBox>(d, "cboCopies"), Qt::Key(copiesKey));
            QVERIFY(printerWrites(*device_).isEmpty());
            QTest::mouseClick(control<QPushButton>(d, "cmdPrint"), Qt::LeftButton);
        });
        QVERIFY(dialog.printRequested());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(printerWrites(*device_), writes);
        QCOMPARE(device_->orientation(), std::int16_t(landscape ? 2 : 1));
        QCOMPARE(QString::number(device_->copies()), writes.back().mid(7));
        QVERIFY(messages_.messages().empty());

        PrinterDialog next(*device_, messages_);
        runModal(next, [&](PrinterDialog& d) {
            QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_0"))->isChecked());
            QCOMPARE(control<QComboBox>(d, "cboCopies")->currentText(), QStringLiteral("1"));
            QVERIFY(!d.printRequested());
            d.done(QDialog::Rejected);
        });
    }

    // The close box after changing orientation and copies: nothing written, no print.
    void closeBox() {
        device_->setInstalledPrinters({"Alpha"});
        device_->clearLog();
        PrinterDialog dialog(*device_, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_1")), Qt::LeftButton);
            QTest::keyClick(control<QComboBox>(d, "cboCopies"), Qt::Key_End);
            // close() sends the same close event as the window's close button and returns true
            // only if the dialog accepted it.
            QVERIFY(d.close());
        });
        QVERIFY(!dialog.printRequested());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(printerWrites(*device_), QStringList{});
    }

    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeated"); // only the repeats of a held key, not its first press
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("printRequested");

        QTest::newRow("Enter on the printer list")
            << "cboPrinters" << int(Qt::Key_Return) << false << true << true;
        QTest::newRow("keypad Enter on the copies")
            << "cboCopies" << int(Qt::Key_Enter) << false << true << true;
        QTest::newRow("Enter on an option")
            << "optOrientation_1" << int(Qt::Key_Return) << false << true << true;
        QTest::newRow("Enter on Cancel") << "cmdCancel" << int(Qt::Key_Return) << false << true << false;
        QTest::newRow("Space on Cancel") << "cmdCancel" << int(Qt::Key_Space) << false << true << false;
        QTest::newRow("Esc on the printer list")
            << "cboPrinters" << int(Qt::Key_Escape) << false << false << false;
        QTest::newRow("Esc on Cancel") << "cmdCancel" << int(Qt::Key_Escape) << false << false << false;
        QTest::newRow("Esc on Print") << "cmdPrint" << int(Qt::Key_Escape) << false << false << false;
        // A key held since the window before the dialog: its repeats must not print again.
        QTest::newRow("held Enter on the printer list")
            << "cboPrinters" << int(Qt::Key_Return) << true << false << false;
        QTest::newRow("held Enter on Print") << "cmdPrint" << int(Qt::Key_Return) << true << false << false;
        QTest::newRow("held keypad Enter on an option")
            << "optOrientation_0" << int(Qt::Key_Enter) << true << false << false;
    }

    // Enter presses Print unless another button has the focus; Esc does nothing at all; the
    // repeats of a held key press nothing.
    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, autoRepeated);
        QFETCH(bool, closes);
        QFETCH(bool, printRequested);

        device_->setInstalledPrinters({"Alpha"});
        device_->clearLog();
        PrinterDialog dialog(*device_, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            auto* target = d.findChild<QWidget*>(focus);
            QVERIFY(target);
            target->setFocus(Qt::TabFocusReason);
            // Makes sure the focus really moved; otherwise a row could pass with the key's effect
            // on some other control.
            QCOMPARE(QApplication::focusWidget(), target);
            if (autoRepeated) {
                // Sends five presses marked as auto-repeat with no ordinary press before them,
                // then one release. This is what a window sees when it opens while the key is
                // already down.
                for (int repeat = 0; repeat < 5; ++repeat)
                    QTest::simulateEvent(target, true, key, Qt::NoModifier, QStringLiteral("\r"), true);
                QTest::simulateEvent(target, false, key, Qt::NoModifier, QStringLiteral("\r"), false);
            } else {
                QTest::keyClick(target, Qt::Key(key));
            }
            QCOMPARE(!d.isVisible(), closes);
            // Where the key was meant to do nothing, the dialog is still open: check that nothing
            // was written, then cancel so that runModal() does not report it as left open.
            if (d.isVisible()) {
                QVERIFY(printerWrites(*device_).isEmpty());
                QTest::mouseClick(control<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
            }
        });
        QCOMPARE(dialog.printRequested(), printRequested);
        // Ties the log to the flag: there are printer writes exactly when a print was requested.
        QCOMPARE(printerWrites(*device_).isEmpty(), !printRequested);
    }

    void failures_data() {
        QTest::addColumn<Names>("installed");
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QString>("action"); // open, pick or print
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("listed"); // after a failed opening, nothing selected

        // With nothing installed the printer services refuse the first setting.
        QTest::newRow("no printer installed, Print") << Names{} << "Orientation"
                                                     << "print" << QStringList{} << 483 << QStringList{};
        QTest::newRow("listing the printers") << Names{"Alpha"} << "Printers"
                                              << "open" << QStringList{} << 482 << QStringList{};
        QTest::newRow("reading the current printer's name")
            << Names{"Alpha", "Beta"} << "DeviceName"
            << "open" << QStringList{} << 483 << QStringList{"Alpha", "Beta"};
        QTest::newRow("making the pick current") << Names{"Alpha", "Beta"} << "SetPrinter"
                                                 << "pick" << QStringList{} << 483 << QStringList{};
        QTest::newRow("orientation refused") << Names{"Alpha"} << "Orientation"
                                             << "print" << QStringList{} << 380 << QStringList{};
        QTest::newRow("copies refused after orientation")
            << Names{"Alpha"} << "Copies"
            << "print" << QStringList{"Orientation 1"} << 380 << QStringList{};
    }

    // A failure of the printer services is shown under the application's title; the handler
    // stops there, so a failed Print neither sets the flag nor closes the dialog.
    void failures() {
        QFETCH(Names, installed);
        QFETCH(QString, failOn);
        QFETCH(QString, action);
        QFETCH(QStringList, writes);
        QFETCH(int, number);
        QFETCH(QStringList, listed);

        const zp::Failure failure(number, "refused by the test");
        device_->setInstalledPrinters(installed);
        // Armed before the dialog exists, so that the "open" rows fail during the opening itself,
        // before the user's action runs.
        device_->failOn(failOn.toStdString(), failure);
        device_->clearLog();
        PrinterDialog dialog(*device_, messages_);
        runModal(dialog, [&](PrinterDialog& d) {
            auto* printers = control<QComboBox>(d, "cboPrinters");
            if (action == "open") {
                QCOMPARE(items(printers), listed);
                QCOMPARE(printers->currentIndex(), -1);
            } else if (action == "pick")
                QTest::keyClick(printers, Qt::Key_End);
            else
                QTest::mouseClick(control<QPushButton>(d, "cmdPrint"), Qt::LeftButton);
            QVERIFY(d.isVisible());
            // Exactly one message shows that the handler stopped at the first failure. A failed
            // Print that went on to the next setting could add a second.
            QCOMPARE(messages_.messages().size(), std::size_t{1});
            // Cancel must still work after a failure, and the count checked after closing shows
            // that it adds no message.
            QTest::mouseClick(control<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
        });
        QVERIFY(!dialog.printRequested());
        // Repeated outside the callback because a failed check in there does not stop this
        // function, and front() below needs at least one message.
        QCOMPARE(messages_.messages().size(), std::size_t{1});
        const auto& shown = messages_.messages().front();
        QCOMPARE(QString::fromStdString(shown.title), QStringLiteral("ZorvanePrint"));
        // Number, two spaces, then the failure's own text, for example "483  refused by the test".
        QCOMPARE(QString::fromStdString(shown.text), QString::number(number) + "  refused by the test");
        QStringList done = printerWrites(*device_);
        // The table lists only the settings that went through, so the lines starting with "!" are
        // taken out before comparing.
        done.removeIf([](const QString& l) { return l.startsWith("!"); });
        QCOMPARE(done, writes);
    }

    // Each list is announced by its label, and its value is the entry chosen.
    void screenReaderNames() {
        device_->setInstalledPrinters({"Office", "Plotter"});
        device_->setCurrentPrinterName("Plotter");
        PrinterDialog dialog(*device_, messages_);
        runModal(
            dialog,
            [](PrinterDialog& d) {
                for (const auto& [list, label, value] : {std::tuple{"cboPrinters", "Label1", "Plotter"},
                                                         std::tuple{"cboCopies", "Label2", "1"}}) {
                    auto* combo = control<QComboBox>(d, list);
                    auto* caption = control<QLabel>(d, label);
                    QCOMPARE(caption->buddy(), combo);
                    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(combo);
                    QCOMPARE(announced->text(QAccessible::Value), QString::fromLatin1(value));
                    // On Linux, Qt names a list by its value and screen readers announce it by the
                    // label related to it; elsewhere the accessible name says it.
                    QString labelText;
                    for (const auto& [other, relation] : announced->relations(QAccessible::Label))
                        labelText = other->text(QAccessible::Name);
                    QCOMPARE(labelText, caption->text());
                    QCOMPARE(combo->accessibleName(), caption->text());
                }
            },
            false);
    }

private:
    std::unique_ptr<zp::RecordingPrinterCatalog> device_;
    // One object serves the whole run, so init() must clear it; several tests count its messages
    // exactly.
    zp::RecordingMessageBox messages_;
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_PrinterDialog)
#include "tst_PrinterDialog.moc"
