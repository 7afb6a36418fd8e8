#include "platform/core/Colour.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/core/ThreadTestSeam.h"
#include "platform/core/Utf8Text.h"
#include "platform/devices/PrintPalette.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/files/DocumentTitle.h"
#include "platform/testing/RecordingNotifier.h"
#include "tests/support/PageByPage.h"
#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"
#include "tests/support/QtPrinterProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using DeviceAction = std::function<void(zp::QtPrinterCatalog&)>;
Q_DECLARE_METATYPE(DeviceAction)

using namespace zp;
using zp::test::PdfFile;
using zp::test::PrintServer;

namespace {

const std::string Pdf = QtPrinterCatalog::PdfPrinterName;
constexpr const char* Generic = "generic";
constexpr const char* Uneven = "uneven";
constexpr const char* Driver600 = "driver600";
constexpr const char* Driver600x300 = "driver600x300";
constexpr const char* NoResolution = "noresolution";

// Margins of the generic PDF driver's A4 in points: 18 left and right, 36 top and bottom.
constexpr double GenericLeftPt = 18, GenericTopPt = 36;

std::vector<std::string> namesOf(const std::vector<PrinterInfo>& printers) {
    std::vector<std::string> names;
    for (const PrinterInfo& printer : printers)
        names.push_back(printer.deviceName);
    return names;
}

// The one printer marked as the default; empty when none or several are.
std::string defaultOf(const std::vector<PrinterInfo>& printers) {
    std::string found;
    for (const PrinterInfo& printer : printers)
        if (printer.isDefault) {
            if (!found.empty())
                return {};
            found = printer.deviceName;
        }
    return found;
}

// Two pages: boxes and a line of text on the first, one line of text at one inch, two inches
// from the printable area's corner on the second.
void drawTwoPages(Printer& p) {
    test::PageByPage pages(p);
    pages.fillBox({0, 0, 2000, 400}, colour::ButtonFace);
    pages.outlineBox({0, 500, 2000, 900}, colour::rgb(1, 0, 0));
    pages.drawText(100, 100, "Page one");
    pages.newPage();
    pages.drawText(1440, 2880, "Second page text");
    pages.newPage();
}

struct Expected {
    std::int32_t number;
    QString inDescription;
};

// The failure's description, for the log; empty when the action did not fail as expected.
std::string lastDescription;

void expectFailure(const std::function<void()>& action, const Expected& expected) {
    lastDescription.clear();
    try {
        action();
    } catch (const Failure& f) {
        lastDescription = f.description();
        QVERIFY2(QString::fromStdString(f.description()).contains(expected.inDescription),
                 f.description().c_str());
        QVERIFY2(f.number() == expected.number, f.description().c_str());
        return;
    }
    QFAIL("no failure");
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The folder bound read-only onto itself, in a mount namespace of this test's own (root only),
// for as long as the object lives.
class ReadOnlyMount final {
public:
    explicit ReadOnlyMount(const QString& folder)
        : path_(QFile::encodeName(folder)) {
        static const bool privateMounts =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        mounted_ =
            privateMounts && ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ &&
            ::mount(nullptr, path_.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::umount2(path_.constData(), MNT_DETACH);
            mounted_ = false;
        }
    }
    ~ReadOnlyMount() {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};

} // namespace

class QtPrinterCatalogTest final : public QObject {
    Q_OBJECT

    PrintServer server_;
    bool serverUp_ = false;
    QString whyNot_;
    QString genericOut_, unevenOut_, driver600Out_, driver600x300Out_, noResolutionOut_;
    QTemporaryDir docs_;

    bool requireServer() {
        if (serverUp_)
            return true;
        if (qEnvironmentVariableIsSet("CI"))
            QTest::qFail(qPrintable("print server did not start: " + whyNot_), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable("print server did not start: " + whyNot_), __FILE__, __LINE__);
        return false;
    }

    QString outputOf(const std::string& queue) const {
        if (queue == Driver600)
            return driver600Out_;
        if (queue == Driver600x300)
            return driver600x300Out_;
        if (queue == NoResolution)
            return noResolutionOut_;
        return queue == Generic ? genericOut_ : unevenOut_;
    }

private slots:
    void initTestCase() {
        QVERIFY(docs_.isValid());
        serverUp_ = server_.start(&whyNot_);
        if (serverUp_) {
            genericOut_ = server_.addPdfQueue(QLatin1String(Generic));
            unevenOut_ = server_.addUnevenMarginsQueue(QLatin1String(Uneven));
            driver600Out_ = server_.addResolutionQueue(QLatin1String(Driver600), "600dpi");
            driver600x300Out_ = server_.addResolutionQueue(QLatin1String(Driver600x300), "600x300dpi");
            noResolutionOut_ = server_.addResolutionQueue(QLatin1String(NoResolution), {});
        }
    }

    void twoPageDocument_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QSizeF>("pageSize"); // points, as displayed
        QTest::addColumn<QPointF>("textAt");  // top-left of "Second" on page 2, unrotated page

        const QSizeF a4(595.3, 841.9), a4Landscape(841.9, 595.3);
        const QSizeF ppdA4(595, 842), ppdA4Landscape(842, 595);
        QTest::newRow("pdf portrait") << QString::fromStdString(Pdf) << 1 << 1 << a4 << QPointF(72, 144);
        QTest::newRow("pdf landscape, 3 copies")
            << QString::fromStdString(Pdf) << 2 << 3 << a4Landscape << QPointF(72, 144);
        QTest::newRow("queue portrait")
            << QString(Generic) << 1 << 1 << ppdA4 << QPointF(72 + GenericLeftPt, 144 + GenericTopPt);
        QTest::newRow("queue portrait, 2 copies")
            << QString(Generic) << 1 << 2 << ppdA4 << QPointF(72 + GenericLeftPt, 144 + GenericTopPt);
        // The server turns a landscape job onto portrait paper: the page is shown rotated.
        QTest::newRow("queue landscape, 2 copies")
            << QString(Generic) << 2 << 2 << ppdA4Landscape << QPointF();
    }

    void twoPageDocument() {
        QFETCH(QString, printer);
        QFETCH(int, orientation);
        QFETCH(int, copies);
        QFETCH(QSizeF, pageSize);
        QFETCH(QPointF, textAt);
        const bool queue = printer.toStdString() != Pdf;
        if (queue && !requireServer())
            return;

        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        device.setJobName("Two pages");
        device.setPrinter({printer.toStdString()});
        QtPrinter& p = device.printer();
        p.setOrientation(std::int16_t(orientation));
        p.setCopies(std::int16_t(copies));
        if (queue)
            server_.clearOutput(genericOut_);
        drawTwoPages(p);
        const float measured = p.textWidth("Second page text", {});
        p.finish();
        QVERIFY(!test::QtPrinterProbe::hasDocument(p));

        QString file = test::QtPrinterProbe::lastSavedFile(p);
        if (queue) {
            file = genericOut_;
            QVERIFY2(server_.waitForOutput(QLatin1String(Generic), file), qPrintable(server_.errorLog()));
        } else {
            QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Two pages.pdf"));
            QCOMPARE(filesIn(folder.path()), QStringList{QStringLiteral("Two pages.pdf")});
        }
        const PdfFile pdf(file);
        QCOMPARE(pdf.pageCount(), 2 * copies);
        QCOMPARE(pdf.title(), QStringLiteral("Two pages"));
        const QSizeF size = pdf.pageSize(1);
        QVERIFY2(qAbs(size.width() - pageSize.width()) < 1 && qAbs(size.height() - pageSize.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        // Copies are whole documents, one after the other.
        for (int copy = 0; copy < copies; ++copy) {
            QVERIFY(pdf.text(2 * copy + 1).contains(QLatin1String("Page one")));
            QVERIFY(pdf.text(2 * copy + 2).contains(QLatin1String("Second page text")));
            QVERIFY(!pdf.text(2 * copy + 2).contains(QLatin1String("Page one")));
        }
        if (textAt.isNull())
            return;
        const QList<PdfFile::Word> words = pdf.words(2);
        QCOMPARE(words.size(), 3);
        QCOMPARE(words.front().text, QStringLiteral("Second"));
        const QPointF topLeft = words.front().box.topLeft();
        QVERIFY2(qAbs(topLeft.x() - textAt.x()) < 1.5 && qAbs(topLeft.y() - textAt.y()) < 2,
                 qPrintable(QStringLiteral("at %1, %2").arg(topLeft.x()).arg(topLeft.y())));
        // What was measured is what was drawn.
        const double drawnPt = words.back().box.right() - words.front().box.left();
        QVERIFY2(qAbs(drawnPt - measured / 20.0) < 1.5, qPrintable(QString::number(drawnPt)));
    }

    void pageGeometry_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("offsetX");
        QTest::addColumn<int>("offsetY");
        QTest::addColumn<float>("twipsPerPixelX");
        QTest::addColumn<float>("twipsPerPixelY");
        // A4 is 210 x 297 mm; the drivers round it to 595 x 842 points. Offsets are in pixels of
        // the printer's own resolution: the PDF printer's 300 dpi, the generic driver's default
        // 600 dpi, 300 dpi where a driver names none.
        QTest::newRow("pdf portrait")
            << QString::fromStdString(Pdf) << 1 << 11906 << 16838 << 0 << 0 << 4.8f << 4.8f;
        QTest::newRow("pdf landscape")
            << QString::fromStdString(Pdf) << 2 << 16838 << 11906 << 0 << 0 << 4.8f << 4.8f;
        // Generic: 18 points left and right, 36 top and bottom.
        QTest::newRow("generic portrait")
            << QString(Generic) << 1 << 11900 << 16840 << 150 << 300 << 2.4f << 2.4f;
        QTest::newRow("generic landscape")
            << QString(Generic) << 2 << 16840 << 11900 << 300 << 150 << 2.4f << 2.4f;
        // Uneven (no resolution named): left 18, top 72, right 54, bottom 36. Landscape puts the
        // paper's bottom edge on the left and its left edge on top.
        QTest::newRow("uneven portrait")
            << QString(Uneven) << 1 << 11900 << 16840 << 75 << 300 << 4.8f << 4.8f;
        QTest::newRow("uneven landscape")
            << QString(Uneven) << 2 << 16840 << 11900 << 150 << 75 << 4.8f << 4.8f;
        // An inch of unprintable margin at every edge. Landscape turns a resolution that differs
        // across and down the paper.
        QTest::newRow("driver names 600 dpi")
            << QString(Driver600) << 1 << 11900 << 16840 << 600 << 600 << 2.4f << 2.4f;
        QTest::newRow("driver names 600 dpi, landscape")
            << QString(Driver600) << 2 << 16840 << 11900 << 600 << 600 << 2.4f << 2.4f;
        QTest::newRow("driver names 600x300 dpi")
            << QString(Driver600x300) << 1 << 11900 << 16840 << 600 << 300 << 2.4f << 4.8f;
        QTest::newRow("driver names 600x300 dpi, landscape")
            << QString(Driver600x300) << 2 << 16840 << 11900 << 300 << 600 << 4.8f << 2.4f;
        QTest::newRow("driver names none")
            << QString(NoResolution) << 1 << 11900 << 16840 << 300 << 300 << 4.8f << 4.8f;
    }

    void pageGeometry() {
        QFETCH(QString, printer);
        QFETCH(int, orientation);
        QFETCH(float, twipsPerPixelX);
        QFETCH(float, twipsPerPixelY);
        if (printer.toStdString() != Pdf && !requireServer())
            return;
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({printer.toStdString()});
        QtPrinter& p = device.printer();
        p.setOrientation(std::int16_t(orientation));
        QFETCH(int, offsetX);
        QFETCH(int, offsetY);
        const PageGeometry g = p.pageGeometry();
        QTEST(g.paperWidth, "width");
        QTEST(g.paperHeight, "height");
        // The offsets are whole device pixels, given in twips.
        QCOMPARE(g.offsetX, float(offsetX) * twipsPerPixelX);
        QCOMPARE(g.offsetY, float(offsetY) * twipsPerPixelY);
        QCOMPARE(g.pixelX, twipsPerPixelX);
        QCOMPARE(g.pixelY, twipsPerPixelY);
        QVERIFY(!test::QtPrinterProbe::hasDocument(p)); // asking opens nothing
    }

    // The paper chosen for every printer stays when the printer dialog makes another current, and
    // none gives each printer its own again.
    void chosenPaperOutlastsChangesOfPrinter_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("paper");    // "" for none
        QTest::addColumn<bool>("chosenFirst"); // before the printer is made current
        QTest::addColumn<bool>("thenNone");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const QString pdf = QString::fromStdString(Pdf);
        QTest::newRow("pdf, A5 chosen first") << pdf << "a5" << true << false << 8391 << 11906;
        QTest::newRow("pdf, A5 chosen after") << pdf << "a5" << false << false << 8391 << 11906;
        QTest::newRow("pdf, A5 then none") << pdf << "a5" << true << true << 11906 << 16838;
        QTest::newRow("queue, A3 chosen first")
            << QString(Generic) << "a3" << true << false << 16838 << 23811;
        QTest::newRow("queue, A3 then none") << QString(Generic) << "a3" << true << true << 11900 << 16840;
    }

    void chosenPaperOutlastsChangesOfPrinter() {
        QFETCH(QString, printer);
        QFETCH(QString, paper);
        QFETCH(bool, chosenFirst);
        QFETCH(bool, thenNone);
        if (printer.toStdString() != Pdf && !requireServer())
            return;
        QtPrinterCatalog device(docs_.path());
        const std::optional<PaperSpec> chosen = namedPaper(paper.toStdString());
        QVERIFY(chosen.has_value());
        if (chosenFirst)
            device.setPaper(chosen);
        device.setPrinter({Pdf}); // another printer first
        device.setPrinter({printer.toStdString()});
        if (!chosenFirst)
            device.setPaper(chosen);
        if (thenNone)
            device.setPaper(std::nullopt);
        const PageGeometry g = device.printer().pageGeometry();
        QTEST(g.paperWidth, "width");
        QTEST(g.paperHeight, "height");
    }

    // A box outline is one device pixel of the printer's own resolution wide, on paper: its
    // vertical edges a pixel across, its horizontal edges a pixel down.
    void outlineIsOneDevicePixel_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<double>("originPt"); // the printable area's corner on the paper
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::newRow("pdf: 300 dpi") << QString::fromStdString(Pdf) << 0.0 << 300 << 300;
        QTest::newRow("driver names 600 dpi")
            << QString(Driver600) << PrintServer::ResolutionMarginPt << 600 << 600;
        QTest::newRow("driver names 600x300 dpi")
            << QString(Driver600x300) << PrintServer::ResolutionMarginPt << 600 << 300;
        QTest::newRow("driver names none: 300 dpi")
            << QString(NoResolution) << PrintServer::ResolutionMarginPt << 300 << 300;
    }

