#include "tests/support/PdfFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zp::test {

namespace {
constexpr int ToolTimeoutMs = 20000;
}

PdfFile::PdfFile(QString path)
    : path_(std::move(path)) {}

// The arguments go to the program as a list, without a shell, so a path with blanks needs no
// quoting. Empty output alone does not prove a failure, since a successful run may print nothing.
QString PdfFile::tool(const QString& name, const QStringList& args) const {
    QProcess p;
    p.start(name, args);
    // A program that cannot be started ends up here too, without using up the timeout.
    if (!p.waitForFinished(ToolTimeoutMs)) {
        p.kill();
        // kill() does not wait, so this gives the process a moment to end before p is destroyed.
        p.waitForFinished(1000);
        error_ = name + QStringLiteral(" did not finish (poppler-utils installed?)");
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray PdfFile::contentStream(int page) const {
    const QString json = tool(QStringLiteral("qpdf"),
                              {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                               QStringLiteral("--json-key=qpdf"), QStringLiteral("--json-stream-data=inline"),
                               QStringLiteral("--decode-level=generalized"), path_});
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray pages = root[QStringLiteral("pages")].toArray();
    if (page < 1 || page > pages.size())
        return {};
    const QJsonObject objects = root[QStringLiteral("qpdf")].toArray().at(1).toObject();
    QByteArray joined;
    for (const QJsonValue ref : pages.at(page - 1).toObject()[QStringLiteral("contents")].toArray()) {
        const QJsonObject stream =
            objects[QStringLiteral("obj:") + ref.toString()].toObject()[QStringLiteral("stream")].toObject();
        joined += QByteArray::fromBase64(stream[QStringLiteral("data")].toString().toLatin1());
        joined += '\n';
    }
    return joined;
}

QList<PdfFile::Image> PdfFile::images(int page) const {
    const QString n = QString::number(page);
    const QString listed = tool(QStringLiteral("pdfimages"), {QStringLiteral("-f"), n, QStringLiteral("-l"),
                                                              n, QStringLiteral("-list"), path_});
    QList<Image> found;
    // page num type width height color comp bpc enc interp object ID ...
    for (const QString& line : listed.split(u'\n').mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() < 11)
            continue;
        found << Image{f[2], f[3].toInt(), f[4].toInt(), f[10].toInt()};
    }
    return found;
}

// Given a page range, pdfinfo puts the page number into its lines, as in "Page    2 rot:  90"; the
// patterns for rotation and size rely on that form.
QString PdfFile::info(int page) const {
    const QString n = QString::number(page);
    return tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, path_});
}

