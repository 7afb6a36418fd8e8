#include "SqlTableWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

namespace {

int connections = 0;

// The header's context menu hides and shows columns, as users expect of a table view.
void addColumnMenu(QHeaderView* header, QAbstractItemModel* model) {
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, header,
                     [header, model](const QPoint& at) {
                         QMenu menu;
                         for (int c = 0; c < model->columnCount(); ++c) {
                             QAction* a = menu.addAction(model->headerData(c, Qt::Horizontal).toString());
                             a->setCheckable(true);
                             a->setChecked(!header->isSectionHidden(c));
                             QObject::connect(a, &QAction::toggled, header,
                                              [header, c](bool on) { header->setSectionHidden(c, !on); });
                         }
                         menu.exec(header->mapToGlobal(at));
                     });
}

} // namespace

std::unique_ptr<SqlTableWindow> SqlTableWindow::open(const QString& path, const QString& table,
                                                     QString& error) {
    if (!QFileInfo(path).isFile()) {
        error = QObject::tr("%1 is not a database file").arg(path);
        return nullptr;
    }
    const QString connection = QStringLiteral("sqltable-%1").arg(++connections);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // Viewing and printing only: the file is never changed.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            const QStringList tables = db.tables();
            const QString chosen = table.isEmpty() && !tables.isEmpty() ? tables.first() : table;
            if (!tables.contains(chosen)) {
                error = chosen.isEmpty() ? QObject::tr("%1 holds no table").arg(path)
                                         : QObject::tr("%1 has no table \"%2\"").arg(path, chosen);
            } else {
                std::unique_ptr<SqlTableWindow> window(new SqlTableWindow(connection, chosen));
                window->setWindowTitle(QStringLiteral("%1 - %2").arg(chosen, QFileInfo(path).fileName()));
                window->model_ = new QSqlTableModel(window.get(), db);
                window->model_->setTable(chosen);
                window->model_->setEditStrategy(QSqlTableModel::OnManualSubmit);
                if (window->model_->select()) {
                    window->view_->setModel(window->model_);
                    addColumnMenu(window->view_->horizontalHeader(), window->model_);
                    return window;
                }
                error = window->model_->lastError().text();
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return nullptr;
}

SqlTableWindow::SqlTableWindow(QString connection, QString table)
    : connection_(std::move(connection))
    , table_(std::move(table))
    , view_(new QTableView(this)) {
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->setAlternatingRowColors(true);
    setCentralWidget(view_);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* print = file->addAction(QIcon::fromTheme(QStringLiteral("document-print")), tr("&Print..."),
                                     this, &SqlTableWindow::print);
    print->setShortcut(QKeySequence::Print);
    QAction* preview = file->addAction(QIcon::fromTheme(QStringLiteral("document-print-preview")),
                                       tr("Print Pre&view..."), this, &SqlTableWindow::printPreview);
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    QToolBar* tools = addToolBar(tr("Print"));
    tools->addAction(print);
    tools->addAction(preview);
    statusBar();
    resize(800, 500);
}

SqlTableWindow::~SqlTableWindow() {
    // The connection can go only once nothing uses it.
    view_->setModel(nullptr);
    // As a child of the window, the model would otherwise be deleted only after this body, when
    // its connection had already been removed.
    delete model_;
    QSqlDatabase::removeDatabase(connection_);
}

void SqlTableWindow::print() {
    QPrintDialog dialog(&printer_, this);
    // Cancelling leaves last_ as the previous print or preview set it.
    if (dialog.exec() != QDialog::Accepted)
        return;
    last_ = zp::printTable(*view_, table_, printer_);
    if (last_.succeeded())
        statusBar()->showMessage(tr("Printed %1").arg(table_), 5000);
    else
        showFailure();
}

void SqlTableWindow::printPreview() {
    QPrintPreviewDialog preview(&printer_, this);
    preview.resize(900, 700);
    // The signal can come several times while the preview is open, and each rendering overwrites
    // last_. A failure is therefore reported once, after exec() returns, and only if the last
    // rendering failed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { last_ = zp::printTable(*view_, table_, *printer); });
    preview.exec();
    if (!last_.succeeded())
        showFailure();
}

void SqlTableWindow::showFailure() {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(last_.messageText()));
}