    void outlineIsOneDevicePixel() {
        QFETCH(QString, printer);
        QFETCH(double, originPt);
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        const std::string name = printer.toStdString();
        if (name != Pdf && !requireServer())
            return;
        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        device.setPrinter({name});
        QtPrinter& p = device.printer();
        if (name != Pdf)
            server_.clearOutput(outputOf(name));
        test::PageByPage(p)
            .outlineBox({1440, 1440, 2880, 2880}, colour::rgb(1, 0, 0))
            .newPage(); // an inch in from the corner
        p.finish();
        QString file = test::QtPrinterProbe::lastSavedFile(p);
        if (name != Pdf) {
            file = outputOf(name);
            QVERIFY2(server_.waitForOutput(printer, file), qPrintable(server_.errorLog()));
        }

        // The dark pixels on a line through the box's left or top edge, rendered without
        // anti-aliasing: where the edge starts and how wide it is, in points.
        constexpr int RenderDpi = 4800;
        constexpr double PtPerPixel = 72.0 / RenderDpi;
        const double edgeAt = originPt + 72;
        const auto edge = [&](Qt::Orientation across) -> std::pair<double, double> {
            const bool horizontal = across == Qt::Horizontal;
            const QRectF area =
                horizontal ? QRectF(edgeAt - 2, edgeAt + 30, 4, 1) : QRectF(edgeAt + 30, edgeAt - 2, 1, 4);
            const QImage image = PdfFile(file).render(1, area, RenderDpi);
            int first = -1, last = -1;
            for (int i = 0; i < (horizontal ? image.width() : image.height()); ++i) {
                if (qGray(horizontal ? image.pixel(i, 0) : image.pixel(0, i)) < 64) {
                    last = i;
                    if (first < 0)
                        first = i;
                }
            }
            if (first < 0)
                return {-1, -1};
            const double start =
                std::floor((horizontal ? area.left() : area.top()) / PtPerPixel) * PtPerPixel;
            return {start + first * PtPerPixel, (last - first + 1) * PtPerPixel};
        };
        const auto [left, leftWidth] = edge(Qt::Horizontal);
        const auto [top, topWidth] = edge(Qt::Vertical);
        QVERIFY2(qAbs(left - edgeAt) <= 2 * PtPerPixel && qAbs(top - edgeAt) <= 2 * PtPerPixel,
                 qPrintable(QStringLiteral("left %1, top %2").arg(left).arg(top)));
        QVERIFY2(qAbs(leftWidth - 72.0 / dpiX) <= 2 * PtPerPixel, qPrintable(QString::number(leftWidth)));
        QVERIFY2(qAbs(topWidth - 72.0 / dpiY) <= 2 * PtPerPixel, qPrintable(QString::number(topWidth)));
    }

