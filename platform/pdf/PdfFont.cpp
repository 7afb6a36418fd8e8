#include "platform/pdf/PdfFont.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/pdf/PdfSyntax.h"

#include <QChar>
#include <QCryptographicHash>
#include <QList>
#include <algorithm>
#include <cmath>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <map>
#include <mutex>
#include <span>

namespace zp {

namespace {

// What a PDF needs of a face to draw and measure it; the layout tables stay behind, since the
// glyphs come shaped. The hinting stays: the preview's renderer hints glyphs at screen sizes, and
// unhinted ones come out a pixel off where the printed page's renderer puts them.
// A variable face's own tables come too, so that the subset is made of the instance shaped.
constexpr const char* TrueTypeTables[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf",
                                          "cmap", "name", "OS/2", "post", "cvt ", "fpgm",
                                          "prep", "fvar", "avar", "gvar", "HVAR", "MVAR"};
constexpr const char* CffTables[] = {"head", "hhea", "maxp", "hmtx", "CFF ", "cmap", "name", "OS/2", "post"};

std::uint32_t readUint(const QByteArray& table, qsizetype offset, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | std::uint8_t(table[offset + i]);
    return value;
}

int readInt16(const QByteArray& table, int offset) {
    if (table.size() < offset + 2)
        return 0;
    return std::int16_t(readUint(table, offset, 2));
}

hb_tag_t tagOf(const char* name) {
    return hb_tag_from_string(name, 4);
}

constexpr qsizetype LocaFormatAt = 50, GlyphCountAt = 4; // in head, in maxp

bool outlinesWhole(const QRawFont& face, const QByteArray& head) {
    const QByteArray maxp = face.fontTable("maxp");
    if (maxp.size() < GlyphCountAt + 2 || face.fontTable("hmtx").isEmpty() ||
        face.fontTable("cmap").isEmpty())
        return false;
    if (!face.fontTable("CFF ").isEmpty())
        return true;
    // Every glyph's outline lies inside glyf: the last of loca's numGlyphs + 1 offsets is within it.
    const QByteArray loca = face.fontTable("loca"), glyf = face.fontTable("glyf");
    const int entry = readUint(head, LocaFormatAt, 2) == 0 ? 2 : 4;
    const qsizetype glyphs = readUint(maxp, GlyphCountAt, 2);
    if (glyf.isEmpty() || glyphs == 0 || loca.size() < (glyphs + 1) * entry)
        return false;
    const qsizetype end = qsizetype(readUint(loca, glyphs * entry, entry)) * (entry == 2 ? 2 : 1);
    return end <= glyf.size();
}

// Releases its blob reference on scope exit, also when an exception leaves the scope.
struct BlobOwner {
    hb_blob_t* blob;
    ~BlobOwner() { hb_blob_destroy(blob); }
};

} // namespace

struct PdfFont::Face {
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    // The font is still null when the constructor throws before creating it; HarfBuzz's destroy
    // functions accept null.
    ~Face() {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
};

bool PdfFont::embeddable(const QRawFont& face) {
    // Qt's stand-in face (boxes for text no font has) has no tables, and no family to ask for.
    const QByteArray head = face.isValid() ? face.fontTable("head") : QByteArray();
    if (head.size() < LocaFormatAt + 2)
        return false;
    // Once a process for each face, by one thread at a time: its outline tables are megabytes (a
    // CJK face's), and every page thread meets the same faces at once.
    static std::mutex mutex;
    static std::map<QByteArray, bool> known;
    const QByteArray key = keyOf(face);
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    return known.emplace(key, outlinesWhole(face, head)).first->second;
}

QByteArray PdfFont::keyOf(const QRawFont& face) {
    QByteArray head = face.isValid() ? face.fontTable("head") : QByteArray();
    if (head.isEmpty())
        throw failures::fontNotEmbeddable(face.isValid() ? face.familyName().toStdString() : std::string(),
                                          "the face has no tables");
    QByteArray key = face.familyName().toUtf8();
    key += '\0';
    key += face.styleName().toUtf8();
    key += '\0';
    key += head;
    return key;
}

PdfFont::PdfFont(const QRawFont& raw)
    : face_(std::make_unique<Face>()) {
    if (!embeddable(raw))
        throw failures::fontNotEmbeddable(raw.isValid() ? raw.familyName().toStdString() : std::string(),
                                          raw.isValid() && !raw.fontTable("head").isEmpty()
                                              ? "its outlines cannot be read"
                                              : "the face has no tables");
    const bool cff = !raw.fontTable("CFF ").isEmpty();
    outlines_ = cff ? Outlines::Cff : Outlines::TrueType;
    // The face is put together again from its tables, whatever file (or collection) it came
    // from, so the subsetter sees one plain font.
    hb_face_t* builder = hb_face_builder_create();
    QByteArray head;
    for (const char* name :
         cff ? std::span<const char* const>(CffTables) : std::span<const char* const>(TrueTypeTables)) {
        const QByteArray table = raw.fontTable(name);
        if (table.isEmpty())
            continue;
        if (qstrcmp(name, "head") == 0)
            head = table;
        hb_blob_t* blob = hb_blob_create(table.constData(), unsigned(table.size()), HB_MEMORY_MODE_DUPLICATE,
                                         nullptr, nullptr);
        hb_face_builder_add_table(builder, tagOf(name), blob);
        hb_blob_destroy(blob);
    }
    const BlobOwner file{hb_face_reference_blob(builder)};
    hb_face_destroy(builder);
    face_->face = hb_face_create(file.blob, 0);
    const unsigned upem = hb_face_get_upem(face_->face);
    const unsigned glyphs = hb_face_get_glyph_count(face_->face);
    if (head.isEmpty() || glyphs == 0 || upem == 0)
        throw failures::fontNotEmbeddable(raw.familyName().toStdString(), "its tables cannot be read");
    face_->font = hb_font_create(face_->face);
    pinInstance(raw);
    hb_font_make_immutable(face_->font);
    const double toText = 1000.0 / double(upem);

    widths_.resize(glyphs);
    for (unsigned g = 0; g < glyphs; ++g)
        widths_[g] = std::llround(double(hb_font_get_glyph_h_advance(face_->font, g)) * toText * 1000.0);

    unicode_.assign(glyphs, 0);
    hb_set_t* codes = hb_set_create();
    hb_face_collect_unicodes(face_->face, codes);
    for (hb_codepoint_t u = HB_SET_VALUE_INVALID; hb_set_next(codes, &u);) {
        hb_codepoint_t g = 0;
        // The lowest character of a glyph stands for it (the face's own, not a compatibility form).
        if (hb_font_get_nominal_glyph(face_->font, u, &g) && g < glyphs && unicode_[g] == 0)
            unicode_[g] = char32_t(u);
    }
    hb_set_destroy(codes);
    // A glyph the face reaches only through a presentation form (an Arabic letter's initial,
    // medial, final or isolated form) is that letter as shaped text holds it.
    for (char32_t& u : unicode_) {
        const QChar::Decomposition tag = QChar::decompositionTag(u);
        if (tag == QChar::Initial || tag == QChar::Medial || tag == QChar::Final || tag == QChar::Isolated) {
            const QList<uint> letter = QChar::decomposition(u).toUcs4();
            if (letter.size() == 1)
                u = char32_t(letter.front());
        }
    }

    char name[128];
    unsigned length = sizeof name;
    hb_ot_name_get_utf8(face_->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    for (unsigned i = 0; i < length; ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            postScriptName_ += c;
    }
    if (postScriptName_.isEmpty())
        postScriptName_ = "Font";

    const auto metric = [&](hb_ot_metrics_tag_t tag, double fallback) {
        hb_position_t p = 0;
        return hb_ot_metrics_get_position(face_->font, tag, &p) ? std::llround(double(p) * toText)
                                                                : std::llround(fallback);
    };
    const long long ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800);
    const long long descent = metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200);
    const long long capHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT, double(ascent));
    const double slant = double(hb_style_get_value(face_->font, HB_STYLE_TAG_SLANT_ANGLE));
    const double weight = double(hb_style_get_value(face_->font, HB_STYLE_TAG_WEIGHT));
    const QByteArray post = raw.fontTable("post");
    const bool fixedPitch = post.size() >= 16 && (post[12] | post[13] | post[14] | post[15]) != 0;
    int flags = 32; // nonsymbolic: the glyphs are of the standard Latin set or beyond it
    if (fixedPitch)
        flags |= 1;
    if (slant != 0)
        flags |= 64;
    descriptor_ = "/Flags ";
    PdfSyntax::appendInt(descriptor_, flags);
    descriptor_ += " /FontBBox [";
    for (int offset : {36, 38, 40, 42}) {
        PdfSyntax::appendInt(descriptor_, std::llround(readInt16(head, offset) * toText));
        descriptor_ += offset == 42 ? "]" : " ";
    }
    descriptor_ += " /ItalicAngle ";
    PdfSyntax::appendMilli(descriptor_, PdfSyntax::toMilli(slant));
    descriptor_ += " /Ascent ";
    PdfSyntax::appendInt(descriptor_, ascent);
    descriptor_ += " /Descent ";
    PdfSyntax::appendInt(descriptor_, descent);
    descriptor_ += " /CapHeight ";
    PdfSyntax::appendInt(descriptor_, capHeight);
    // No face says how thick its stems are; this is the usual estimate from its weight.
    descriptor_ += " /StemV ";
    PdfSyntax::appendInt(descriptor_, std::llround(10 + 220 * (weight - 50) / 900));
}

