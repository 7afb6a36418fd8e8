#include "tests/support/PrivateFonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <hb.h>
#include <vector>

namespace zp::test {

const QStringList PrivateFonts::DefaultSans{QStringLiteral("sans-serif"), QStringLiteral("sans"),
                                            QStringLiteral("Sans Serif")};

PrivateFonts::PrivateFonts(const QString& folder, const QStringList& fontDirs, const Preference& preferred) {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const QString& dir : fontDirs)
        xml += "  <dir>" + dir.toHtmlEscaped().toUtf8() + "</dir>\n";
    xml += "  <cachedir>" + QDir(folder).filePath(QStringLiteral("fc-cache")).toHtmlEscaped().toUtf8() +
           "</cachedir>\n";
    // Before the machine's rules, so that theirs only add fallbacks behind it.
    for (const QString& asked : preferred.asked)
        xml += "  <match target=\"pattern\"><test name=\"family\"><string>" + asked.toHtmlEscaped().toUtf8() +
               "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>" +
               preferred.family.toHtmlEscaped().toUtf8() + "</string></edit></match>\n";
    xml += "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    const QString path = QDir(folder).filePath(QStringLiteral("fonts.conf"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size() && f.flush())
        config_ = path;
}

PrivateFonts PrivateFonts::ofFiles(const QString& folder, const QStringList& underFonts,
                                   const Preference& preferred) {
    const QDir linked(QDir(folder).filePath(QStringLiteral("fonts")));
    QStringList missing;
    if (!linked.mkpath(QStringLiteral(".")))
        missing = underFonts;
    else
        for (const QString& file : underFonts) {
            const QString found = find(file);
            const QString link = linked.filePath(QFileInfo(file).fileName());
            if (found.isEmpty() || (!QFileInfo(link).isSymLink() && !QFile::link(found, link)))
                missing.push_back(file);
        }
    PrivateFonts fonts(folder, {linked.path()}, preferred);
    fonts.missing_ = missing;
    return fonts;
}

QProcessEnvironment PrivateFonts::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config_);
    return env;
}

QString PrivateFonts::find(const QString& underFonts) {
    QStringList roots =
        qEnvironmentVariable("ZP_TEST_FONT_ROOTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    roots.push_front(QStringLiteral("/"));
    for (const QString& root : roots) {
        const QString path = QDir(root).filePath(QStringLiteral("usr/share/fonts/") + underFonts);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString PrivateFonts::truncatedCopy(const QString& font, const QString& folder) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(QFile::encodeName(font).constData());
    if (!blob)
        return {};
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb_face_t* builder = hb_face_builder_create();
    std::vector<hb_tag_t> tags(hb_face_get_table_tags(face, 0, nullptr, nullptr));
    unsigned count = unsigned(tags.size());
    hb_face_get_table_tags(face, 0, &count, tags.data());
    const hb_tag_t glyf = HB_TAG('g', 'l', 'y', 'f');
    std::vector<hb_tag_t> order;
    for (hb_tag_t tag : tags) {
        hb_blob_t* table = hb_face_reference_table(face, tag);
        hb_face_builder_add_table(builder, tag, table);
        hb_blob_destroy(table);
        if (tag != glyf)
            order.push_back(tag);
    }
    order.push_back(glyf);
    order.push_back(HB_TAG_NONE);
    hb_face_builder_sort_tables(builder, order.data());
    hb_blob_t* whole = hb_face_reference_blob(builder);
    unsigned size = 0;
    const char* data = hb_blob_get_data(whole, &size);
    hb_blob_t* outlines = hb_face_reference_table(face, glyf);
    const unsigned cut = size - hb_blob_get_length(outlines) / 2;
    hb_blob_destroy(outlines);
    const QString path = QDir(folder).filePath(QStringLiteral("truncated-") + QFileInfo(font).fileName());
    QFile out(path);
    const bool written = hb_blob_get_length(whole) > 0 && out.open(QIODevice::WriteOnly) &&
                         out.write(data, qint64(cut)) == qint64(cut) && out.flush();
    hb_blob_destroy(whole);
    hb_face_destroy(builder);
    hb_face_destroy(face);
    return written ? path : QString();
}

} // namespace zp::test