    void printerList() {
        if (!requireServer())
            return;
        QtPrinterCatalog before(docs_.path());
        QCOMPARE(before.printer().deviceName(), Pdf); // no default queue: the PDF printer
        QCOMPARE(namesOf(before.printers()),
                 (std::vector<std::string>{Driver600, Driver600x300, Generic, NoResolution, Uneven, Pdf}));
        QCOMPARE(defaultOf(before.printers()), Pdf); // the printer of the first report
        {
            // A process that may start no thread lists the queues where it is.
            zp::test_seam::refuseThreadStartsAfter(0);
            QtPrinterCatalog alone(docs_.path());
            const auto printers = alone.printers();
            zp::test_seam::refuseThreadStartsAfter(-1);
            QCOMPARE(namesOf(printers), namesOf(before.printers()));
        }

        server_.addPdfQueue(QStringLiteral("zdefault"));
        server_.setDefault(QStringLiteral("zdefault"));
        QtPrinterCatalog after(docs_.path());
        QCOMPARE(after.printer().deviceName(), std::string("zdefault"));
        QCOMPARE(namesOf(after.printers()),
                 (std::vector<std::string>{Driver600, Driver600x300, Generic, NoResolution, Uneven,
                                           "zdefault", Pdf}));
        QCOMPARE(defaultOf(after.printers()), std::string("zdefault"));
        server_.remove(QStringLiteral("zdefault"));
        QCOMPARE(QtPrinterCatalog(docs_.path()).printer().deviceName(), Pdf);
    }

