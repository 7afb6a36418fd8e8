#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/models/ModelGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"
#include "tests/support/QtPrinterProbe.h"
#include "tests/support/ScriptSamples.h"

#include <QBuffer>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <ZorvanePrint/TablePrint.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace zp;
using zp::test::PdfFile;
using zp::test::PrintServer;

namespace {

// Besides being the default size of fill(), this is the row count at which ShrinkingModel drops
// its rows 100 to 119, so it cannot go below 120 without changing that class too. The page count
// of 3 expected in viewIntoPdfInMemory depends on it as well.
constexpr int Rows = 120;

// The demo's kind of table: six columns, a few notes far too long for their cells.
void fill(QStandardItemModel& model, int rows = Rows) {
    model.setColumnCount(6);
    model.setHorizontalHeaderLabels({"ID", "Name", "Phone Mobile", "Phone", "Email", "Description"});
    model.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const QString n = QString::number(r + 1);
        auto* id = new QStandardItem(n);
        id->setTextAlignment(Qt::AlignRight);
        model.setItem(r, 0, id);
        model.setItem(r, 1, new QStandardItem(QStringLiteral("Name ") + n));
        model.setItem(r, 2, new QStandardItem(QStringLiteral("0171 555 ") + n));
        auto* phone = new QStandardItem(QStringLiteral("030 12 ") + n);
        phone->setTextAlignment(Qt::AlignHCenter);
        model.setItem(r, 3, phone);
        model.setItem(r, 4, new QStandardItem(QStringLiteral("name%1@example.org").arg(n)));
        model.setItem(r, 5,
                      new QStandardItem(r % 10 == 9
                                            ? QStringLiteral("Description %1 goes on and on well past "
                                                             "the right edge of its cell")
                                                  .arg(n)
                                            : QStringLiteral("Description ") + n));
    }
}

// A model whose rows go away while the report reads them, as a model fed from elsewhere might.
class ShrinkingModel final : public QStandardItemModel {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        // Fires once: the first display read of row index 60 takes away rows 100 to 119, and with
        // 100 rows left the count no longer equals Rows. A model filled with another number of
        // rows never shrinks. The cast is needed because data() is const.
        if (index.row() == 60 && role == Qt::DisplayRole && rowCount() == Rows)
            const_cast<ShrinkingModel*>(this)->removeRows(100, 20);
        // The index is still good after the removal, because row 60 lies before the removed ones.
        return QStandardItemModel::data(index, role);
    }
};

// The words of a page without the title and the footer, which are centred from the printable
// area's edge and so move with the margins.
QList<PdfFile::Word> bandWords(const QList<PdfFile::Word>& words) {
    QList<PdfFile::Word> kept;
    // Without a "Page" word this stays at -1, a height above the page, so words further down are
    // not taken for a footer. If the word occurs more than once, the last one counts.
    double footerTop = -1;
    for (const PdfFile::Word& w : words)
        if (w.text == QLatin1String("Page"))
            footerTop = w.box.top();
    // The first word is taken to belong to the title, and whatever shares its top to within a
    // point goes with it. An empty list never reaches front(), because the loop body does not run.
    for (const PdfFile::Word& w : words)
        if (std::abs(w.box.top() - words.front().box.top()) > 1 && std::abs(w.box.top() - footerTop) > 1)
            kept << w;
    return kept;
}

// The pages of a printed PDF as the report shaped them: the caption band's top, the names of
// the rows ("Name 7" gives 7) in order, the footer's words.
struct PrintedPage {
    // Stays -1 on a page without the caption band, which makes a comparison with a page that has
    // one fail.
    double captionTop = -1;
    // In the order the words are read, so a lost, repeated or misplaced row shows when the pages'
    // lists are joined.
    QList<int> rows;
    QList<PdfFile::Word> footer;
    QString footerText() const {
        QStringList texts;
        for (const PdfFile::Word& w : footer)
            texts << w.text;
        return texts.join(QLatin1Char(' '));
    }
};
QList<PrintedPage> printedPages(const PdfFile& pdf) {
    QList<PrintedPage> pages;
    for (int n = 1; n <= pdf.pageCount(); ++n) {
        const QList<PdfFile::Word> words = pdf.words(n);
        PrintedPage page;
        double footerTop = -1;
        for (const PdfFile::Word& w : words)
            if (w.text == QLatin1String("Page"))
                footerTop = w.box.top();
        for (int i = 0; i < words.size(); ++i) {
            const PdfFile::Word& w = words[i];
            const bool followedOnItsLine =
                i + 1 < words.size() && std::abs(words[i + 1].box.top() - w.box.top()) < 0.5;
            if (w.text == QLatin1String("Phone") && followedOnItsLine &&
                words[i + 1].text == QLatin1String("Mobile"))
                page.captionTop = w.box.top();
            if (w.text == QLatin1String("Name") && followedOnItsLine)
                if (const int row = words[i + 1].text.toInt(); row > 0)
                    page.rows << row;
            if (footerTop >= 0 && std::abs(w.box.top() - footerTop) < 1)
                page.footer << w;
        }
        pages << page;
    }
    return pages;
}

// How far the nearest rule lies from a word's box, and how thick it is, in points: scanned on the
// page rendered at 1200 dpi, from the word's edge outwards along the middle of the word, to the
// left or right (Qt::Horizontal) or upwards (Qt::Vertical).
struct RuleGap {
    // The -1 left in both fields when the page could not be rendered lies below the limits the
    // tests set, so a missing image fails them.
    double clearance = -1;
    double thickness = -1;
};
RuleGap ruleGap(const PdfFile& pdf, const PdfFile::Word& word, Qt::Orientation scan,
                bool towardsRight = false) {
    constexpr int Dpi = 1200;
    constexpr double PxPerPt = Dpi / 72.0;
    const QSizeF page = pdf.pageSize(1);
    const QRectF strip = scan == Qt::Horizontal ? QRectF(0, word.box.center().y() - 0.5, page.width(), 1.0)
                                                : QRectF(word.box.center().x() - 0.5, 0, 1.0, page.height());
    const QImage image = pdf.render(1, strip, Dpi);
    if (image.isNull())
        return {};
    const QPoint origin(qFloor(strip.left() * PxPerPt), qFloor(strip.top() * PxPerPt));
    auto dark = [&](int along) {
        const QPoint at = scan == Qt::Horizontal ? QPoint(along - origin.x(), image.height() / 2)
                                                 : QPoint(image.width() / 2, along - origin.y());
        return image.rect().contains(at) && qGray(image.pixel(at)) < 128;
    };
    const int step = towardsRight ? 1 : -1;
    const double edge = scan == Qt::Horizontal ? (towardsRight ? word.box.right() : word.box.left()) * PxPerPt
                                               : word.box.top() * PxPerPt;
    int at = towardsRight ? qCeil(edge) : qFloor(edge) - 1;
    const int limit = scan == Qt::Horizontal ? image.width() + origin.x() : image.height() + origin.y();
    while (at >= 0 && at < limit && !dark(at))
        at += step;
    const int first = at;
    while (at >= 0 && at < limit && dark(at))
        at += step;
    RuleGap gap;
    gap.clearance = (towardsRight ? first - edge : edge - (first + 1)) / PxPerPt;
    gap.thickness = std::abs(at - first) / PxPerPt;
    return gap;
}

} // namespace

