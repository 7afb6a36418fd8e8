#include "app/SampleGrid.h"
#include "dialogs/PrintCommand.h"
#include "platform/core/Colour.h"
#include "platform/core/GridComponentSource.h"
#include "platform/core/Processors.h"
#include "platform/core/ThreadTestSeam.h"
#include "platform/devices/PdfPageTestSeam.h"
#include "platform/devices/PrintPalette.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/testing/MemoryGrid.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/text/TextShaper.h"
#include "report/GridReport.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/FailureNumber.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"
#include "tests/support/QtPrinterProbe.h"
#include "tests/support/Watchdog.h"

#include <QFont>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <sched.h>
#include <stdexcept>
#include <thread>

using zp::CellValue;
using zp::QtPrinterCatalog;
using zp::test::PdfFile;
using zp::test::PrintServer;

namespace {

constexpr int Rows = 120;
constexpr const char* Queue = "reports";
const QStringList TextColumns{"Name", "Phone Mobile", "Phone", "Email", "Description"};

QString twoDigits(int r) {
    return QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
}

// Every tenth description is far too long for its cell.
QString description(int r) {
    return QStringLiteral("Description ") + twoDigits(r) +
           (r % 10 == 0 ? QStringLiteral(" goes on and on well past the right edge of its cell") : QString());
}

// The demo's grid, 120 rows, with every tenth description too long for its cell.
void fillSampleGrid(zp::MemoryGrid& grid) {
    zp::sample::fillSampleGrid(grid, Rows, zp::sample::CellTexts::Sample);
    for (int r = 10; r <= Rows; r += 10) { // the rows numbered r
        grid.setCellValue(r - 1, grid.columnCount() - 1, CellValue::text(description(r).toStdString()));
    }
}

// Prints the sample grid on the PDF printer and returns the file it saved; empty on failure.
QString printSampleOnPdfPrinter(const QString& folder) {
    QtPrinterCatalog device(folder);
    device.setJobName("Sample report");
    zp::RecordingMessageBox messages;
    zp::test::ScriptedDialogs dialogs;
    zp::PrintCommand module(device, messages, dialogs);
    zp::MemoryGrid grid;
    fillSampleGrid(grid);
    if (!module.printReport(grid, "Sample report") || !messages.messages().empty())
        return {};
    return zp::test::QtPrinterProbe::lastSavedFile(device.printer());
}

// A stretch of one colour along a row or a column of a rendered page, in points.
struct Run {
    QRgb colour;
    double start, end;
    double length() const { return end - start; }
};

// The runs along one row (Qt::Horizontal) or column of an image whose pixel (0, 0) is at origin.
QList<Run> runsAlong(const QImage& image, int fixed, Qt::Orientation direction, double ptPerPixel,
                     const QPointF& origin) {
    QList<Run> runs;
    const bool across = direction == Qt::Horizontal;
    const double base = across ? origin.x() : origin.y();
    for (int i = 0; i < (across ? image.width() : image.height()); ++i) {
        const QRgb c = across ? image.pixel(i, fixed) : image.pixel(fixed, i);
        if (runs.isEmpty() || runs.back().colour != c)
            runs.push_back({c, base + i * ptPerPixel, 0});
        runs.back().end = base + (i + 1) * ptPerPixel;
    }
    return runs;
}

// The cell outlines' colour, and text.
bool isDark(QRgb c) {
    return qRed(c) < 64 && qGreen(c) < 64 && qBlue(c) < 64;
}

// The first word with this text, on the line whose top is at nearY when given.
const PdfFile::Word* findWord(const QList<PdfFile::Word>& words, const QString& text, double nearY = -1) {
    for (const PdfFile::Word& w : words)
        if (w.text == text && (nearY < 0 || qAbs(w.box.top() - nearY) < 1.0))
            return &w;
    return nullptr;
}

// Runs the process on the first count processors it may use until it goes, then gives it back
// the ones it had.
class OnProcessors final {
public:
    explicit OnProcessors(int count) {
        sched_getaffinity(0, sizeof had_, &had_);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &had_)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        sched_setaffinity(0, sizeof set, &set);
    }
    ~OnProcessors() { sched_setaffinity(0, sizeof had_, &had_); }
    OnProcessors(const OnProcessors&) = delete;
    OnProcessors& operator=(const OnProcessors&) = delete;

private:
    cpu_set_t had_;
};

