// The print command with the real printer selection dialog behind it: one new dialog per command,
// gone before the report prints anything.

#include "dialogs/PrintCommand.h"
#include "dialogs/PrinterDialog.h"
#include "dialogs/PrinterDialogFactory.h"
#include "platform/core/CellValue.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using zp::PrinterDialog;

namespace {

using User = std::function<void(PrinterDialog&)>;

// How a user leaves the dialog.
enum class Ending { Print, Cancel, CloseBox };

// The returned callable holds just the ending, so it can be queued as a whole script or run as the
// last step of a longer one, as twoCommands does. Print and Cancel go through a mouse click on the
// named button, so a disabled or hidden button would show up as a dialog left open.
User leaveBy(Ending ending) {
    return [ending](PrinterDialog& d) {
        switch (ending) {
        case Ending::Print:
            QTest::mouseClick(d.findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
            break;
        case Ending::Cancel:
            QTest::mouseClick(d.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
            break;
        case Ending::CloseBox:
            d.close();
            break;
        }
    };
}

// The dialog factory of the application, watched: every dialog it makes is handed to the next
// scripted user inside its modal loop, and its destruction is noted against the device's log.
class WatchingFactory final : public zp::SelectPrinterDialogFactory {
public:
    WatchingFactory(zp::RecordingPrinterCatalog& device, zp::MessageBox& messages)
        : device_(device)
        , real_(device, messages) {}

    // One script per expected dialog, taken from the front by create(). When none is left the
    // dialog is cancelled, so an unexpected extra dialog cannot block the test.
    std::deque<User> users;
    // A QPointer turns null when its form is destroyed, so a test can ask whether a dialog is gone
    // without touching freed memory.
    std::vector<QPointer<PrinterDialog>> made;
    // The log length at each destruction, which is also the index of the first line logged
    // afterwards: with 7 lines present the entry is 7, and log[7] is the next output.
    std::vector<std::size_t> destroyedAtLogLine;
    // Filled from the timer and not in create(), so an entry also proves that the event loop ran
    // while the dialog existed.
    std::vector<bool> requestedAtOpening;

    std::unique_ptr<zp::SelectPrinterDialog> create() override {
        auto dialog = real_.create();
        auto* form = dynamic_cast<PrinterDialog*>(dialog.get());
        if (form == nullptr)
            qFatal("the factory made something other than PrinterDialog");
        made.emplace_back(form);
        User user = users.empty() ? leaveBy(Ending::Cancel) : users.front();
        if (!users.empty())
            users.pop_front();
        QTimer::singleShot(0, form, [this, form, user] {
            requestedAtOpening.push_back(form->printRequested());
            if (QTest::qWaitForWindowActive(form))
                user(*form);
            if (form->isVisible()) {
                QTest::qFail("dialog still open after the user's actions", __FILE__, __LINE__);
                form->done(QDialog::Rejected);
            }
        });
        return std::make_unique<Watched>(std::move(dialog),
                                         [this] { destroyedAtLogLine.push_back(device_.log().size()); });
    }

private:
    class Watched final : public zp::SelectPrinterDialog {
    public:
        Watched(std::unique_ptr<zp::SelectPrinterDialog> inner, std::function<void()> destroyed)
            : inner_(std::move(inner))
            , destroyed_(std::move(destroyed)) {}
        // The inner dialog is destroyed explicitly before the callback. Left to member destruction
        // it would die after this body, and anything it logged while closing would be counted as
        // coming after its own end.
        ~Watched() override {
            inner_.reset();
            destroyed_();
        }
        void showModal() override { inner_->showModal(); }
        bool printRequested() const override { return inner_->printRequested(); }

    private:
        std::unique_ptr<zp::SelectPrinterDialog> inner_;
        std::function<void()> destroyed_;
    };

    zp::RecordingPrinterCatalog& device_;
    zp::PrinterDialogFactory real_;
};

// Matches by prefix, so arguments later in the line do not matter. A line with none of these
// prefixes counts as report output.
bool isDialogOperation(const std::string& line) {
    for (const char* prefix : {"Printers", "DeviceName", "SetPrinter", "Orientation", "Copies", "ScreenTpp"})
        if (line.starts_with(prefix))
            return true;
    return false;
}

} // namespace

// Lets Ending travel through the QVariant behind addColumn and QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class tst_printCommand final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        device_ = std::make_unique<zp::RecordingPrinterCatalog>();
        device_->setInstalledPrinters({"Alpha", "Beta"});
        device_->setCurrentPrinterName("Alpha");
        messages_ = std::make_unique<zp::RecordingMessageBox>();
        factory_ = std::make_unique<WatchingFactory>(*device_, *messages_);
        module_ = std::make_unique<zp::PrintCommand>(*device_, *messages_, *factory_);
        grid_ = std::make_unique<zp::MemoryGrid>();
        grid_->addColumn("id", "ID");
        grid_->addColumn("name", "Name");
        grid_->setRowCount(3);
        for (std::int32_t row = 0; row < 3; ++row) {
            grid_->setCellValue(row, 0, zp::CellValue::integer(row + 1));
            grid_->setCellValue(row, 1, zp::CellValue::text("row " + std::to_string(row + 1)));
        }
    }