int PdfFile::pageCount() const {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const auto m = pages.match(tool(QStringLiteral("pdfinfo"), {path_}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfFile::title() const {
    static const QRegularExpression title(QStringLiteral("^Title:\\s+(.*)$"),
                                          QRegularExpression::MultilineOption);
    const auto m = title.match(tool(QStringLiteral("pdfinfo"), {path_}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Returns -1 when there is no answer, because 0 is the valid result for an unrotated page.
int PdfFile::pageRotation(int page) const {
    static const QRegularExpression rot(QStringLiteral("^Page\\s+\\d+\\s+rot:\\s+(\\d+)"),
                                        QRegularExpression::MultilineOption);
    const auto m = rot.match(info(page));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF PdfFile::pageSize(int page) const {
    static const QRegularExpression size(
        QStringLiteral("^Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+) pts"),
        QRegularExpression::MultilineOption);
    const auto m = size.match(info(page));
    if (!m.hasMatch())
        return {};
    // pdfinfo reports the size as displayed, the rotation applied.
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

QString PdfFile::text(int page) const {
    const QString n = QString::number(page);
    return tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                              QStringLiteral("-layout"), path_, QStringLiteral("-")});
}

// Only words lying wholly inside the box count: with a box from x 0 to 100, a word from 90 to 110
// is left out. Words from different lines are joined by single blanks too.
QString PdfFile::textIn(int page, const QRectF& box) const {
    QStringList found;
    for (const Word& w : words(page))
        if (box.contains(w.box))
            found << w.text;
    return found.join(QLatin1Char(' '));
}

double PdfFile::lineMiddle(int page, const QString& first) const {
    const QList<Word> all = words(page);
    const auto start = std::find_if(all.begin(), all.end(), [&](const Word& w) { return w.text == first; });
    if (start == all.end())
        return std::numeric_limits<double>::quiet_NaN();
    double left = start->box.left(), right = start->box.right();
    for (const Word& w : all)
        if (std::abs(w.box.bottom() - start->box.bottom()) < 0.5) {
            left = std::min(left, w.box.left());
            right = std::max(right, w.box.right());
        }
    return (left + right) / 2;
}

QList<PdfFile::Word> PdfFile::words(int page) const {
    const QString n = QString::number(page);
    const QString xml =
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                           QStringLiteral("-bbox"), path_, QStringLiteral("-")});
    QList<Word> result;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("word")) {
            const auto a = r.attributes();
            const QPointF tl(a.value(QLatin1String("xMin")).toDouble(),
                             a.value(QLatin1String("yMin")).toDouble());
            const QPointF br(a.value(QLatin1String("xMax")).toDouble(),
                             a.value(QLatin1String("yMax")).toDouble());
            result.push_back({r.readElementText(), QRectF(tl, br)});
        }
    }
    return result;
}

QImage PdfFile::render(int page, const QRectF& box, int dotsPerInch) const {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder: ") + dir.errorString();
        return {};
    }
    const double scale = dotsPerInch / 72.0;
    // Rounds outwards so that partly covered pixels are included. QRect's second corner is
    // inclusive, hence the - 1: at 144 dots per inch, x from 10.3 to 20.2 becomes 20.6 to 40.4,
    // thus pixels 20 to 40, a width of 21.
    const QRect px(QPoint(qFloor(box.left() * scale), qFloor(box.top() * scale)),
                   QPoint(qCeil(box.right() * scale) - 1, qCeil(box.bottom() * scale) - 1));
    const QString n = QString::number(page);
    const QString root = dir.filePath(QStringLiteral("page"));
    // Smoothing is off so that edges are not blurred into grey. With -singlefile the output is
    // exactly root plus ".png", with no page number added, which is the name loaded below.
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-f"),
                                      n,
                                      QStringLiteral("-l"),
                                      n,
                                      QStringLiteral("-r"),
                                      QString::number(dotsPerInch),
                                      QStringLiteral("-x"),
                                      QString::number(px.x()),
                                      QStringLiteral("-y"),
                                      QString::number(px.y()),
                                      QStringLiteral("-W"),
                                      QString::number(px.width()),
                                      QStringLiteral("-H"),
                                      QString::number(px.height()),
                                      QStringLiteral("-aa"),
                                      QStringLiteral("no"),
                                      QStringLiteral("-aaVector"),
                                      QStringLiteral("no"),
                                      QStringLiteral("-singlefile"),
                                      QStringLiteral("-png"),
                                      path_,
                                      root});
    // The pixels are loaded into memory here, before dir deletes the folder on return.
    QImage image(root + QStringLiteral(".png"));
    // A message already left by tool() is kept, as it says more than this one.
    if (image.isNull() && error_.isEmpty())
        error_ = QStringLiteral("pdftoppm wrote no image");
    return image.convertToFormat(QImage::Format_RGB32);
}

long PdfFile::darkPixelsApart(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8),
                 gb = b.convertToFormat(QImage::Format_Grayscale8);
    const auto dark = [](const QImage& im, int x, int y) { return im.constScanLine(y)[x] < 128; };
    const auto near = [&](const QImage& im, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < im.width() && y + dy < im.height() &&
                    dark(im, x + dx, y + dy))
                    return true;
        return false;
    };
    long apart = 0;
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x)
            if ((dark(ga, x, y) && !near(gb, x, y)) || (dark(gb, x, y) && !near(ga, x, y)))
                ++apart;
    return apart;
}

} // namespace zp::test
