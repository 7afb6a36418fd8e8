#include "platform/files/DocumentTitle.h"

#include <QTextBoundaryFinder>

namespace zp {

namespace {

constexpr char16_t DefaultTitle[] = u"ZorvanePrint report";

bool isBidiControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool breaksTheLine(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool unfitForFileName(QChar c) {
    return breaksTheLine(c) || c.category() == QChar::Other_Format || QStringView(u"/\\:*?\"<>|").contains(c);
}

// The title without bidi controls, every other character passed through mapped.
template <typename Map> QString mapped(const QString& title, Map map) {
    QString out;
    out.reserve(title.size());
    for (const QChar c : title)
        if (!isBidiControl(c.unicode()))
            out.append(map(c));
    return out;
}

QString bounded(QString name) {
    name = name.trimmed();
    if (name.toUtf8().size() > DocumentTitle::MaxBytes) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        qsizetype cut = 0;
        for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
            if (QStringView(name).left(next).toUtf8().size() > DocumentTitle::MaxBytes)
                break;
            cut = next;
        }
        name.truncate(cut);
        name = name.trimmed();
    }
    return name;
}

QString orDefault(const QString& name) {
    return name.isEmpty() ? QString::fromUtf16(DefaultTitle) : name;
}

} // namespace

DocumentTitle::DocumentTitle(std::string_view utf8) {
    const QString title = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    display_ =
        orDefault(bounded(mapped(title, [](QChar c) { return breaksTheLine(c) ? QLatin1Char(' ') : c; })));

    // Dots go after the cut, which may end the stem on one.
    QString file = bounded(mapped(title, [](QChar c) { return unfitForFileName(c) ? QLatin1Char('_') : c; }));
    while (file.endsWith(QLatin1Char('.')))
        file.chop(1);
    file = file.trimmed();
    for (QChar& c : file) {
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    fileBaseName_ = orDefault(file);
}

} // namespace zp
