#include "examples/sqltable/SqlTableWindow.h"
#include "tests/support/PdfFile.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using zp::test::PdfFile;

namespace {

// Enough rows for the three pages that the preview and print tests require at least.
constexpr int Rows = 150;

bool createDatabase(const QString& path) {
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("create"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() &&
             q.exec(QStringLiteral(
                 "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, city TEXT, total REAL)")) &&
             db.transaction() && q.prepare(QStringLiteral("INSERT INTO orders VALUES (?, ?, ?, ?)"));
        for (int i = 1; ok && i <= Rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("Customer %1").arg(i));
            q.addBindValue(i % 2 ? QStringLiteral("Lisbon") : QStringLiteral("Oslo"));
            q.addBindValue(i * 10.5);
            ok = q.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("create"));
    return ok;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the action once the modal dialog of type T is up, then lets the caller's exec() go on. Any
// other modal window, then or later while this lives (the warning about a failed report), is
// closed at once and its text kept, so that a failure ends the test instead of waiting on it.
template <typename T> class WhenModal final {
public:
    explicit WhenModal(std::function<void(T&)> action)
        : action_(std::move(action)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    QStringList closed; // texts of the other windows closed

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        // Once the action is spent, a further dialog of type T counts as unexpected and is closed
        // below.
        if (auto* dialog = qobject_cast<T*>(modal); dialog != nullptr && action_) {
            // Taken out and cleared before the call, because the action may run an event loop in
            // which the timer polls again. The explicit nullptr is needed since a moved-from
            // function has an unspecified state.
            const std::function<void(T&)> action = std::move(action_);
            action_ = nullptr;
            action(*dialog);
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        closed << (box != nullptr ? box->text() : modal->windowTitle());
        if (auto* other = qobject_cast<QDialog*>(modal))
            other->reject();
        else
            modal->close();
    }

    std::function<void(T&)> action_;
    QTimer timer_;
};

} // namespace

class tst_SqlTableExample : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString db_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        db_ = dir_.filePath(QStringLiteral("shop.sqlite"));
        QVERIFY(createDatabase(db_));
    }

    void refusesWhatItCannotShow_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("missing file") << "missing.sqlite"
                                      << "";
        QTest::newRow("unknown table") << "shop.sqlite"
                                       << "nosuch";
    }
    void refusesWhatItCannotShow() {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QString error;
        QVERIFY(!SqlTableWindow::open(dir_.filePath(file), table, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("missing.sqlite"))));
    }

    void previewShowsTheReportPages() {
        QString error;
        const auto window = SqlTableWindow::open(db_, QString(), error);
        QVERIFY2(window, qPrintable(error));
        window->show();
        // Stays 0 if the preview never appears or has no preview widget, so the page check fails
        // in both cases.
        int pages = 0;
        const WhenModal<QPrintPreviewDialog> previewing([&pages](QPrintPreviewDialog& preview) {
            if (auto* widget = preview.findChild<QPrintPreviewWidget*>())
                pages = widget->pageCount();
            preview.reject();
        });
        window->printPreview();
        QVERIFY2(window->lastResult().succeeded(), window->lastResult().messageText().c_str());
        QCOMPARE(previewing.closed, QStringList());
        QVERIFY(pages >= 3);
    }

    // Print through QPrintDialog to a PDF file: the report of the table as the view shows it,
    // and the database file untouched.
    void printWritesTheReport() {
        const QByteArray before = contents(db_);
        QString error;
        const auto window = SqlTableWindow::open(db_, QStringLiteral("orders"), error);
        QVERIFY2(window, qPrintable(error));
        window->view().horizontalHeader()->setSectionHidden(2, true);
        const QString out = dir_.filePath(QStringLiteral("orders.pdf"));
        window->printer().setOutputFormat(QPrinter::PdfFormat);
        window->printer().setOutputFileName(out);
        const WhenModal<QPrintDialog> printing([](QPrintDialog& dialog) { dialog.accept(); });
        window->print();
        QVERIFY2(window->lastResult().succeeded(), window->lastResult().messageText().c_str());
        QCOMPARE(printing.closed, QStringList());
        const PdfFile pdf(out);
        QVERIFY(pdf.pageCount() >= 3);
        const QString first = pdf.text(1).simplified();
        QVERIFY2(first.startsWith(QLatin1String("orders id customer total 1 Customer 1 10.5")),
                 qPrintable(first));
        QVERIFY(!first.contains(QLatin1String("Lisbon")));
        QVERIFY(pdf.text(pdf.pageCount()).contains(QStringLiteral("Customer %1").arg(Rows)));
        QCOMPARE(contents(db_), before);
    }
};

QTEST_MAIN(tst_SqlTableExample)
#include "tst_SqlTableExample.moc"