// The sample grid with a character no installed font has in row 300's name, printed by the
// engine on the PDF printer: the saved file's bytes and the characters the printer found no font
// for.
struct SavedReport {
    QByteArray bytes;
    QString uncovered;
};
enum class NoFontsCharacter { OnRow300, None };
SavedReport printOnPdfPrinter(QtPrinterCatalog& device, int rows, std::int16_t copies,
                              NoFontsCharacter character = NoFontsCharacter::OnRow300,
                              const zp::ReportOptions& options = {}) {
    device.setJobName("Threads");
    device.printer().setCopies(copies);
    zp::MemoryGrid grid;
    zp::sample::fillSampleGrid(grid, rows, zp::sample::CellTexts::Sample);
    if (character == NoFontsCharacter::OnRow300)
        grid.setCellValue(299, 1, CellValue::text("Name \xF4\x8F\xBF\xBD 300")); // U+10FFFD
    zp::GridComponentSource source(grid);
    if (zp::test::failureOf([&] { zp::printGridReport(source, "Threads", device.printer(), options); }))
        return {};
    QFile file(zp::test::QtPrinterProbe::lastSavedFile(device.printer()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    SavedReport saved{file.readAll(), device.printer().takeUncoveredCharacters()};
    file.remove();
    return saved;
}
SavedReport printOnPdfPrinter(const QString& folder, int rows, std::int16_t copies,
                              const zp::ReportOptions& options = {}) {
    QtPrinterCatalog device(folder);
    return printOnPdfPrinter(device, rows, copies, NoFontsCharacter::OnRow300, options);
}

} // namespace

Q_DECLARE_METATYPE(zp::ReportOptions::TextOverflow)
Q_DECLARE_METATYPE(zp::ReportOptions::PageNumbers)

class tst_ReportEndToEnd : public QObject {
    Q_OBJECT

    PrintServer server_;
    bool serverUp_ = false;
    QString whyNot_;
    QString queueOutput_;

private slots:
    void initTestCase() {
        serverUp_ = server_.start(&whyNot_);
        if (serverUp_) {
            queueOutput_ = server_.addPdfQueue(QLatin1String(Queue));
        }
    }

    // The sample grid through the Qt device, read back from the PDF the printer produced.
    void sampleGridOnPaper_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("orientation");
        QTest::newRow("PDF printer") << QString::fromLatin1(QtPrinterCatalog::PdfPrinterName) << 1;
        QTest::newRow("PDF printer, landscape") << QString::fromLatin1(QtPrinterCatalog::PdfPrinterName) << 2;
        QTest::newRow("print server queue") << QString::fromLatin1(Queue) << 1;
    }

    void sampleGridOnPaper() {
        QFETCH(QString, printer);
        QFETCH(int, orientation);
        const bool queue = printer == QLatin1String(Queue);
        if (queue && !serverUp_) {
            if (qEnvironmentVariableIsSet("CI")) {
                QFAIL(qPrintable("print server did not start: " + whyNot_));
            }
            QSKIP(qPrintable("print server did not start: " + whyNot_));
        }
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        QtPrinterCatalog device(documents.path());
        device.setJobName("Sample report");
        device.setPrinter({printer.toStdString()});
        device.printer().setOrientation(static_cast<std::int16_t>(orientation));
        zp::RecordingMessageBox messages;
        zp::test::ScriptedDialogs dialogs;
        zp::PrintCommand module(device, messages, dialogs);
        zp::MemoryGrid grid;
        fillSampleGrid(grid);
        if (queue) {
            server_.clearOutput(queueOutput_);
        }

        const bool printed = module.printReport(grid, "Sample report");
        QVERIFY2(messages.messages().empty(),
                 messages.messages().empty() ? "" : messages.messages()[0].text.c_str());
        QVERIFY(printed);
        QString file = zp::test::QtPrinterProbe::lastSavedFile(device.printer());
        if (queue) {
            file = queueOutput_;
            QVERIFY2(server_.waitForOutput(QLatin1String(Queue), file), qPrintable(server_.errorLog()));
        }

        const PdfFile pdf(file);
        const int pages = pdf.pageCount();
        QVERIFY2(pages >= 2, qPrintable(pdf.lastError()));
        const QRegularExpression header(
            QStringLiteral("^ *ID *Name +Phone Mobile +Phone +Email +Description *$"),
            QRegularExpression::MultilineOption);
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdf.text(page);
            // The title and the captions on page 1 only (blanks, not \\s: counted matches overlap); a footer
            // with its number on every page.
            QVERIFY2(text.count(header) == (page == 1 ? 1 : 0), qPrintable(text.left(800)));
            QCOMPARE(text.count(QStringLiteral("Sample report")), page == 1 ? 1 : 0);
            const QRegularExpression footer(QStringLiteral("^ *Page %1 *$").arg(page),
                                            QRegularExpression::MultilineOption);
            QVERIFY2(text.contains(footer), qPrintable(QStringLiteral("no footer on page %1").arg(page)));
            QCOMPARE(text.count(QStringLiteral("Page ")), 1);
            all += text + QLatin1Char('\n'); // each page ends in a form feed, not a line end
        }
        // Every row once, its cells on one line in display order; long descriptions shortened.
        // (On the 600-dpi queue the right-aligned number ends a point before the next cell's
        // text, so the text extraction may join the two.)
        for (int r = 1; r <= Rows; ++r) {
            QString row = QStringLiteral("^ *%1").arg(r);
            for (const QString& column : TextColumns) {
                row += (column == TextColumns.front() ? QStringLiteral(" *") : QStringLiteral(" +")) +
                       QRegularExpression::escape(column + ' ' + twoDigits(r));
            }
            row += r % 10 == 0 ? QStringLiteral(" +\\S[^\\n]*\\.\\.\\. *$") : QStringLiteral(" *$");
            const QRegularExpression line(row, QRegularExpression::MultilineOption);
            QVERIFY2(all.count(line) == 1, qPrintable(QStringLiteral("row %1").arg(r)));
        }
        QVERIFY(!all.contains(QStringLiteral("edge of its cell")));
    }

    // Pages drawn on every processor make the file one processor makes, byte for byte, further
    // copies included; the characters no font has are told either way. Wrapped rows are measured
    // by the threads' workers that then paint pages on the same threads, each page as soon as its
    // rows are known, or once all are (a footer that counts the pages).
    void sameFileOnEveryNumberOfProcessors_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<zp::ReportOptions::TextOverflow>("overflow");
        QTest::addColumn<zp::ReportOptions::PageNumbers>("numbers");
        const auto shorten = zp::ReportOptions::TextOverflow::Shorten;
        const auto wrap = zp::ReportOptions::TextOverflow::Wrap;
        const auto pageN = zp::ReportOptions::PageNumbers::PageN;
        QTest::newRow("one copy") << 1 << shorten << pageN;
        QTest::newRow("three copies, drawn again into the file") << 3 << shorten << pageN;
        QTest::newRow("wrapped, pages painted as their rows are measured") << 1 << wrap << pageN;
        QTest::newRow("wrapped, page N of M") << 1 << wrap << zp::ReportOptions::PageNumbers::PageNOfM;
    }
    void sameFileOnEveryNumberOfProcessors() {
        QFETCH(int, copies);
        QFETCH(zp::ReportOptions::TextOverflow, overflow);
        QFETCH(zp::ReportOptions::PageNumbers, numbers);
        zp::ReportOptions options;
        options.textOverflow = overflow;
        options.pageNumbers = numbers;
        constexpr int Rows = 10000; // 239 pages: enough for four threads of the built-in printers
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        SavedReport alone;
        {
            const OnProcessors one(1);
            QCOMPARE(zp::usableProcessors(), 1);
            alone = printOnPdfPrinter(documents.path(), Rows, std::int16_t(copies), options);
        }
        const OnProcessors four(4);
        if (zp::usableProcessors() < 2)
            QSKIP("this machine lets the test run on one processor only");
        const SavedReport shared = printOnPdfPrinter(documents.path(), Rows, std::int16_t(copies), options);
        QVERIFY(!alone.bytes.isEmpty());
        QVERIFY(alone.bytes == shared.bytes);
        QCOMPARE(alone.uncovered, QString::fromUcs4(U"\U0010FFFD", 1));
        QCOMPARE(shared.uncovered, alone.uncovered);
    }

    // The characters of a page drawn on another thread are told after their own report only:
    // the next report on the same printer has none to tell.
    void aSecondReportTellsOnlyItsOwnCharacters() {
        constexpr int Rows = 10000;
        const OnProcessors four(4);
        if (zp::usableProcessors() < 2)
            QSKIP("this machine lets the test run on one processor only");
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        QtPrinterCatalog device(documents.path());
        const SavedReport first = printOnPdfPrinter(device, Rows, 1);
        QVERIFY(!first.bytes.isEmpty());
        QCOMPARE(first.uncovered, QString::fromUcs4(U"\U0010FFFD", 1));
        const SavedReport second = printOnPdfPrinter(device, Rows, 1, NoFontsCharacter::None);
        QVERIFY(!second.bytes.isEmpty());
        QCOMPARE(second.uncovered, QString());
    }

    // A process that may start only some of its threads, or none, prints on those that started
    // (the pages' and the writer's alike), down to the report's own thread: the same file.
    void finishesOnTheThreadsThatStart_data() {
        QTest::addColumn<int>("starting");
        QTest::newRow("no thread starts") << 0;
        QTest::newRow("one thread starts") << 1;
        QTest::newRow("three threads start") << 3;
    }
    void finishesOnTheThreadsThatStart() {
        QFETCH(int, starting);
        // Pages never taken off a thread would be waited for without end.
        const zp::test::Watchdog watchdog(std::chrono::seconds(30),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        constexpr int Rows = 10000;
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        zp::test_seam::setUsableProcessors(1);
        const SavedReport alone = printOnPdfPrinter(documents.path(), Rows, 1);
        zp::test_seam::setUsableProcessors(8);
        zp::test_seam::refuseThreadStartsAfter(starting);
        const SavedReport limited = printOnPdfPrinter(documents.path(), Rows, 1);
        zp::test_seam::refuseThreadStartsAfter(-1);
        zp::test_seam::setUsableProcessors(0);
        QVERIFY(!alone.bytes.isEmpty());
        QVERIFY(limited.bytes == alone.bytes);
    }

    // Memory that runs out while a page is drawn fails the print with 7 "Out of memory",
    // whichever thread draws the page, and leaves no file behind; another failure of the writer
    // says what it was.
    void drawingFailureIsToldWhereverItHappens_data() {
        QTest::addColumn<int>("processors");
        QTest::addColumn<bool>("onPageThread");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("memory"); // else the writer's own failure
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        const QString outOfMemory = QStringLiteral("Out of memory");
        QTest::newRow("memory, on the report's thread") << 1 << false << 1 << true << 7 << outOfMemory;
        QTest::newRow("memory, on a page thread") << 4 << true << 1 << true << 7 << outOfMemory;
        QTest::newRow("memory, on the report's thread, two copies")
            << 1 << false << 2 << true << 7 << outOfMemory;
        QTest::newRow("a face that cannot be read, on a page thread")
            << 4 << true << 1 << false << 482
            << QStringLiteral("Printer error: \"Save as PDF\" did not accept the job: unreadable face");
    }
    void drawingFailureIsToldWhereverItHappens() {
        QFETCH(int, processors);
        QFETCH(bool, onPageThread);
        QFETCH(int, copies);
        QFETCH(bool, memory);
        QFETCH(int, number);
        QFETCH(QString, description);
        const zp::test::Watchdog watchdog(std::chrono::seconds(30),
                                          zp::test::Watchdog::endingTheTest(QTest::currentDataTag()));
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const std::thread::id reportThread = std::this_thread::get_id();
        std::atomic<int> calls{0};
        zp::test_seam::setPdfDrawingHook([&] {
            // Well into the report: past its first pages.
            if ((std::this_thread::get_id() != reportThread) == onPageThread && ++calls == 20000) {
                if (memory)
                    throw std::bad_alloc();
                throw std::runtime_error("unreadable face");
            }
        });
        zp::test_seam::setUsableProcessors(processors);
        std::optional<zp::Failure> failure;
        {
            QtPrinterCatalog device(documents.path());
            device.setJobName("Memory");
            device.printer().setCopies(std::int16_t(copies));
            zp::MemoryGrid grid;
            zp::sample::fillSampleGrid(grid, 10000, zp::sample::CellTexts::Sample);
            zp::GridComponentSource source(grid);
            failure = zp::test::failureOf([&] { zp::printGridReport(source, "Memory", device.printer()); });
        }
        zp::test_seam::setUsableProcessors(0);
        zp::test_seam::setPdfDrawingHook({});
        QVERIFY(calls >= 20000);
        QVERIFY(failure);
        QCOMPARE(failure->number(), number);
        QCOMPARE(QString::fromStdString(failure->description()), description);
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Page 1 on the PDF printer as a reader sees it: the right-aligned ID and the left-aligned
    // Name are separate words, texts stand clear of the edges beside them, the header band's
    // light edges and the cell outlines are visible lines, and the fonts keep their point sizes.
    void pdfPrinterPageReadsWell() {
        QTemporaryDir documents;
        QVERIFY(documents.isValid());
        const QString file = printSampleOnPdfPrinter(documents.path());
        QVERIFY(!file.isEmpty());
        const PdfFile pdf(file);
        const QList<PdfFile::Word> words = pdf.words(1);
        QVERIFY2(!words.isEmpty(), qPrintable(pdf.lastError()));

        const PdfFile::Word* headerId = findWord(words, QStringLiteral("ID"));
        QVERIFY(headerId);
        const PdfFile::Word* headerName = findWord(words, QStringLiteral("Name"), headerId->box.top());
        QVERIFY(headerName);
        const PdfFile::Word* row1Number = findWord(words, QStringLiteral("01"));
        QVERIFY(row1Number);
        const PdfFile::Word* rowId = findWord(words, QStringLiteral("1"), row1Number->box.top());
        const PdfFile::Word* rowName = findWord(words, QStringLiteral("Name"), row1Number->box.top());
        QVERIFY(rowId && rowName);
        QVERIFY(rowId->box.right() < rowName->box.left());

        // A word's box is as high as the face's ascent and descent at the word's size.
        QRawFont face = QRawFont::fromFont(QFont(QString::fromLatin1(zp::TextShaper::Family)));
        face.setPixelSize(1000);
        const double heightPerPoint = (face.ascent() + face.descent()) / 1000.0;
        const PdfFile::Word* title = findWord(words, QStringLiteral("Sample"));
        QVERIFY(title);
        const double titlePt = title->box.height() / heightPerPoint;
        const double bodyPt = rowName->box.height() / heightPerPoint;
        QVERIFY2(qAbs(titlePt / 12 - 1) <= 0.0025, qPrintable(QString::number(titlePt)));
        QVERIFY2(qAbs(bodyPt / 10 - 1) <= 0.0025, qPrintable(QString::number(bodyPt)));

        // The header band and row 1 of the first columns, rendered without anti-aliasing; the
        // rendering places an edge to within one of its pixels.
        constexpr int Dpi = 2400;
        constexpr double PtPerPixel = 72.0 / Dpi;
        const QRectF area(QPointF(0, headerId->box.top() - 8),
                          QPointF(rowName->box.right() + 20, rowName->box.bottom() + 8));
        const QImage image = pdf.render(1, area, Dpi);
        QVERIFY2(!image.isNull(), qPrintable(pdf.lastError()));
        const QPointF origin(std::floor(area.left() / PtPerPixel) * PtPerPixel,
                             std::floor(area.top() / PtPerPixel) * PtPerPixel);
        const QRgb light = zp::PrintPalette::colour(zp::colour::rgb(245, 245, 245)).rgb();
        const QRgb shadow = zp::PrintPalette::colour(zp::colour::ButtonShadow).rgb();

        // Down the Name column between its left edge and its texts: the header band's light top
        // edge, then the horizontal outlines of row 1.
        QList<Run> lightTop, outlines;
        for (const Run& r : runsAlong(image, int((headerName->box.left() - 0.5 - origin.x()) / PtPerPixel),
                                      Qt::Vertical, PtPerPixel, origin)) {
            if (r.colour == light)
                lightTop << r;
            else if (isDark(r.colour))
                outlines << r;
        }
        QCOMPARE(lightTop.size(), 1);
        QVERIFY(outlines.size() >= 2);
        QVERIFY2(lightTop[0].length() >= 0.2, qPrintable(QString::number(lightTop[0].length())));
        for (const Run& r : outlines.mid(0, 2))
            QVERIFY2(r.length() >= 0.2, qPrintable(QString::number(r.length())));

        // Across the header band below its top edge and across row 1 above its texts: the vertical
        // edges (light and shadow in the header, outlines in the row), and how far ID stands from
        // the edge on its right and Name from the edge on its left.
        const struct {
            double y;
            const PdfFile::Word* id;
            const PdfFile::Word* name;
            bool header;
        } bands[] = {{lightTop[0].end + 0.5, headerId, headerName, true},
                     {outlines[0].end + 0.5, rowId, rowName, false}};
        for (const auto& band : bands) {
            double edgeLeftOfName = -1, edgeRightOfId = -1;
            for (const Run& r : runsAlong(image, int((band.y - origin.y()) / PtPerPixel), Qt::Horizontal,
                                          PtPerPixel, origin)) {
                const bool edge = band.header ? r.colour == light || r.colour == shadow : isDark(r.colour);
                if (!edge)
                    continue;
                if (!band.header || r.colour == light)
                    QVERIFY2(r.length() >= 0.2, qPrintable(QString::number(r.length())));
                if (r.end <= band.name->box.left() && (!band.header || r.colour == light))
                    edgeLeftOfName = r.end;
                if (edgeRightOfId < 0 && r.start >= band.id->box.right())
                    edgeRightOfId = r.start;
            }
            QVERIFY(edgeLeftOfName > 0 && edgeRightOfId > 0);
            QVERIFY2(band.name->box.left() - edgeLeftOfName >= 1.0 - PtPerPixel,
                     qPrintable(QString::number(band.name->box.left() - edgeLeftOfName)));
            QVERIFY2(edgeRightOfId - band.id->box.right() >= 1.0 - PtPerPixel,
                     qPrintable(QString::number(edgeRightOfId - band.id->box.right())));
        }
    }
};

QTEST_MAIN(tst_ReportEndToEnd)
#include "tst_ReportEndToEnd.moc"