// A variable face is shaped (by FreeType, for Qt) as the named instance of its style, or failing
// one at its weight: its widths are read there, and its subset is made of that instance alone.
void PdfFont::pinInstance(const QRawFont& raw) {
    unsigned axes = hb_ot_var_get_axis_count(face_->face);
    if (axes == 0)
        return;
    std::vector<hb_ot_var_axis_info_t> info(axes);
    hb_ot_var_get_axis_infos(face_->face, 0, &axes, info.data());
    std::vector<float> coords(axes);
    for (unsigned i = 0; i < axes; ++i)
        coords[i] = info[i].default_value;
    const QByteArray style = raw.styleName().toUtf8();
    bool named = false;
    for (unsigned k = 0; k < hb_ot_var_get_named_instance_count(face_->face) && !named; ++k) {
        char name[128];
        unsigned length = sizeof name;
        hb_ot_name_get_utf8(face_->face, hb_ot_var_named_instance_get_subfamily_name_id(face_->face, k),
                            HB_LANGUAGE_INVALID, &length, name);
        if (QByteArray(name, qsizetype(length)) == style) {
            unsigned count = axes;
            hb_ot_var_named_instance_get_design_coords(face_->face, k, &count, coords.data());
            named = true;
        }
    }
    for (unsigned i = 0; i < axes && !named; ++i)
        if (info[i].tag == HB_OT_TAG_VAR_AXIS_WEIGHT)
            coords[i] = std::clamp(float(raw.weight()), info[i].min_value, info[i].max_value);
    hb_font_set_var_coords_design(face_->font, coords.data(), axes);
    for (unsigned i = 0; i < axes; ++i)
        instance_.emplace_back(info[i].tag, coords[i]);
}