    void textAndPosition() {
        QtPrinterCatalog device(docs_.path());
        QtPrinter& p = device.printer();
        const TextFont plainFont{};
        const TextFont bold{10.0f, true, false};
        const TextFont twenty{20.0f, false, false};
        const float plain = p.textWidth("Wide text", plainFont);
        const float height = p.textHeight("W", plainFont);
        QVERIFY(plain > 0 && height > 200 && height < 260); // a 10-point line is about 230 twips
        QVERIFY(p.textWidth("Wide text", bold) > plain);
        QVERIFY(qAbs(p.textHeight("W", twenty) - 2 * height) < 2);
        QVERIFY2(qAbs(p.textWidth("Wide text", twenty) / plain - 2) < 0.01,
                 qPrintable(QString::number(p.textWidth("Wide text", twenty) / plain)));
        QCOMPARE(p.textWidth("", plainFont), 0.0f);
        QVERIFY(p.textWidth("a ", plainFont) > p.textWidth("a", plainFont)); // trailing blanks count

        test::PageByPage(p)
            .drawText(500, 1000, "x", plainFont)
            .outlineBox({10, 20, 30, 40}, colour::rgb(1, 0, 0))
            .newPage();
        p.abandon();
        QVERIFY(filesIn(docs_.path()).isEmpty());
    }