    void twoCommands_data() {
        QTest::addColumn<Ending>("first");
        QTest::addColumn<Ending>("second");
        QTest::addColumn<bool>("firstResult");
        QTest::addColumn<bool>("secondResult");
        // Equals the number of Print endings in the row: Print then Cancel gives 1, Print twice
        // gives 2.
        QTest::addColumn<int>("documents");

        QTest::newRow("Print, then close box") << Ending::Print << Ending::CloseBox << true << false << 1;
        QTest::newRow("Print, then Cancel") << Ending::Print << Ending::Cancel << true << false << 1;
        QTest::newRow("Cancel, then Print") << Ending::Cancel << Ending::Print << false << true << 1;
        QTest::newRow("Print twice") << Ending::Print << Ending::Print << true << true << 2;
        QTest::newRow("close box twice") << Ending::CloseBox << Ending::CloseBox << false << false << 0;
    }

    // Each command opens a new dialog that starts with False and proposes portrait and one copy,
    // whatever the previous one ended with; only Print leads to a document.
    void twoCommands() {
        QFETCH(Ending, first);
        QFETCH(Ending, second);
        QFETCH(bool, firstResult);
        QFETCH(bool, secondResult);
        QFETCH(int, documents);

        // Moves both settings away from their defaults before leaving, so that a value carried
        // over would be visible to the second user.
        factory_->users.push_back([first](PrinterDialog& d) {
            QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_1")), Qt::LeftButton);
            QTest::keyClick(d.findChild<QComboBox*>("cboCopies"), Qt::Key_End);
            leaveBy(first)(d);
        });
        factory_->users.push_back([this, second](PrinterDialog& d) {
            // Runs while the second dialog is open, so the first must already have been destroyed
            // by then, not merely hidden.
            QVERIFY(factory_->made.front().isNull());
            QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("optOrientation_0"))->isChecked());
            QCOMPARE(d.findChild<QComboBox*>("cboCopies")->currentText(), QStringLiteral("1"));
            leaveBy(second)(d);
        });

        // Blocks until the script has left the dialog, so the second command starts only after the
        // first has finished.
        QCOMPARE(module_->printGrid(*grid_, "Title"), firstResult);
        QCOMPARE(module_->printGrid(*grid_, "Title"), secondResult);

        QCOMPARE(factory_->made.size(), std::size_t{2});
        QVERIFY(factory_->made[0].isNull() && factory_->made[1].isNull());
        // Comparing whole vectors checks the length too: a dialog whose timer did not run would
        // leave an entry out.
        QCOMPARE(factory_->requestedAtOpening, (std::vector<bool>{false, false}));
        QCOMPARE(device_->endedDocuments(), documents);
        QVERIFY(messages_->messages().empty());
    }

    void dialogGoneBeforeReport_data() {
        QTest::addColumn<bool>("reportFails");
        QTest::newRow("report prints") << false;
        QTest::newRow("report fails") << true;
    }

    // The dialog is destroyed before the report's first output, and the report's result comes
    // back unchanged.
    void dialogGoneBeforeReport() {
        QFETCH(bool, reportFails);
        if (reportFails)
            device_->failOn("Finish", zp::failures::printJobRefused("Alpha", "queue stopped"));
        // Drops what the set-up logged, so that index 0 is the first operation of the command
        // itself.
        device_->clearLog();
        factory_->users.push_back(leaveBy(Ending::Print));

        QCOMPARE(module_->printGrid(*grid_, "Title"), !reportFails);

        QCOMPARE(factory_->destroyedAtLogLine.size(), std::size_t{1});
        const auto& log = device_->log();
        const std::size_t destroyedAt = factory_->destroyedAtLogLine.front();
        // At least one line must follow the destruction, otherwise the loop below would also pass
        // for a report that put out nothing.
        QVERIFY(destroyedAt < log.size());
        for (std::size_t i = 0; i < log.size(); ++i)
            QVERIFY2(isDialogOperation(log[i]) == (i < destroyedAt), log[i].c_str());
        QCOMPARE(messages_->messages().size(), std::size_t(reportFails ? 1 : 0));
        QCOMPARE(device_->endedDocuments(), reportFails ? 0 : 1);
    }

private:
    std::unique_ptr<zp::RecordingPrinterCatalog> device_;
    std::unique_ptr<zp::RecordingMessageBox> messages_;
    std::unique_ptr<WatchingFactory> factory_;
    std::unique_ptr<zp::PrintCommand> module_;
    std::unique_ptr<zp::MemoryGrid> grid_;
};

QTEST_MAIN(tst_printCommand)
#include "tst_printCommand.moc"
