#pragma once

#include <QMainWindow>
#include <QPrinter>
#include <QString>
#include <ZorvanePrint/TablePrint.h>
#include <memory>

class QSqlTableModel;
class QTableView;

// One table of an SQLite database file, read-only, in a table view whose columns the user can
// drag, hide (header menu) and resize, with File > Print and File > Print Preview through the
// report engine. The printer's settings last as long as the window.
class SqlTableWindow final : public QMainWindow {
    Q_OBJECT

public:
    // Opens the file read-only (a missing file is an error, never created) and shows the named
    // table, or the first one when the name is empty. Null with the reason in error on failure.
    static std::unique_ptr<SqlTableWindow> open(const QString& path, const QString& table, QString& error);
    ~SqlTableWindow() override;

    QTableView& view() { return *view_; }
    QPrinter& printer() { return printer_; }
    // What the last Print or the last page rendering of Print Preview gave.
    const zp::PrintResult& lastResult() const { return last_; }

public slots:
    void print();
    void printPreview();

private:
    SqlTableWindow(QString connection, QString table);
    void showFailure();

    QString connection_;
    QString table_;
    QSqlTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPrinter printer_{QPrinter::HighResolution};
    zp::PrintResult last_;
};