    // Simple Latin text takes a fast path past the full layout; both must print what they measure
    // and stay extractable.
    void textIsExtractable_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "Plain ASCII 123";
        QTest::newRow("latin-1") << QString::fromUtf8("Café crème brûlée");
        QTest::newRow("combining mark") << QString::fromUtf8("Cafe\u0301 noir");
        QTest::newRow("greek") << QString::fromUtf8("Ελληνικά γράμματα");
        QTest::newRow("cyrillic") << QString::fromUtf8("Привет мир");
    }

    void textIsExtractable() {
        QFETCH(QString, text);
        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        QtPrinter& p = device.printer();
        const std::string utf8 = text.toStdString();
        const float measured = p.textWidth(utf8, {});
        test::renderText(p, 1440, 1440, utf8);
        p.finish();
        const PdfFile pdf(test::QtPrinterProbe::lastSavedFile(p));
        const QString found = pdf.text(1).trimmed().normalized(QString::NormalizationForm_C);
        QCOMPARE(found, text.normalized(QString::NormalizationForm_C));
        const QList<PdfFile::Word> words = pdf.words(1);
        QVERIFY(!words.isEmpty());
        QVERIFY(qAbs(words.front().box.left() - 72) < 1.5);
        const double drawnPt = words.back().box.right() - words.front().box.left();
        QVERIFY2(qAbs(drawnPt - measured / 20.0) < 1.5, qPrintable(QString::number(drawnPt)));
    }

    // A cell is fitted by bisection within the bound the device gives for how much a text, "..."
    // or nothing attached, can narrow as it grows: 0 where it never does, more where shaping narrows it (an
    // Arabic letter takes a narrower form once another letter follows). The bound must hold.
    void widthShrinkBound_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("promised");
        QTest::addColumn<bool>("narrows"); // some longer prefix is narrower than a shorter one
        QTest::newRow("kerning pairs") << "AVATAR To. Wa. LT Yo V.V.T.T." << true << false;
        QTest::newRow("latin-1, soft hyphen, no-break space")
            << QString::fromUtf8("Café V­V . brûlée") << true << false;
        QTest::newRow("combining mark") << QString::fromUtf8("Café noir") << false << false;
        QTest::newRow("joining letters") << QString::fromUtf8("بيابيا") << false << true;
        QTest::newRow("lam-alef ligatures") << QString::fromUtf8("لالالا") << false << true;
        // Long enough that the promise comes from the face's pairs, not the text's glyphs.
        QString note;
        while (note.size() < 2000)
            note += QString::fromUtf8("Wavy LT-To. ÀVÅ «Yo» fi ffl ¿Té? ");
        QTest::newRow("long latin-1 note") << note << true << false;
        QTest::newRow("long note, one combining mark at its end")
            << note + QString::fromUtf8("e\u0301") << false << false;
    }

    void widthShrinkBound() {
        QFETCH(QString, text);
        QFETCH(bool, promised);
        QFETCH(bool, narrows);
        QtPrinterCatalog device(docs_.path());
        QtPrinter& p = device.printer();
        const std::string utf8 = text.toStdString();
        const std::vector<std::size_t> ends = utf8::characterEnds(utf8);
        for (const bool bold : {false, true}) {
            for (const std::string ending : {"...", ""}) {
                const TextFont font{10.0f, bold, false};
                const float bound = p.widthShrinkBound(utf8, ending, font);
                QCOMPARE(bound == 0.0f, promised);
                QVERIFY(std::isfinite(bound));
                // The largest amount by which a longer prefix falls below a shorter one.
                float widest = 0;
                float deepestShrink = 0;
                for (const std::size_t end : ends) {
                    const float width = p.textWidth(utf8.substr(0, end) + ending, font);
                    deepestShrink = std::max(deepestShrink, widest - width);
                    widest = std::max(widest, width);
                }
                QCOMPARE(deepestShrink > 0, narrows);
                QVERIFY2(deepestShrink <= bound || deepestShrink == 0,
                         qPrintable(QStringLiteral("shrinks by %1, bound %2").arg(deepestShrink).arg(bound)));
            }
        }
    }

    void invalidValues_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<std::function<void(QtPrinterCatalog&)>>("action");
        using Action = std::function<void(QtPrinterCatalog&)>;
        QTest::newRow("orientation 0")
            << 380 << Action([](QtPrinterCatalog& d) { d.printer().setOrientation(0); });
        QTest::newRow("orientation 3")
            << 380 << Action([](QtPrinterCatalog& d) { d.printer().setOrientation(3); });
        QTest::newRow("copies 0") << 380 << Action([](QtPrinterCatalog& d) { d.printer().setCopies(0); });
        QTest::newRow("copies 10000")
            << 380 << Action([](QtPrinterCatalog& d) { d.printer().setCopies(10000); });
        QTest::newRow("font size 0") << 380 << Action([](QtPrinterCatalog& d) {
            test::renderText(d.printer(), 0, 0, "x", TextFont{0.0f, false, false});
        });
        QTest::newRow("font size 0, measured") << 380 << Action([](QtPrinterCatalog& d) {
            (void)d.printer().textWidth("x", TextFont{0.0f, false, false});
        });
        QTest::newRow("mouse pointer 5")
            << 380
            << Action([](QtPrinterCatalog& d) { d.screen().setMousePointer(static_cast<MousePointer>(5)); });
        QTest::newRow("unknown printer")
            << 483 << Action([](QtPrinterCatalog& d) { d.setPrinter({"no-such-queue"}); });
    }

    void invalidValues() {
        QFETCH(int, number);
        QFETCH(std::function<void(QtPrinterCatalog&)>, action);
        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        expectFailure([&] { action(device); }, {number, QString()});
        QVERIFY(!test::QtPrinterProbe::hasDocument(device.printer())); // a refused value opens no document
        QCOMPARE(device.printer().deviceName(), Pdf);
    }

    void printSettingsResetWithPrinter() {
        QtPrinterCatalog device(docs_.path());
        QtPrinter& p = device.printer();
        p.setOrientation(OrientationLandscape);
        device.setPrinter({Pdf});
        QCOMPARE(&device.printer(), &p); // the same object, so references stay valid
        const PageGeometry g = p.pageGeometry();
        QVERIFY(g.paperWidth < g.paperHeight);
    }

    void queueFailures_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("inDescription");
        QTest::newRow("setPrinter to a deleted queue") << "deleted before setPrinter" << 483 << "gone";
        QTest::newRow("current queue deleted") << "deleted after setPrinter" << 483 << "gone";
        QTest::newRow("queue deleted while drawing") << "deleted while drawing" << 483 << "gone";
        QTest::newRow("queue rejects jobs") << "rejecting" << 482 << "not accepting";
        QTest::newRow("queue starts rejecting while drawing")
            << "rejecting while drawing" << 482 << "not accepting";
    }

    void queueFailures() {
        QFETCH(QString, scenario);
        QFETCH(int, number);
        QFETCH(QString, inDescription);
        if (!requireServer())
            return;
        const QString queue = QStringLiteral("gone");
        server_.addPdfQueue(queue);
        QtPrinterCatalog device(docs_.path());
        QtPrinter& p = device.printer();
        std::function<void()> action = [&] {
            drawTwoPages(p);
            p.finish();
        };
        if (scenario == QLatin1String("deleted before setPrinter")) {
            server_.remove(queue);
            action = [&] { device.setPrinter({"gone"}); };
        } else {
            device.setPrinter({"gone"});
            if (scenario == QLatin1String("deleted after setPrinter"))
                server_.remove(queue);
            else if (scenario == QLatin1String("rejecting"))
                server_.rejectJobs(queue);
            else {
                drawTwoPages(p);
                if (scenario == QLatin1String("deleted while drawing"))
                    server_.remove(queue);
                else
                    server_.rejectJobs(queue);
                action = [&] { p.finish(); };
            }
        }
        expectFailure(action, {number, inDescription});
        QVERIFY(!test::QtPrinterProbe::hasDocument(p)); // the next document starts clean
        QVERIFY(QString::fromStdString(p.deviceName()) == queue ||
                scenario.contains(QLatin1String("before")));
        if (scenario.contains(QLatin1String("reject")))
            server_.remove(queue);
    }

    void disabledQueueHoldsTheJob() {
        if (!requireServer())
            return;
        const QString queue = QStringLiteral("paused");
        const QString out = server_.addPdfQueue(queue);
        server_.disable(queue);
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({"paused"});
        drawTwoPages(device.printer());
        device.printer().finish(); // held, not refused
        QVERIFY(test::QtPrinterProbe::lastJobId(device.printer()) > 0);
        QCOMPARE(server_.activeJobs(queue), 1);
        QVERIFY(!QFileInfo::exists(out));
        server_.enable(queue);
        QVERIFY(server_.waitForOutput(queue, out));
        QCOMPARE(PdfFile(out).pageCount(), 2);
        server_.remove(queue);
    }

    void userIsToldWhereTheDocumentWent_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("queueState"); // "enabled", "stopped" or "stopped, saying why"
        QTest::addColumn<QString>("notice");     // %1: the saved file
        QTest::newRow("pdf saved") << QString::fromStdString(Pdf) << ""
                                   << "saved %1";
        QTest::newRow("queue prints at once") << "told"
                                              << "enabled"
                                              << "";
        QTest::newRow("queue stopped") << "told"
                                       << "stopped"
                                       << "waiting told|Told report|the printer is stopped (Paused)";
        QTest::newRow("queue stopped, saying why")
            << "told"
            << "stopped, saying why"
            << "waiting told|Told report|the printer is stopped (Out of paper)";
    }

    void userIsToldWhereTheDocumentWent() {
        QFETCH(QString, printer);
        QFETCH(QString, queueState);
        QFETCH(QString, notice);
        if (!queueState.isEmpty()) {
            if (!requireServer())
                return;
            server_.addPdfQueue(printer);
            if (queueState == QLatin1String("stopped"))
                server_.disable(printer);
            else if (queueState == QLatin1String("stopped, saying why"))
                server_.disable(printer, QStringLiteral("Out of paper"));
        }
        RecordingNotifier notifier;
        QtPrinterCatalog device(docs_.path());
        device.setNotifier(&notifier);
        device.setJobName("Told report");
        device.setPrinter({printer.toStdString()});
        drawTwoPages(device.printer());
        device.printer().finish();
        if (notice.contains(QLatin1String("%1")))
            notice = notice.arg(test::QtPrinterProbe::lastSavedFile(device.printer()));
        const std::vector<std::string> expected =
            notice.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{notice.toStdString()};
        QCOMPARE(notifier.notices(), expected);
        if (!queueState.isEmpty())
            server_.remove(printer);
    }

    void abandonedDocumentIsNeverPrinted() {
        if (!requireServer())
            return;
        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        for (const std::string& printer : {std::string(Generic), Pdf}) {
            device.setPrinter({printer});
            QtPrinter& p = device.printer();
            drawTwoPages(p);
            p.abandon();
            QVERIFY(!test::QtPrinterProbe::hasDocument(p));
            server_.clearOutput(genericOut_);
            test::renderText(p, 0, 0, "Only this");
            p.finish();
            const QString file = printer == Pdf ? test::QtPrinterProbe::lastSavedFile(p) : genericOut_;
            if (printer != Pdf)
                QVERIFY(server_.waitForOutput(QLatin1String(Generic), file));
            const PdfFile pdf(file);
            QCOMPARE(pdf.pageCount(), 1);
            QVERIFY(pdf.text(1).contains(QLatin1String("Only this")));
            QVERIFY(!pdf.text(1).contains(QLatin1String("Page one")));
        }
        QCOMPARE(filesIn(folder.path()).size(), 1);

        // A device that goes away with a document open drops it too.
        const int jobs = test::QtPrinterProbe::lastJobId(device.printer());
        {
            QtPrinterCatalog leaving(folder.path());
            drawTwoPages(leaving.printer());
            leaving.setPrinter({Generic});
            drawTwoPages(leaving.printer());
        }
        QCOMPARE(filesIn(folder.path()).size(), 1);
        QCOMPARE(server_.activeJobs(QLatin1String(Generic)), 0);
        server_.clearOutput(genericOut_);
        device.setPrinter({Generic});
        test::renderText(device.printer(), 0, 0, "Next job");
        device.printer().finish();
        QCOMPARE(test::QtPrinterProbe::lastJobId(device.printer()), jobs + 1); // no job in between
    }

    void pdfFolderNotWritable_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("folder is a file") << "file";
        QTest::newRow("folder below a file") << "below file";
        QTest::newRow("read-only folder") << "read-only";
    }

    void pdfFolderNotWritable() {
        QFETCH(QString, setup);
        QTemporaryDir base;
        QString folder = base.filePath(QStringLiteral("docs"));
        std::optional<ReadOnlyMount> readOnly;
        if (setup == QLatin1String("read-only")) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (::geteuid() == 0) {
                // Root writes into folders whatever their mode; not into a read-only mount.
                readOnly.emplace(folder);
                if (!readOnly->mounted())
                    QSKIP("root writes into read-only folders, and no private read-only mount can be made");
            }
        } else {
            QFile file(base.filePath(QStringLiteral("docs")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (setup == QLatin1String("below file"))
                folder += QStringLiteral("/inner");
        }
        QtPrinterCatalog device(folder);
        device.setJobName("Report");
        expectFailure([&] { drawTwoPages(device.printer()); }, {75, folder});
        QVERIFY(!test::QtPrinterProbe::hasDocument(device.printer()));
        QCOMPARE(filesIn(base.path()),
                 setup == QLatin1String("read-only") ? QStringList() : QStringList{"docs"});
        if (setup == QLatin1String("read-only")) {
            QVERIFY(filesIn(folder).isEmpty());
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    // A write that fails half-way (a full disk; here the file size limit) fails the end of the
    // document, naming the file, and leaves nothing behind.
    void pdfWriteFailsHalfway() {
        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        device.setJobName("Big");
        QtPrinter& p = device.printer();
        test::PageByPage pages(p);
        for (int page = 0; page < 40; ++page) {
            for (int line = 0; line < 50; ++line)
                pages.drawText(0, float(line * 280),
                               "A line of text that fills the page, line after line, page after page " +
                                   std::to_string(page * 100 + line));
            pages.newPage();
        }
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &original), 0);
        rlimit small = original;
        small.rlim_cur = 8 * 1024; // well short of the document, however well it compresses
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        expectFailure([&] { p.finish(); }, {75, folder.filePath(QStringLiteral("Big.pdf"))});
        ::setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, SIG_DFL);
        QVERIFY(!test::QtPrinterProbe::hasDocument(p));
        QVERIFY(filesIn(folder.path()).isEmpty());
        qInfo("%s", lastDescription.c_str());
    }

    void jobNameNamesTheFile_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Quarterly report"
                               << "Quarterly report.pdf";
        QTest::newRow("empty") << ""
                               << "ZorvanePrint report.pdf";
        QTest::newRow("blanks only") << "   "
                                     << "ZorvanePrint report.pdf";
        QTest::newRow("parent folders") << "../../x"
                                        << "___.._x.pdf";
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << "_etc_passwd.pdf";
        QTest::newRow("dot dot") << ".."
                                 << "ZorvanePrint report.pdf";
        QTest::newRow("hidden file") << ".profile"
                                     << "_profile.pdf";
        QTest::newRow("backslashes and colons") << "C:\\x\\y"
                                                << "C__x_y.pdf";
        QTest::newRow("control characters") << "a\nb\tc\x01"
                                            << "a_b_c_.pdf";
        QTest::newRow("direction override") << QString::fromUtf8("abc\u202Efdp.exe") << "abcfdp.exe.pdf";
        QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(200, QLatin1Char('x')) + ".pdf";
        QTest::newRow("long, multibyte")
            << QString(150, QChar(0x00E9)) << QString(100, QChar(0x00E9)) + ".pdf";
    }

    void jobNameNamesTheFile() {
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QTemporaryDir folder;
        QtPrinterCatalog device(folder.path());
        device.setJobName(title.toStdString());
        test::renderText(device.printer(), 0, 0, "Hello");
        device.printer().finish();
        const QFileInfo saved(test::QtPrinterProbe::lastSavedFile(device.printer()));
        QCOMPARE(saved.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        QCOMPARE(saved.fileName(), fileName);
        QCOMPARE(filesIn(folder.path()), QStringList{fileName});
        // The title entry follows the same rule (its cases are DocumentTitle's).
        const std::string utf8 = title.toStdString();
        QCOMPARE(PdfFile(saved.absoluteFilePath()).title(), DocumentTitle(utf8).metadataTitle());
    }

    void pdfPrinterNeverOverwrites() {
        QTemporaryDir folder;
        QFile existing(folder.filePath(QStringLiteral("Report.pdf")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();
        QtPrinterCatalog device(folder.path());
        device.setJobName("Report");
        for (int i = 0; i < 2; ++i) {
            test::renderText(device.printer(), 0, 0, "Hello");
            device.printer().finish();
        }
        QCOMPARE(QFileInfo(test::QtPrinterProbe::lastSavedFile(device.printer())).fileName(),
                 QStringLiteral("Report (3).pdf"));
        QStringList expected{"Report (2).pdf", "Report (3).pdf", "Report.pdf"};
        QCOMPARE(filesIn(folder.path()), expected);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("keep me"));
    }

    void printPalette_data() {
        QTest::addColumn<Colour>("value");
        QTest::addColumn<QColor>("printed");
        QTest::newRow("rgb, red alone") << colour::rgb(1, 0, 0) << QColor(1, 0, 0);
        QTest::newRow("light grey") << colour::rgb(245, 245, 245) << QColor(245, 245, 245);
        QTest::newRow("blue") << colour::rgb(0, 0, 255) << QColor(0, 0, 255);
        QTest::newRow("button face") << colour::ButtonFace << QColor(240, 240, 240);
        QTest::newRow("button shadow") << colour::ButtonShadow << QColor(160, 160, 160);
        QTest::newRow("window: white paper") << Colour(ColourRole::Window) << QColor(255, 255, 255);
        QTest::newRow("window text") << Colour(ColourRole::WindowText) << QColor(0, 0, 0);
        QTest::newRow("menu bar, the last role") << Colour(ColourRole::MenuBar) << QColor(240, 240, 240);
    }

    void printPalette() {
        QFETCH(Colour, value);
        QTEST(PrintPalette::colour(value), "printed");
    }

    void screen() {
        QtPrinterCatalog device(docs_.path());
        Screen& s = device.screen();
        QCOMPARE(s.twipsPerPixelX(), float(1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
        s.setMousePointer(MousePointer::Busy);
        s.setMousePointer(MousePointer::Busy);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        s.setMousePointer(MousePointer::Default);
        QVERIFY(!QGuiApplication::overrideCursor()); // set once, restored once
        s.setMousePointer(MousePointer::Default);
        QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor)); // someone else's
        s.setMousePointer(MousePointer::Default);
        QVERIFY(QGuiApplication::overrideCursor()); // not ours to restore
        QGuiApplication::restoreOverrideCursor();
    }

    // A scheduler that takes connections but never answers costs a bounded wait, then a failure.
    void serverFrozen() {
        if (!requireServer())
            return;
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({Generic});
        server_.pause();
        QElapsedTimer waited;
        waited.start();
        expectFailure([&] { drawTwoPages(device.printer()); }, {482, QStringLiteral("did not answer")});
        server_.resume();
        qInfo("frozen server answered after %lld ms: %s", waited.elapsed(), lastDescription.c_str());
        QVERIFY(!test::QtPrinterProbe::hasDocument(device.printer()));
    }

    // Last: it stops the server.
    void serverStopped() {
        if (!requireServer())
            return;
        QtPrinterCatalog device(docs_.path());
        device.setPrinter({Generic});
        server_.stop();
        QCOMPARE(namesOf(device.printers()), std::vector<std::string>{Pdf});
        expectFailure([&] { drawTwoPages(device.printer()); }, {482, QStringLiteral("is not running")});
        QVERIFY(!test::QtPrinterProbe::hasDocument(device.printer()));
        expectFailure([&] { device.setPrinter({Uneven}); }, {483, QStringLiteral("cannot be reached")});
        QCOMPARE(QtPrinterCatalog(docs_.path()).printer().deviceName(), Pdf);
        QVERIFY(server_.start(&whyNot_));
        drawTwoPages(device.printer());
        server_.clearOutput(genericOut_);
        device.printer().finish();
        QVERIFY(server_.waitForOutput(QLatin1String(Generic), genericOut_));
    }
};

QTEST_MAIN(QtPrinterCatalogTest)
#include "tst_QtPrinterCatalog.moc"