class tst_TablePrint : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Runs before the tests, and if it fails Qt Test runs none of them, so they can use the folder
    // without asking again.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // The preview's way: a PDF in memory, from the view as the user arranged it.
    void viewIntoPdfInMemory() {
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        // The move goes by position and the hiding by the model's column number. Description (5)
        // moves to second place, then Phone Mobile (2) disappears, leaving ID, Description, Name,
        // Phone, Email, the order looked for in the text below.
        view.horizontalHeader()->moveSection(5, 1);
        view.horizontalHeader()->setSectionHidden(2, true);
        QBuffer buffer;
        // The buffer has to be open before the writer starts its document on it.
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // The title has a space at either end and a right-to-left override character (U+202E).
            // None of them may reach the document's title, which is checked further down.
            const PrintResult result = printTable(view, QStringLiteral(" Contacts\u202E "), writer);
            QVERIFY2(result.succeeded(), result.messageText().c_str());
            QCOMPARE(result.messageText(), std::string());
            QCOMPARE(result.error(), ErrorNumber::NoError);
            QVERIFY(result.message().isEmpty() && result.errorString().isEmpty());
        }
        QVERIFY(buffer.data().startsWith("%PDF"));
        const QString path = dir_.filePath(QStringLiteral("memory.pdf"));
        // PdfFile reads from a path, so the bytes go to disk first, and the file is closed before
        // reading so that none of them is still waiting in a buffer.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(buffer.data()) == buffer.data().size());
        out.close();
        const PdfFile pdf(path);
        QCOMPARE(pdf.pageCount(), 3);
        QCOMPARE(pdf.title(), QStringLiteral("Contacts")); // named by the built-in printers' rule
        const QString first = pdf.text(1).simplified();
        QVERIFY2(first.contains(QLatin1String("ID Description Name Phone Email 1 Description 1 Name 1")),
                 qPrintable(first));
        // "0171" occurs only in the hidden Phone Mobile column, so finding it would mean that the
        // column was printed.
        QVERIFY(!first.contains(QLatin1String("0171")));
        QVERIFY(pdf.text(3).contains(QLatin1String("Page 3")));
    }

    // A checkable column and an icon on every row print as the view shows them, on an
    // application's QPdfWriter (Qt's writer) and on the built-in PDF printer (the report's own):
    // each checked box's tick two strokes, the icon one image of the view's icon size however
    // many rows and pages draw it, and every text still read back whole.
    void checkBoxesAndIconsAsTheViewShowsThem_data() {
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("printTable on a QPdfWriter") << false;
        QTest::newRow("the built-in PDF printer") << true;
    }
    void checkBoxesAndIconsAsTheViewShowsThem() {
        QFETCH(bool, builtIn);
        constexpr int Rows = 90;
        QStandardItemModel model(Rows, 3);
        model.setHorizontalHeaderLabels({"Done", "Name", "Note"});
        QPixmap picture(48, 48);
        picture.fill(QColor(30, 90, 160));
        const QIcon icon(picture);
        const Qt::CheckState states[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
        for (int r = 0; r < Rows; ++r) {
            auto* done = new QStandardItem(QStringLiteral("Item %1").arg(r + 1));
            done->setCheckable(true);
            done->setCheckState(states[r % 3]);
            model.setItem(r, 0, done);
            model.setItem(r, 1, new QStandardItem(icon, QStringLiteral("Name %1").arg(r + 1)));
            model.setItem(r, 2, new QStandardItem(QStringLiteral("Note %1").arg(r + 1)));
        }
        QTableView view;
        view.setModel(&model);
        view.setIconSize(QSize(20, 20));
        QString path;
        if (builtIn) {
            QtPrinterCatalog printers(dir_.path());
            printers.setPrinter({QtPrinterCatalog::PdfPrinterName});
            printers.setJobName("Marks");
            RecordingMessageBox messages;
            test::ScriptedDialogs dialogs;
            PrintCommand module(printers, messages, dialogs);
            ModelGrid grid(view);
            QVERIFY(module.printReport(grid, "Marks"));
            path = test::QtPrinterProbe::lastSavedFile(printers.printer());
        } else {
            path = dir_.filePath(QStringLiteral("marks.pdf"));
            QPdfWriter writer(path);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A4));
            const PrintResult result = printTable(view, QStringLiteral("Marks"), writer);
            QVERIFY2(result.succeeded(), result.messageText().c_str());
        }
        const PdfFile pdf(path);
        QVERIFY(pdf.pageCount() >= 2);
        QSet<int> objects;
        QString text;
        for (int page = 1; page <= pdf.pageCount(); ++page) {
            const QString words = pdf.text(page).simplified();
            text += words + u' ';
            int shown = 0;
            for (int r = 1; r <= Rows; ++r)
                shown += words.contains(QStringLiteral("Item %1 Name %1 Note %1 ").arg(r)) ? 1 : 0;
            const QList<PdfFile::Image> images = pdf.images(page);
            QVERIFY2(images.size() >= shown && shown > 0, qPrintable(words));
            for (const PdfFile::Image& image : images) {
                QCOMPARE(QSize(image.width, image.height), QSize(20, 20));
                objects.insert(image.object);
            }
            // Two strokes for each checked row's tick, no other strokes from a line's start.
            const QByteArray content = pdf.contentStream(page);
            static const QRegularExpression stroke(
                QStringLiteral("\\bm\\s+[-\\d.]+\\s+[-\\d.]+\\s+l\\s+S\\b"));
            int strokes = 0;
            for (auto m = stroke.globalMatch(QString::fromLatin1(content)); m.hasNext(); m.next())
                ++strokes;
            QVERIFY2(strokes >= 2 * (shown / 3),
                     qPrintable(QStringLiteral("%1 strokes, %2 rows").arg(strokes).arg(shown)));
        }
        QCOMPARE(objects.size(), 1);
        for (int r = 1; r <= Rows; ++r)
            QVERIFY2(text.contains(QStringLiteral("Item %1 Name %1 Note %1 ").arg(r)), qPrintable(text));
    }

    // However fine the device, rules are at least the 0.24 pt and text insets the 1.25 pt that
    // Save as PDF prints (a report pixel is at most 1/300 inch), read back from the PDF.
    void legibleOnFineDevices_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("QPdfWriter at its 1200 dpi") << "writer";
        QTest::newRow("QPrinter in high resolution") << "printer";
    }
    // The title and the page number stand over the middle of the content area, whatever the
    // device's margins: the content runs from the larger of the report's margin and the device's
    // to the report's margin before the right edge.
    void titleAndFooterCentredOverTheContent() {
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        const QString path = dir_.filePath(QStringLiteral("centred.pdf"));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // A left margin narrower than the report's own: the content starts at the report's.
            QVERIFY(writer.setPageMargins(QMarginsF(5, 10, 20, 10), QPageLayout::Millimeter));
            const PrintResult result = printTable(view, QStringLiteral("Quarterly sales"), writer);
            QVERIFY2(result.succeeded(), result.messageText().c_str());
        }
        const PdfFile pdf(path);
        const double width = pdf.pageSize(1).width();
        const double left = std::max(36.0, 5.0 / 25.4 * 72.0), right = width - 36.0;
        const double middle = (left + right) / 2;
        QVERIFY2(std::abs(pdf.lineMiddle(1, QStringLiteral("Quarterly")) - middle) <= 0.5,
                 qPrintable(QString::number(pdf.lineMiddle(1, QStringLiteral("Quarterly")) - middle)));
        QVERIFY2(std::abs(pdf.lineMiddle(1, QStringLiteral("Page")) - middle) <= 0.5,
                 qPrintable(QString::number(pdf.lineMiddle(1, QStringLiteral("Page")) - middle)));
    }

    // A page layout the application set, its margins at least the report's own on every side:
    // the table's outline runs from the left margin to the right one, the title's top stands at
    // the top margin and the footer's line ends at the bottom one, each within half a point, read
    // back from the PDF. Margins narrower on a side (Qt's default 10 points) keep the report's
    // own rule: the table half an inch from either edge.
    void pageLayoutMarginsKept_data() {
        QTest::addColumn<bool>("writer");       // a QPdfWriter, else a QPrinter writing PDF
        QTest::addColumn<QMarginsF>("margins"); // millimetres
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<bool>("kept");
        QTest::newRow("QPdfWriter, 20 mm") << true << QMarginsF(20, 20, 20, 20) << false << true;
        QTest::newRow("QPrinter, uneven") << false << QMarginsF(25, 15, 18, 30) << false << true;
        QTest::newRow("QPrinter, full page") << false << QMarginsF(20, 20, 20, 20) << true << true;
        QTest::newRow("QPdfWriter, Qt's 10 points")
            << true << QMarginsF(10, 10, 10, 10) * (25.4 / 72) << false << false;
        QTest::newRow("QPrinter, 20 mm but 5 at the left")
            << false << QMarginsF(5, 20, 20, 20) << false << false;
    }
    void pageLayoutMarginsKept() {
        QFETCH(bool, writer);
        QFETCH(QMarginsF, margins);
        QFETCH(bool, fullPage);
        QFETCH(bool, kept);
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        const QString path = dir_.filePath(QStringLiteral("layout-%1.pdf").arg(QTest::currentDataTag()));
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                 QPageLayout::Millimeter);
        PrintResult result;
        if (writer) {
            QPdfWriter pdf(path);
            QVERIFY(pdf.setPageLayout(layout));
            result = printTable(view, QStringLiteral("Quarterly sales"), pdf);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            QVERIFY(printer.setPageLayout(layout));
            printer.setFullPage(fullPage);
            result = printTable(view, QStringLiteral("Quarterly sales"), printer);
        }
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        const PdfFile pdf(path);
        QVERIFY(pdf.pageCount() >= 2);
        const QSizeF paper = pdf.pageSize(1);
        const QMarginsF points = margins * (72 / 25.4);
        // The table's outline across the middle of row 1's band, at 1200 dpi: where its left rule
        // starts and where its right rule does (a box reaches to the far edge of its corner's
        // report pixel, a rule's width past the content's edge).
        const QList<PdfFile::Word> words = pdf.words(1);
        const auto row = std::find_if(words.begin(), words.end(),
                                      [](const PdfFile::Word& w) { return w.text == QLatin1String("0171"); });
        QVERIFY2(row != words.end(), qPrintable(pdf.text(1).left(300)));
        constexpr double PxPerPt = 1200 / 72.0;
        const QImage strip = pdf.render(1, QRectF(0, row->box.center().y(), paper.width(), 0.1), 1200);
        QVERIFY(!strip.isNull());
        const auto dark = [&](int x) { return qGray(strip.pixel(x, 0)) < 128; };
        int first = 0, last = strip.width() - 1;
        while (first < strip.width() && !dark(first))
            ++first;
        while (last > first && !dark(last))
            --last;
        while (last > first && dark(last - 1))
            --last;
        const double left = first / PxPerPt, right = paper.width() - last / PxPerPt;
        const QString figures = QStringLiteral("left %1, right %2 pt").arg(left).arg(right);
        if (!kept) {
            QVERIFY2(std::abs(left - 36) <= 0.5 && std::abs(right - 36) <= 0.5, qPrintable(figures));
            return;
        }
        QVERIFY2(std::abs(left - points.left()) <= 0.5 && std::abs(right - points.right()) <= 0.5,
                 qPrintable(figures));
        const auto title = std::find_if(words.begin(), words.end(), [](const PdfFile::Word& w) {
            return w.text == QLatin1String("Quarterly");
        });
        QVERIFY(title != words.end());
        const double titleTop = title->box.top();
        QVERIFY2(std::abs(titleTop - points.top()) <= 0.5, qPrintable(QString::number(titleTop)));
        for (int page = 1; page <= pdf.pageCount(); ++page) {
            double footerBottom = -1;
            for (const PdfFile::Word& w : pdf.words(page))
                if (w.text == QLatin1String("Page"))
                    footerBottom = paper.height() - w.box.bottom();
            QVERIFY2(std::abs(footerBottom - points.bottom()) <= 0.5,
                     qPrintable(QStringLiteral("page %1: %2").arg(page).arg(footerBottom)));
        }
    }

    void legibleOnFineDevices() {
        QFETCH(QString, device);
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        const QString path = dir_.filePath(QStringLiteral("fine-") + device + QStringLiteral(".pdf"));
        PrintResult result;
        if (device == QLatin1String("writer")) {
            QPdfWriter writer(path);
            QCOMPARE(writer.resolution(), 1200);
            result = printTable(view, QStringLiteral("Fine"), writer);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            QVERIFY(printer.resolution() >= 1200);
            result = printTable(view, QStringLiteral("Fine"), printer);
        }
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        const PdfFile pdf(path);
        const QList<PdfFile::Word> words = pdf.words(1);
        // Row 2: its right-aligned ID is the leftmost "2", its left-aligned mobile number starts "0171".
        PdfFile::Word id, mobile;
        for (const PdfFile::Word& w : words)
            if (w.text == QLatin1String("2") && (id.text.isEmpty() || w.box.left() < id.box.left()))
                id = w;
        for (const PdfFile::Word& w : words)
            if (w.text == QLatin1String("0171") && std::abs(w.box.top() - id.box.top()) < 1)
                mobile = w;
        QVERIFY2(!mobile.text.isEmpty() && !id.text.isEmpty(), qPrintable(pdf.text(1).left(400)));
        const QList<std::pair<const char*, RuleGap>> gaps{
            {"left of a left-aligned text", ruleGap(pdf, mobile, Qt::Horizontal)},
            {"right of a right-aligned text", ruleGap(pdf, id, Qt::Horizontal, true)},
            {"above a text", ruleGap(pdf, mobile, Qt::Vertical)},
        };
        for (const auto& [where, gap] : gaps) {
            QVERIFY2(gap.clearance >= 1.0,
                     qPrintable(QStringLiteral("%1: %2 pt").arg(where).arg(gap.clearance)));
            QVERIFY2(gap.thickness >= 0.2,
                     qPrintable(QStringLiteral("%1: rule of %2 pt").arg(where).arg(gap.thickness)));
        }
    }

    // A 5-page report with the header band on every page, "Page N of M" and texts at the
    // footer's sides, read back from the PDF; then pages 2 to 3 of it alone.
    void shapedByTheOptions() {
        QStandardItemModel model;
        fill(model, 180);
        QTableView view;
        view.setModel(&model);
        ReportOptions options;
        options.headerBand = ReportOptions::HeaderBand::EveryPage;
        options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;
        options.footerLeft =
            QStringLiteral("contacts.csv ") + QString(40, QLatin1Char('x')) + QStringLiteral(" far too long");
        options.footerRight = QStringLiteral("25.12.2026 21:30");
        auto print = [&](const ReportOptions& o, const QString& name) {
            const QString path = dir_.filePath(name + QStringLiteral(".pdf"));
            {
                QPdfWriter writer(path);
                writer.setPageSize(QPageSize(QPageSize::A4));
                const PrintResult result = printTable(view, QStringLiteral("Contacts"), writer, o);
                if (!result.succeeded())
                    qWarning() << result.message();
            }
            return printedPages(PdfFile(path));
        };
        const QList<PrintedPage> all = print(options, QStringLiteral("every-page"));
        QCOMPARE(all.size(), 5);
        QList<int> rows;
        for (int n = 0; n < all.size(); ++n) {
            const PrintedPage& page = all[n];
            QVERIFY2(std::abs(page.captionTop - all[0].captionTop) < 0.05,
                     qPrintable(QString::number(n + 1)));
            rows << page.rows;
            const QString footer = page.footerText();
            QVERIFY2(footer.contains(QStringLiteral("Page %1 of 5").arg(n + 1)), qPrintable(footer));
            QVERIFY2(footer.startsWith(QLatin1String("contacts.csv xxx")) &&
                         footer.contains(QLatin1String("...")) &&
                         footer.endsWith(QLatin1String("25.12.2026 21:30")) &&
                         !footer.contains(QLatin1String("long")),
                     qPrintable(footer));
            for (int i = 1; i < page.footer.size(); ++i)
                QVERIFY2(page.footer[i - 1].box.right() < page.footer[i].box.left(), qPrintable(footer));
        }
        QList<int> everyRow;
        for (int r = 1; r <= 180; ++r)
            everyRow << r;
        QCOMPARE(rows, everyRow);

        options.fromPage = 2;
        options.toPage = 3;
        const QList<PrintedPage> range = print(options, QStringLiteral("pages-2-3"));
        QCOMPARE(range.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(range[i].footerText().contains(QStringLiteral("Page %1 of 5").arg(i + 2)));
            QCOMPARE(range[i].rows, all[i + 1].rows);
            QCOMPARE(range[i].captionTop, all[0].captionTop);
        }
    }

    // Bold, italic and coloured cells print so: the fill inside the cell's outline, the text's
    // ink heavier than the same text plain, a red text's ink red, an italic face used.
    void boldAndColouredCells() {
        QStandardItemModel model(2, 2);
        model.setHorizontalHeaderLabels({"Item", "Total"});
        model.setData(model.index(0, 0), QStringLiteral("Total"));
        model.setData(model.index(1, 0), QStringLiteral("Total"));
        QFont bold;
        bold.setBold(true);
        model.setData(model.index(1, 0), bold, Qt::FontRole);
        model.setData(model.index(1, 0), QColor(255, 230, 153), Qt::BackgroundRole);
        QFont italic;
        italic.setItalic(true);
        model.setData(model.index(0, 1), QStringLiteral("slanted"));
        model.setData(model.index(0, 1), italic, Qt::FontRole);
        model.setData(model.index(1, 1), QStringLiteral("alarm"));
        model.setData(model.index(1, 1), QColor(200, 0, 0), Qt::ForegroundRole);
        QTableView view;
        view.setModel(&model);
        const QString path = dir_.filePath(QStringLiteral("styled.pdf"));
        {
            QPdfWriter writer(path);
            const PrintResult result = printTable(view, QString(), writer);
            QVERIFY2(result.succeeded(), result.messageText().c_str());
        }
        const PdfFile pdf(path);
        QList<PdfFile::Word> totals;
        for (const PdfFile::Word& w : pdf.words(1))
            if (w.text == QLatin1String("Total") && w.box.left() < 100)
                totals << w;
        QCOMPARE(totals.size(), 2); // plain, then bold
        auto ink = [&](const PdfFile::Word& w) {
            const QImage image = pdf.render(1, w.box, 600);
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            return dark;
        };
        const int plain = ink(totals[0]);
        const int heavy = ink(totals[1]);
        QVERIFY2(heavy * 100 > plain * 115,
                 qPrintable(QStringLiteral("%1 against %2").arg(heavy).arg(plain)));
        auto paper = [&](const PdfFile::Word& w) {
            const QImage image = pdf.render(1, QRectF(w.box.left() - 0.8, w.box.center().y(), 0.2, 0.2), 600);
            return image.isNull() ? QColor() : QColor(image.pixel(0, 0));
        };
        QCOMPARE(paper(totals[0]), QColor(Qt::white));
        QCOMPARE(paper(totals[1]), QColor(255, 230, 153));
        // The red text's ink is red.
        int red = 0, black = 0;
        for (const PdfFile::Word& w : pdf.words(1))
            if (w.text == QLatin1String("alarm")) {
                const QImage image = pdf.render(1, w.box, 600);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor c(image.pixel(x, y));
                        red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
                        black += c.red() < 80 && c.green() < 80 && c.blue() < 80;
                    }
            }
        QVERIFY2(red > 20 && black == 0, qPrintable(QStringLiteral("%1 red, %2 black").arg(red).arg(black)));
        // The italic cell's face is among the document's fonts.
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {path});
        QVERIFY(fonts.waitForFinished(30000));
        const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(list.contains(QLatin1String("Italic")) || list.contains(QLatin1String("Oblique")),
                 qPrintable(list));
    }

    // The pages a user asks for in Qt's dialogs are the ones printed: QPrintDialog's page range
    // (set in its own fields), and QPrintPreviewDialog showing what paintRequested printed.
    void pageRangeFromQtsDialogs() {
        QStandardItemModel model;
        fill(model, 180);
        QTableView view;
        view.setModel(&model);
        ReportOptions options;
        options.pageNumbers = ReportOptions::PageNumbers::PageNOfM;

        const QString path = dir_.filePath(QStringLiteral("dialog-range.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        {
            QPrintDialog dialog(&printer);
            dialog.setOption(QAbstractPrintDialog::PrintPageRange);
            dialog.setMinMax(1, 9999);
            // exec() blocks in an event loop of its own, so the fields are filled by a timer set
            // beforehand that fires inside that loop. The dialog is accepted even if a field was
            // not found. The test then fails on the print range instead of waiting for ever.
            QTimer::singleShot(0, &dialog, [&dialog] {
                auto* range = dialog.findChild<QRadioButton*>(QStringLiteral("printRange"));
                auto* from = dialog.findChild<QSpinBox*>(QStringLiteral("from"));
                auto* to = dialog.findChild<QSpinBox*>(QStringLiteral("to"));
                if (range && from && to) {
                    range->setChecked(true);
                    // The upper end goes in first, so that the 3 never stands above a smaller last
                    // page.
                    to->setValue(4);
                    from->setValue(3);
                }
                dialog.accept();
            });
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        }
        QCOMPARE(printer.printRange(), QPrinter::PageRange);
        QCOMPARE(printer.fromPage(), 3);
        QCOMPARE(printer.toPage(), 4);
        // Accepting the dialog can change the printer's output file, so the path is set once more
        // before printing.
        printer.setOutputFileName(path);
        const PrintResult result = printTable(view, QStringLiteral("Contacts"), printer, options);
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        const PdfFile pdf(path);
        // The options leave the range open, so the two pages can come only from the printer's own
        // range of 3 to 4.
        QCOMPARE(pdf.pageCount(), 2);
        QVERIFY(pdf.text(1).contains(QLatin1String("Page 3 of 5")));
        QVERIFY(pdf.text(2).contains(QLatin1String("Page 4 of 5")));

        QPrinter previewed;
        previewed.setPrintRange(QPrinter::PageRange);
        previewed.setFromTo(2, 3);
        QPrintPreviewDialog preview(&previewed);
        int painted = 0;
        // The preview hands over the printer to draw on each time it needs its pages. A failing
        // QVERIFY2 here is recorded but leaves only the lambda, not the test around it.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) {
            ++painted;
            const PrintResult shown = printTable(view, QStringLiteral("Contacts"), *p, options);
            QVERIFY2(shown.succeeded(), shown.messageText().c_str());
        });
        preview.show();
        // The preview asks for its pages from the event loop, some time after show(), so this
        // keeps processing events until it has done so.
        QTRY_VERIFY(painted > 0);
        auto* widget = preview.findChild<QPrintPreviewWidget*>();
        QVERIFY(widget);
        // Two pages, although the whole report has five: the preview shows the range set on its
        // printer.
        QCOMPARE(widget->pageCount(), 2);
    }

    // A long note in a narrow middle column, wrapped or shortened as the options and the view
    // say, read back from the PDF: wrapped, its lines give back the whole note (the long word in
    // pieces); shortened or cut at maxLines, the last line shown ends in "..."; no line reaches
    // into the next cell.
    void wrappedCells_data() {
        QTest::addColumn<ReportOptions::TextOverflow>("overflow");
        QTest::addColumn<bool>("viewWraps");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines"); // 0: all of the note
        using Overflow = ReportOptions::TextOverflow;
        QTest::newRow("wrap: the whole note") << Overflow::Wrap << false << 0 << 0;
        QTest::newRow("as the view, which wraps") << Overflow::AsView << true << 0 << 0;
        QTest::newRow("as the view, which does not wrap: shortened") << Overflow::AsView << false << 0 << 1;
        QTest::newRow("wrap, at most two lines") << Overflow::Wrap << false << 2 << 2;
        QTest::newRow("shorten, the default") << Overflow::Shorten << true << 0 << 1;
    }
    void wrappedCells() {
        QFETCH(ReportOptions::TextOverflow, overflow);
        QFETCH(bool, viewWraps);
        QFETCH(int, maxLines);
        QFETCH(int, lines);
        const QString note =
            QStringLiteral("Alpha bravo charlie delta echo foxtrot golf hotel india juliett kilo "
                           "lima mike november oscar papa Pneumonoultramicroscopicsilicovolcano"
                           "coniosis quebec romeo sierra tango uniform victor whiskey zulu");
        QStandardItemModel model(1, 3);
        model.setHorizontalHeaderLabels({"Key", "Note", "End"});
        model.setData(model.index(0, 0), QStringLiteral("K1"));
        model.setData(model.index(0, 1), note);
        model.setData(model.index(0, 2), QStringLiteral("E1"));
        QTableView view;
        view.setModel(&model);
        view.setWordWrap(viewWraps);
        view.horizontalHeader()->resizeSection(0, 100);
        view.horizontalHeader()->resizeSection(1, 120);
        view.horizontalHeader()->resizeSection(2, 300);
        ReportOptions options;
        options.textOverflow = overflow;
        options.maxLines = maxLines;
        const QString path = dir_.filePath(QStringLiteral("wrapped-%1.pdf").arg(QTest::currentDataTag()));
        {
            QPdfWriter writer(path);
            const PrintResult result = printTable(view, QStringLiteral("Notes"), writer, options);
            QVERIFY2(result.succeeded(), result.messageText().c_str());
        }
        const PdfFile pdf(path);
        QCOMPARE(pdf.pageCount(), 1);
        const QList<PdfFile::Word> words = pdf.words(1);
        PdfFile::Word key, end, footer;
        for (const PdfFile::Word& w : words) {
            if (w.text == QLatin1String("K1"))
                key = w;
            if (w.text == QLatin1String("E1"))
                end = w;
            if (w.text == QLatin1String("Page"))
                footer = w;
        }
        QVERIFY2(!key.text.isEmpty() && !end.text.isEmpty() && !footer.text.isEmpty(),
                 qPrintable(pdf.text(1)));
        // The note's words, line by line: between the row's key and its last cell (which starts one
        // inset inside its cell), above the footer.
        QList<QStringList> shown;
        double lastTop = -1;
        for (const PdfFile::Word& w : words) {
            if (w.box.left() <= key.box.right() || w.box.left() >= end.box.left() ||
                w.box.top() < key.box.top() - 0.5 || w.box.top() >= footer.box.top())
                continue;
            QVERIFY2(w.box.right() <= end.box.left(), qPrintable(w.text));
            if (std::abs(w.box.top() - lastTop) > 1)
                shown.append(QStringList());
            shown.back() << w.text;
            lastTop = w.box.top();
        }
        QStringList all;
        for (const QStringList& line : shown)
            all << line;
        if (lines == 0) {
            QVERIFY2(shown.size() > 4, qPrintable(all.join(' ')));
            QCOMPARE(all.join(QString()), QString(note).remove(QLatin1Char(' ')));
            // The long word broken between characters, on lines of its own.
            QVERIFY(!all.contains(QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis")));
        } else {
            QCOMPARE(shown.size(), lines);
            QVERIFY2(shown.back().back().endsWith(QLatin1String("...")), qPrintable(all.join(' ')));
            QVERIFY(note.startsWith(all.join(' ').chopped(3)));
        }
    }

    // Through a QPrinter: the texts the view shows (its locale, its delegates' forms), without
    // the rows it hides; with the print range "selection", only the rows holding a selected cell.
    void printsWhatTheViewShows_data() {
        QTest::addColumn<QPrinter::PrintRange>("range");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("all pages") << QPrinter::AllPages
                                   << QStringList{"Anna", "1428,43", "29.02.24", "Carl", "3,7037E+06"}
                                   << QStringList{"Berta", "1428.4285714285713", "2024-02-29"};
        QTest::newRow("selection") << QPrinter::Selection << QStringList{"Carl", "3,7037E+06"}
                                   << QStringList{"Anna", "Berta"};
    }
    void printsWhatTheViewShows() {
        QFETCH(QPrinter::PrintRange, range);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, left);
        QStandardItemModel model(3, 3);
        model.setHorizontalHeaderLabels({"Name", "Amount", "Due"});
        const QStringList names{"Anna", "Berta", "Carl"};
        for (int r = 0; r < 3; ++r) {
            model.setData(model.index(r, 0), names[r]);
            model.setData(model.index(r, 1), r == 2 ? 3703703.673 : 1428.4285714285713);
            model.setData(model.index(r, 2), QDate(2024, 2, 29));
        }
        QTableView view;
        view.setModel(&model);
        view.setLocale(QLocale(QLocale::German, QLocale::Germany));
        view.setRowHidden(1, true);
        view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select); // hidden: stays out
        view.selectionModel()->select(model.index(2, 2), QItemSelectionModel::Select);
        const QString path = dir_.filePath(QStringLiteral("shown-%1.pdf").arg(int(range)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(range);
        const PrintResult result = printTable(view, QStringLiteral("Due"), printer);
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        const QString text = PdfFile(path).text(1).simplified();
        for (const QString& word : printed)
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" in ") + text));
        for (const QString& word : left)
            QVERIFY2(!text.contains(word), qPrintable(word + QStringLiteral(" in ") + text));
    }

    // A character no installed font has, or a control character left out, comes back as one
    // warning for each report, not as a failure; a report without one has none.
    void uncoveredCharactersComeBackAsWarnings_data() {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("named");
        const QString noFontHasIt = QString::fromUcs4(U"\U0010FFFD", 1);
        QTest::newRow("no font has it") << noFontHasIt << noFontHasIt;
        QTest::newRow("a control character") << QStringLiteral("\u001b") << QStringLiteral("U+001B");
    }
    void uncoveredCharactersComeBackAsWarnings() {
        QFETCH(QString, character);
        QFETCH(QString, named);
        QStandardItemModel model(3, 1);
        model.setHorizontalHeaderLabels({QStringLiteral("Mark")});
        for (int r = 0; r < 3; ++r)
            model.setItem(r, 0, new QStandardItem(character + QString::number(r)));
        for (int report = 0; report < 2; ++report) {
            QBuffer buffer;
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QPdfWriter writer(&buffer);
            const PrintResult result = printTable(model, QStringLiteral("Marks"), writer);
            QVERIFY(result.succeeded());
            QCOMPARE(result.warnings.size(), std::size_t(1));
            QVERIFY(QString::fromStdString(result.warnings.front()).contains(named));
        }
        QStandardItemModel plain(1, 1);
        plain.setItem(0, 0, new QStandardItem(QStringLiteral("plain")));
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QPdfWriter writer(&buffer);
        QVERIFY(printTable(plain, QStringLiteral("Plain"), writer).warnings.empty());
    }

    // Every writing system through an application's own device, on this machine's fonts: the
    // report is printed (boxes and a warning where no font has a script), never a crash, and the
    // file checks clean.
    void anyScriptOnAnApplicationsDevice_data() {
        QTest::addColumn<bool>("writer"); // a QPdfWriter, else a QPrinter writing PDF
        QTest::newRow("QPdfWriter") << true;
        QTest::newRow("QPrinter") << false;
    }
    void anyScriptOnAnApplicationsDevice() {
        QFETCH(bool, writer);
        QStandardItemModel model(int(zp::test::ScriptSamples.size()), 2);
        model.setHorizontalHeaderLabels({QStringLiteral("Script"), QStringLiteral("Text")});
        int row = 0;
        for (const zp::test::ScriptSample& sample : zp::test::ScriptSamples) {
            model.setItem(row, 0, new QStandardItem(QString::fromUtf8(sample.script)));
            model.setItem(row++, 1, new QStandardItem(QString::fromUtf8(sample.text)));
        }
        const QString path = dir_.filePath(writer ? QStringLiteral("scripts-writer.pdf")
                                                  : QStringLiteral("scripts-printer.pdf"));
        PrintResult result;
        if (writer) {
            QPdfWriter pdf(path);
            result = printTable(model, QString::fromUtf8(zp::test::ScriptSamples[13].text), pdf);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            result = printTable(model, QString::fromUtf8(zp::test::ScriptSamples[13].text), printer);
        }
        QVERIFY2(result.succeeded(), qPrintable(result.message()));
        // The control characters are always told; characters no installed font has, with them.
        QVERIFY(!result.warnings.empty() && result.warnings.size() <= 2);
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        QVERIFY(qpdf.waitForFinished(60000));
        QVERIFY2(qpdf.exitCode() == 0, qpdf.readAllStandardOutput().constData());
        QVERIFY(PdfFile(path).text(1).contains(QStringLiteral("office fluffy")));
    }

    void failuresComeBackWithoutMessage_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("words"); // in the description
        QTest::newRow("no model") << int(ErrorNumber::ArgumentNotOptional) << "the table view has no model";
        QTest::newRow("rows removed while printing") << int(ErrorNumber::GridChanged) << "rows were removed";
        QTest::newRow("output folder missing")
            << int(ErrorNumber::FileNotWritable) << "none/x.pdf\": No such file or directory";
        QTest::newRow("output is a folder")
            << int(ErrorNumber::FileNotWritable) << "folder\": Is a directory";
        QTest::newRow("every column hidden")
            << int(ErrorNumber::NothingToPrint) << "Nothing to print: every column of the table is hidden";
        QTest::newRow("no columns") << int(ErrorNumber::NothingToPrint)
                                    << "Nothing to print: the table has no columns";
        QTest::newRow("every shown column zero wide")
            << int(ErrorNumber::NothingToPrint) << "Nothing to print: every column of the table is hidden";
        QTest::newRow("selection of hidden rows only")
            << int(ErrorNumber::NothingToPrint)
            << "Nothing to print: no row the table view shows is selected";
        // The file takes 20 KB and refuses the rest, as a full disk would part-way.
        QTest::newRow("output stops at 20 KB")
            << int(ErrorNumber::FileNotWritable) << "File too large (only 20480 bytes";
    }
    void failuresComeBackWithoutMessage() {
        QFETCH(int, number);
        QFETCH(QString, words);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString output =
            tag == QLatin1String("output folder missing") ? dir_.filePath(QStringLiteral("none/x.pdf"))
            : tag == QLatin1String("output is a folder")  ? dir_.filePath(QStringLiteral("folder"))
                                                          : dir_.filePath(tag + QStringLiteral(".pdf"));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("folder"))));
        printer.setOutputFileName(output);
        ShrinkingModel shrinking;
        QStandardItemModel plain;
        const bool limited = tag == QLatin1String("output stops at 20 KB");
        QStandardItemModel& model = limited ? plain : shrinking;
        fill(model);
        if (tag == QLatin1String("no columns"))
            model.setColumnCount(0);
        QTableView view;
        if (tag != QLatin1String("no model"))
            view.setModel(&model);
        if (tag == QLatin1String("every column hidden"))
            for (int c = 0; c < model.columnCount(); ++c)
                view.setColumnHidden(c, true);
        if (tag == QLatin1String("every shown column zero wide"))
            for (int c = 0; c < model.columnCount(); ++c)
                view.horizontalHeader()->resizeSection(c, 0);
        if (tag == QLatin1String("selection of hidden rows only")) {
            view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
            view.setRowHidden(1, true);
            printer.setPrintRange(QPrinter::Selection);
        }
        rlimit unlimited{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &unlimited) == 0);
        if (limited) {
            ::signal(SIGXFSZ, SIG_IGN); // a refused write, not a killed process
            const rlimit small{20480, unlimited.rlim_max};
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        const PrintResult result = printTable(view, QStringLiteral("Broken"), printer);
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        QCOMPARE(result.number, number);
        QCOMPARE(result.error(), ErrorNumber(number));
        QVERIFY2(result.errorString().contains(words), qPrintable(result.errorString()));
        QCOMPARE(result.messageText(), std::to_string(number) + "  " + result.description);
        QCOMPARE(result.message(), QString::number(number) + QStringLiteral("  ") + result.errorString());
        QVERIFY(QApplication::topLevelWidgets().size() <= 1); // the view only: no message box
        // Failed before the document began, or the partial file was removed; a folder stays.
        QCOMPARE(QFileInfo::exists(output), tag == QLatin1String("output is a folder"));
    }

    // A report that fails part-way on a printer is not printed. Qt's CUPS engine sends what was
    // drawn even after QPrinter::abort(), so that job must be cancelled.
    void failedReportOnAPrinterIsAborted() {
        PrintServer server;
        ZP_START_PRINT_SERVER(server);
        server.addPdfQueue(QStringLiteral("office"));
        server.disable(QStringLiteral("office")); // anything sent stays in the queue, to be seen
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("office"));
        // Checks that the report goes to the queue. If the printer wrote a file instead, the queue
        // would be empty at the end for the wrong reason.
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        // The failure comes at row index 60, when drawing is already under way, and not before the
        // job has begun.
        ShrinkingModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        const PrintResult result = printTable(view, QStringLiteral("Broken"), printer);
        QCOMPARE(result.error(), ErrorNumber::GridChanged);
        // The queue is disabled and would hold any job it was sent, so zero means the job was
        // cancelled, not that it was already printed.
        QCOMPARE(server.activeJobs(QStringLiteral("office")), 0);
    }

    // A name the application gave the document is kept; the one printTable gives it while it
    // prints (the title, for the PDF's title and the job) is taken back afterwards.
    void documentName_data() {
        QTest::addColumn<bool>("writer"); // a QPdfWriter, else a QPrinter writing PDF
        QTest::addColumn<QString>("applicationName");
        QTest::newRow("QPrinter, unnamed") << false << QString();
        QTest::newRow("QPrinter, named by the application") << false << QStringLiteral("Orders of May");
        QTest::newRow("QPdfWriter, unnamed") << true << QString();
        QTest::newRow("QPdfWriter, named by the application") << true << QStringLiteral("Orders of May");
    }
    void documentName() {
        QFETCH(bool, writer);
        QFETCH(QString, applicationName);
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        const QString path = dir_.filePath(QStringLiteral("named-%1.pdf").arg(QTest::currentDataTag()));
        PrintResult result;
        QString nameAfter;
        if (writer) {
            QPdfWriter pdf(path);
            pdf.setTitle(applicationName);
            result = printTable(view, QStringLiteral("Contacts"), pdf);
            nameAfter = pdf.title();
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setDocName(applicationName);
            result = printTable(view, QStringLiteral("Contacts"), printer);
            nameAfter = printer.docName();
        }
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        QCOMPARE(nameAfter, applicationName);
        QCOMPARE(PdfFile(path).title(),
                 applicationName.isEmpty() ? QStringLiteral("Contacts") : applicationName);
    }

    // The same report through a QPrinter writing PDF, with margins, and through the built-in
    // "Save as PDF" printer: the same pages with the same texts in the same places on the paper.
    void qprinterMatchesTheBuiltInPdfPrinter_data() {
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<QMarginsF>("margins"); // millimetres, within the report's own
        QTest::addColumn<bool>("fullPage");
        QTest::newRow("portrait") << QPageLayout::Portrait << QMarginsF(10, 0, 8, 4) << false;
        QTest::newRow("landscape") << QPageLayout::Landscape << QMarginsF(12, 0, 6, 5) << false;
        // The report's rows per page depend on the top offset (bands are counted from the
        // printable area's edge), so with a top margin only the placement is compared.
        QTest::newRow("top margin") << QPageLayout::Portrait << QMarginsF(10, 5, 8, 4) << false;
        // Painting from the paper's corner: no offsets, whatever the margins say.
        QTest::newRow("full page") << QPageLayout::Portrait << QMarginsF(10, 5, 8, 4) << true;
    }
    void qprinterMatchesTheBuiltInPdfPrinter() {
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(QMarginsF, margins);
        QFETCH(bool, fullPage);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QStandardItemModel model;
        fill(model);
        QTableView view;
        view.setModel(&model);
        view.horizontalHeader()->resizeSection(5, 260);
        const QString title = QStringLiteral("Contacts ") + tag;

        QtPrinterCatalog builtIn(dir_.path());
        builtIn.setPrinter({QtPrinterCatalog::PdfPrinterName});
        builtIn.setJobName(title.toStdString());
        QtPrinter& pdfPrinter = builtIn.printer();
        const PageGeometry paper = pdfPrinter.pageGeometry();
        const QSizeF paperMm(paper.paperWidth / 1440.0 * 25.4, paper.paperHeight / 1440.0 * 25.4);
        const int dpi = int(std::lround(1440.0 / double(paper.pixelX)));
        pdfPrinter.setOrientation(orientation == QPageLayout::Landscape ? OrientationLandscape
                                                                        : OrientationPortrait);
        RecordingMessageBox messages;
        test::ScriptedDialogs dialogs;
        PrintCommand module(builtIn, messages, dialogs);
        {
            ModelGrid grid(model, view.horizontalHeader());
            QVERIFY(module.printReport(grid, title.toStdString()));
        }
        const PdfFile expected(test::QtPrinterProbe::lastSavedFile(pdfPrinter));

        const QString path = dir_.filePath(QStringLiteral("qprinter-") + tag + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setResolution(dpi);
        QVERIFY(printer.setPageLayout(
            QPageLayout(QPageSize(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                        orientation, margins, QPageLayout::Millimeter)));
        printer.setFullPage(fullPage);
        const PrintResult result = printTable(view, title, printer);
        QVERIFY2(result.succeeded(), result.messageText().c_str());
        const PdfFile actual(path);

        QVERIFY(expected.pageCount() >= 3);
        QCOMPARE(actual.pageSize(1), expected.pageSize(1));
        if (margins.top() == 0 || fullPage) {
            QCOMPARE(actual.pageCount(), expected.pageCount());
            for (int page = 1; page <= expected.pageCount(); ++page)
                QCOMPARE(actual.text(page).simplified(), expected.text(page).simplified());
        }
        QVERIFY(expected.text(1).contains(QLatin1String("goes on and on")));
        QVERIFY(expected.text(1).contains(QLatin1String("...")));
        // The physical offsets put the bands where the margin-less printer has them on the paper,
        // to a device pixel.
        const QList<PdfFile::Word> want = bandWords(expected.words(1));
        const QList<PdfFile::Word> got = bandWords(actual.words(1));
        QVERIFY(want.size() > 100);
        QVERIFY(got.size() >= want.size());
        for (const PdfFile::Word& w : want) {
            const bool placed = std::any_of(got.begin(), got.end(), [&](const PdfFile::Word& g) {
                return g.text == w.text && std::abs(g.box.left() - w.box.left()) < 0.25 &&
                       std::abs(g.box.top() - w.box.top()) < 0.25;
            });
            QVERIFY2(
                placed,
                qPrintable(QStringLiteral("%1 at %2,%3").arg(w.text).arg(w.box.left()).arg(w.box.top())));
        }
    }
};

// Supplies main() with a QApplication, which the views and dialogs need. The .moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_TablePrint)
#include "tst_TablePrint.moc"
