// An outside application of the installed engine: prints a small table into the PDF file named
// by its argument and says how many bytes it wrote.
#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <ZorvanePrint/TablePrint.h>
#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: zp_consumer <output.pdf>\n";
        return 2;
    }
    QStandardItemModel model(50, 2);
    model.setHorizontalHeaderLabels({"Item", "Count"});
    for (int r = 0; r < model.rowCount(); ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Item %1").arg(r + 1)));
        model.setItem(r, 1, new QStandardItem(QString::number(r * 3)));
    }
    {
        QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
        const zp::PrintResult result = zp::printTable(model, QStringLiteral("Inventory"), writer);
        if (!result.succeeded()) {
            std::cerr << result.messageText() << '\n';
            return 1;
        }
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::ReadOnly) || !out.read(5).startsWith("%PDF")) {
        std::cerr << "no PDF written\n";
        return 1;
    }
    std::cout << "printed " << out.size() << " bytes\n";
    return 0;
}