PdfFont::~PdfFont() = default;

PdfFont::Subset PdfFont::subset(const std::vector<bool>& used) const {
    Subset out;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw std::bad_alloc();
    for (const auto& [axis, value] : instance_)
        hb_subset_input_pin_axis_location(input, face_->face, axis, value);
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    hb_set_add(keep, 0);
    std::uint32_t last = 0;
    for (std::uint32_t g = 0; g < used.size() && g < widths_.size(); ++g)
        if (used[g]) {
            hb_set_add(keep, g);
            last = g;
        }
    // A CFF font has no map from character ids to glyphs: its glyphs keep their numbers.
    unsigned flags = HB_SUBSET_FLAGS_DEFAULT;
    if (outlines_ == Outlines::Cff)
        flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input, flags);
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face_->face, input);
    hb_subset_input_destroy(input);
    hb_face_t* result = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr;
    if (!result) {
        hb_subset_plan_destroy(plan);
        throw failures::fontNotEmbeddable(postScriptName_.toStdString(), "its subset cannot be made");
    }
    {
        const BlobOwner blob{hb_face_reference_blob(result)};
        unsigned size = 0;
        const char* data = hb_blob_get_data(blob.blob, &size);
        out.fontFile = QByteArray(data, qsizetype(size));
    }
    hb_face_destroy(result);
    if (outlines_ == Outlines::TrueType) {
        const hb_map_t* oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan);
        out.cidToGid.reserve(qsizetype(2 * (last + 1)));
        for (std::uint32_t cid = 0; cid <= last; ++cid) {
            const hb_codepoint_t g = hb_map_get(oldToNew, cid);
            const std::uint32_t gid = g == HB_MAP_VALUE_INVALID ? 0 : g;
            out.cidToGid.append(char(gid >> 8));
            out.cidToGid.append(char(gid & 0xFF));
        }
    }
    hb_subset_plan_destroy(plan);

    // Widths in runs of consecutive glyphs: "3 [556.152 500] 40 [278]".
    QByteArray tag;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (std::uint32_t g = 0; g <= last && g < used.size(); ++g) {
        if (!used[g])
            continue;
        if (g == 0 || !used[g - 1]) {
            if (!out.widths.isEmpty())
                out.widths += "] ";
            PdfSyntax::appendInt(out.widths, g);
            out.widths += " [";
        } else {
            out.widths += ' ';
        }
        PdfSyntax::appendMilli(out.widths, widths_[g]);
        const char bytes[4] = {char(g >> 24), char(g >> 16), char(g >> 8), char(g)};
        hash.addData(QByteArrayView(bytes, 4));
    }
    if (!out.widths.isEmpty())
        out.widths += ']';

    // Six capitals that differ with the glyphs kept, the same for the same glyphs.
    const QByteArray digest = hash.result();
    for (int i = 0; i < 6; ++i)
        tag += char('A' + std::uint8_t(digest[i]) % 26);
    out.baseName = tag + '+' + postScriptName_;
    out.descriptor = descriptor_;

    // Character ids to text, a hundred to a block as CMaps allow.
    std::vector<std::uint32_t> mapped;
    for (std::uint32_t g = 0; g <= last && g < used.size(); ++g)
        if (used[g] && unicode_[g] != 0)
            mapped.push_back(g);
    QByteArray& cmap = out.toUnicode;
    cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (std::size_t i = 0; i < mapped.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, mapped.size() - i);
        PdfSyntax::appendInt(cmap, std::int64_t(n));
        cmap += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            cmap += '<';
            PdfSyntax::appendHex4(cmap, mapped[k]);
            cmap += "> <";
            const char32_t u = unicode_[mapped[k]];
            if (u > 0xFFFF) {
                PdfSyntax::appendHex4(cmap, 0xD800 + ((u - 0x10000) >> 10));
                PdfSyntax::appendHex4(cmap, 0xDC00 + ((u - 0x10000) & 0x3FF));
            } else {
                PdfSyntax::appendHex4(cmap, u);
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

} // namespace zp
