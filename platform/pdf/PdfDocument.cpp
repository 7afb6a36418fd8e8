#include "platform/pdf/PdfDocument.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Processors.h"
#include "platform/pdf/PdfDeflate.h"
#include "platform/pdf/PdfDict.h"
#include "platform/pdf/PdfSyntax.h"

#include <QFileDevice>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

namespace {
constexpr qsizetype WriteChunk = 1 << 20;
// Pages held per thread: enough that no worker waits for the writer, few enough that memory
// stays that of a handful of pages.
constexpr std::size_t PagesPerThread = 1;
// Kids of the page tree to a line.
constexpr int KidsPerLine = 16;
} // namespace

// A page being made, and what it became.
struct PdfDocument::Done {
    PdfPage page;
    QByteArray stream; // compressed
    std::vector<std::pair<int, std::vector<std::uint32_t>>> glyphs;
    // The images this page is the first to draw, their streams compressed (alpha empty: opaque).
    struct Image {
        int number;
        std::int32_t width, height;
        QByteArray rgb, alpha;
    };
    std::vector<Image> images;
};

namespace {

// What one thread does with each page: builds its content stream and compresses it, in working
// space of its own that it keeps from page to page.
PdfDocument::Workers::Threads::Runner pageMaker() {
    struct Space {
        PdfDeflate deflate;
        PdfPage::Content content;
    };
    auto space = std::make_shared<Space>();
    return [space](PdfDocument::Done& done) {
        done.page.content(space->content);
        done.page.releaseDrawing();
        done.stream = space->deflate.compress(space->content.stream);
        done.glyphs = std::move(space->content.glyphs);
        for (const PdfPage::NewImage& image : space->content.images)
            done.images.push_back(
                {image.number, image.width, image.height, space->deflate.compress(image.rgb),
                 image.alpha.empty() ? QByteArray() : space->deflate.compress(image.alpha)});
    };
}

} // namespace

PdfDocument::PdfDocument(QIODevice& out, Info info, int threads)
    : out_(out)
    , info_(std::move(info))
    , threads_(threads > 0 ? threads : usableProcessors())
    ,
    // With one thread the pages are made where they are added; threads start as pages queue
    // up, so a short document starts only the few it needs.
    workers_(std::make_unique<Workers>(threads_ == 1 ? 0 : threads_, Workers::Threads::Start::AsJobsCome,
                                       pageMaker, PagesPerThread)) {
    // Numbered first, written last.
    catalog_ = newObject();
    pages_ = newObject();
    resources_ = newObject();
    infoObject_ = newObject();
    // A binary comment after the header tells transfer programs that the file is binary.
    // 1.6: compact (CFF) faces are embedded as OpenType font files.
    write(QByteArrayLiteral("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n"));
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::threads() const {
    return threads_;
}

void PdfDocument::write(const QByteArray& bytes) {
    buffer_ += bytes;
    written_ += bytes.size();
    if (buffer_.size() >= WriteChunk)
        writeBuffered();
}

void PdfDocument::writeBuffered() {
    if (!writeFailure_ && !buffer_.isEmpty() && out_.write(buffer_) != buffer_.size())
        stopWriting(out_.errorString().toStdString());
    buffer_.clear();
}

void PdfDocument::stopWriting(std::string_view reason) {
    if (writeFailure_)
        return;
    const auto* file = qobject_cast<const QFileDevice*>(&out_);
    writeFailure_ = std::make_exception_ptr(failures::fileNotWritable(
        file ? file->fileName().toStdString() : std::string("the PDF output"),
        reason.empty() ? std::string_view("the device took less than it was given") : reason));
}

PdfRef PdfDocument::newObject() {
    offsets_.push_back(-1);
    return PdfRef{int(offsets_.size()), 0};
}

void PdfDocument::beginObject(PdfRef object) {
    // The cross-reference table gives an offset ten digits: an object starting past them could
    // not be found, so the file would be broken. It stops as a failed write does.
    constexpr std::int64_t LastOffset = 9'999'999'999;
    if (written_ > LastOffset)
        stopWriting("the file is larger than its cross-reference table can reach");
    offsets_[std::size_t(object.number - 1)] = written_;
    QByteArray head;
    PdfSyntax::appendInt(head, object.number);
    head += ' ';
    PdfSyntax::appendInt(head, object.generation);
    head += " obj\n";
    write(head);
}

void PdfDocument::writeObject(PdfRef object, const std::function<void(PdfDict&)>& entries) {
    beginObject(object);
    QByteArray body;
    PdfDict::write(body, entries);
    body += "\nendobj\n";
    write(body);
}

void PdfDocument::writeStream(PdfRef object, const QByteArray& compressed,
                              const std::function<void(PdfDict&)>& entries) {
    beginObject(object);
    QByteArray head;
    PdfDict::write(head, [&](PdfDict& d) {
        d.integer("Length", compressed.size()).name("Filter", "FlateDecode");
        if (entries)
            entries(d);
    });
    head += "\nstream\n";
    write(head);
    write(compressed);
    write(QByteArrayLiteral("\nendstream\nendobj\n"));
}

void PdfDocument::addPage(PdfPage page) {
    if (finished_)
        return;
    page.numberFaces();
    page.numberImages(images_);
    workers_->submit(Done{std::move(page), {}, {}, {}}, [this](Done& done) { writeDone(done); });
}

void PdfDocument::writeDone(Done& done) {
    for (auto& [font, ids] : done.glyphs) {
        if (used_.size() <= std::size_t(font))
            used_.resize(std::size_t(font) + 1);
        std::vector<bool>& used = used_[std::size_t(font)];
        if (!ids.empty() && used.size() <= ids.back())
            used.resize(ids.back() + 1);
        for (std::uint32_t g : ids)
            used[g] = true;
    }
    for (std::size_t i = 0; i < done.images.size(); ++i)
        writeImage(done, i);
    const PdfRef contents = newObject();
    writeStream(contents, done.stream);
    done.stream = QByteArray();
    contents_.push_back({contents, done.page.geometry().paper});
    writePageObject(contents, done.page.geometry().paper);
}

// An image XObject of 8-bit RGB, with a soft mask of its alpha unless it is opaque.
void PdfDocument::writeImage(const Done& done, std::size_t index) {
    const Done::Image& image = done.images[index];
    const auto entries = [&](PdfDict& d, std::string_view space) {
        d.name("Type", "XObject")
            .name("Subtype", "Image")
            .integer("Width", image.width)
            .integer("Height", image.height)
            .name("ColorSpace", space)
            .integer("BitsPerComponent", 8)
            .entries("/Interpolate true");
    };
    std::optional<PdfRef> mask;
    if (!image.alpha.isEmpty()) {
        mask = newObject();
        writeStream(*mask, image.alpha, [&](PdfDict& d) { entries(d, "DeviceGray"); });
    }
    const PdfRef object = newObject();
    writeStream(object, image.rgb, [&](PdfDict& d) {
        entries(d, "DeviceRGB");
        if (mask)
            d.ref("SMask", *mask);
    });
    if (imageObjects_.size() <= std::size_t(image.number))
        imageObjects_.resize(std::size_t(image.number) + 1);
    imageObjects_[std::size_t(image.number)] = object;
}

void PdfDocument::writePageObject(PdfRef contents, QSizeF paper) {
    const PdfRef page = newObject();
    writeObject(page, [&](PdfDict& d) { pageEntries(d, pages_, resources_, contents, paper); });
    pageObjects_.push_back(page);
}

void PdfDocument::pageEntries(PdfDict& d, PdfRef parent, PdfRef resources, PdfRef contents, QSizeF paper) {
    {
        d.name("Type", "Page").ref("Parent", parent);
        d.array("MediaBox", [&](PdfArray& a) {
            a.integer(0)
                .integer(0)
                .real(PdfSyntax::toMilli(paper.width()))
                .real(PdfSyntax::toMilli(paper.height()));
        });
        d.ref("Resources", resources).ref("Contents", contents);
    }
}

// Each copy after the first: a page object for each page, pointing at the first copy's content
// stream, so many to an object stream, compressed together.
void PdfDocument::writeCopies(int copies) {
    constexpr int PagesPerStream = 200;
    PdfDeflate deflate;
    std::vector<PdfRef> pages;
    for (std::size_t n = 0; n < std::size_t(copies - 1) * contents_.size(); ++n) {
        pages.push_back(newObject());
        pageObjects_.push_back(pages.back());
    }
    for (std::size_t start = 0; start < pages.size(); start += PagesPerStream) {
        const std::size_t end = std::min(pages.size(), start + PagesPerStream);
        const PdfRef stream = newObject();
        QByteArray head, bodies;
        for (std::size_t i = start; i < end; ++i) {
            const PageContent& page = contents_[i % contents_.size()];
            PdfSyntax::appendInt(head, pages[i].number);
            head += ' ';
            PdfSyntax::appendInt(head, bodies.size());
            head += ' ';
            PdfDict::write(
                bodies, [&](PdfDict& d) { pageEntries(d, pages_, resources_, page.contents, page.paper); });
            bodies += '\n';
            compressed_.push_back({pages[i].number, stream.number, int(i - start)});
        }
        head += '\n';
        const qsizetype first = head.size();
        writeStream(stream, deflate.compress(head + bodies), [&](PdfDict& d) {
            d.name("Type", "ObjStm").integer("N", std::int64_t(end - start)).integer("First", first);
        });
    }
}

void PdfDocument::finish(int copies) {
    if (finished_) {
        // Asked again, a document that failed to finish says so, and why.
        if (finishFailure_)
            std::rethrow_exception(finishFailure_);
        return;
    }
    finished_ = true;
    try {
        if (copies < 1 || copies > 9999)
            throw failures::invalidArgument("copies of a document: " + std::to_string(copies));
        writeRest(copies);
        if (writeFailure_)
            std::rethrow_exception(writeFailure_);
    } catch (...) {
        finishFailure_ = std::current_exception();
        throw;
    }
}

void PdfDocument::writeRest(int copies) {
    workers_->drain([this](Done& done) { writeDone(done); });
    writeCopies(copies);
    writeFonts();
    writePageTree();
    writeCatalog();
    writeInfo();
    if (compressed_.empty())
        writeCrossReferences();
    else
        writeCrossReferenceStream();
    writeBuffered();
}

// Each face as a Type 0 font of the glyphs its pages used, its objects one after another; the
// resources name them /F0, /F1, ... by their numbers.
void PdfDocument::writeFonts() {
    PdfDeflate deflate;
    std::vector<PdfRef> fonts;
    for (int f = 0; f < fonts_.count(); ++f) {
        const std::vector<bool> none;
        fonts.push_back(
            writeFont(fonts_.font(f), std::size_t(f) < used_.size() ? used_[std::size_t(f)] : none, deflate));
    }
    writeObject(resources_, [&](PdfDict& d) {
        d.dict("Font", [&](PdfDict& font) {
            for (std::size_t f = 0; f < fonts.size(); ++f) {
                QByteArray key("F");
                PdfSyntax::appendInt(key, std::int64_t(f));
                font.ref(std::string_view(key.constData(), std::size_t(key.size())), fonts[f]);
            }
        });
        if (!imageObjects_.empty()) {
            d.dict("XObject", [&](PdfDict& images) {
                for (std::size_t i = 0; i < imageObjects_.size(); ++i) {
                    QByteArray key("Im");
                    PdfSyntax::appendInt(key, std::int64_t(i));
                    images.ref(std::string_view(key.constData(), std::size_t(key.size())), imageObjects_[i]);
                }
            });
        }
        d.array("ProcSet", [&](PdfArray& a) {
            a.name("PDF").name("Text");
            if (!imageObjects_.empty())
                a.name("ImageC");
        });
    });
}

PdfRef PdfDocument::writeFont(const PdfFont& font, const std::vector<bool>& used, PdfDeflate& deflate) {
    const PdfFont::Subset subset = font.subset(used);
    const bool trueType = font.outlines() == PdfFont::Outlines::TrueType;
    const PdfRef type0 = newObject(), cidFont = newObject(), descriptor = newObject(), file = newObject(),
                 toUnicode = newObject(), cidToGid = trueType ? newObject() : PdfRef();
    const std::string_view baseName(subset.baseName.constData(), std::size_t(subset.baseName.size()));
    writeObject(type0, [&](PdfDict& d) {
        d.name("Type", "Font")
            .name("Subtype", "Type0")
            .name("BaseFont", baseName)
            .name("Encoding", "Identity-H");
        d.array("DescendantFonts", [&](PdfArray& a) { a.ref(cidFont); });
        d.ref("ToUnicode", toUnicode);
    });
    writeObject(cidFont, [&](PdfDict& d) {
        d.name("Type", "Font")
            .name("Subtype", trueType ? "CIDFontType2" : "CIDFontType0")
            .name("BaseFont", baseName);
        d.dict("CIDSystemInfo", [](PdfDict& info) {
            info.string("Registry", "Adobe").string("Ordering", "Identity").integer("Supplement", 0);
        });
        d.ref("FontDescriptor", descriptor).integer("DW", 0);
        d.array("W", [&](PdfArray& a) { a.items(subset.widths); });
        if (trueType)
            d.ref("CIDToGIDMap", cidToGid);
    });
    writeObject(descriptor, [&](PdfDict& d) {
        d.name("Type", "FontDescriptor").name("FontName", baseName).entries(subset.descriptor);
        d.ref(trueType ? "FontFile2" : "FontFile3", file);
    });
    writeStream(file, deflate.compress(subset.fontFile), [&](PdfDict& d) {
        if (trueType)
            d.integer("Length1", subset.fontFile.size());
        else
            d.name("Subtype", "OpenType");
    });
    writeStream(toUnicode, deflate.compress(subset.toUnicode));
    if (trueType)
        writeStream(cidToGid, deflate.compress(subset.cidToGid));
    return type0;
}

void PdfDocument::writePageTree() {
    writeObject(pages_, [&](PdfDict& d) {
        d.name("Type", "Pages");
        d.array("Kids", [&](PdfArray& a) {
            a.breakEvery(KidsPerLine);
            for (const PdfRef page : pageObjects_)
                a.ref(page);
        });
        d.integer("Count", std::int64_t(pageObjects_.size()));
    });
}

void PdfDocument::writeCatalog() {
    writeObject(catalog_, [&](PdfDict& d) { d.name("Type", "Catalog").ref("Pages", pages_); });
}

void PdfDocument::writeInfo() {
    writeObject(infoObject_, [&](PdfDict& d) {
        d.textString("Title", info_.title)
            .textString("Creator", info_.creator)
            .textString("Producer", info_.creator);
    });
}

// The cross-reference stream of a document with compressed objects: for each object in number
// order, after the one free entry, where it starts (type 1) or its object stream and place in
// it (type 2), the stream itself among them; it names the catalog and the information itself.
void PdfDocument::writeCrossReferenceStream() {
    const PdfRef xref = newObject();
    const std::int64_t start = written_;
    offsets_[std::size_t(xref.number - 1)] = start;
    const std::int64_t size = std::int64_t(offsets_.size()) + 1;
    std::vector<const Compressed*> in(offsets_.size(), nullptr);
    for (const Compressed& c : compressed_)
        in[std::size_t(c.number - 1)] = &c;
    constexpr int OffsetBytes = 5, IndexBytes = 2;
    QByteArray entries;
    const auto entry = [&](int type, std::int64_t field, int second) {
        entries += char(type);
        for (int b = OffsetBytes - 1; b >= 0; --b)
            entries += char((field >> (8 * b)) & 0xFF);
        for (int b = IndexBytes - 1; b >= 0; --b)
            entries += char((second >> (8 * b)) & 0xFF);
    };
    entry(0, 0, 0xFFFF);
    for (std::size_t n = 0; n < offsets_.size(); ++n) {
        if (in[n])
            entry(2, in[n]->stream, in[n]->index);
        else
            entry(1, offsets_[n], 0);
    }
    PdfDeflate deflate;
    writeStream(xref, deflate.compress(entries), [&](PdfDict& d) {
        d.name("Type", "XRef").integer("Size", size);
        d.array("W", [](PdfArray& a) { a.integer(1).integer(OffsetBytes).integer(IndexBytes); });
        d.ref("Root", catalog_).ref("Info", infoObject_);
    });
    QByteArray tail("startxref\n");
    PdfSyntax::appendInt(tail, start);
    tail += "\n%%EOF\n";
    write(tail);
}

// Every object's offset, in number order, after the one free entry the table starts with; the
// trailer names the catalog and the information.
void PdfDocument::writeCrossReferences() {
    const std::int64_t start = written_;
    const std::int64_t size = std::int64_t(offsets_.size()) + 1;
    QByteArray table("xref\n0 ");
    PdfSyntax::appendInt(table, size);
    table += "\n0000000000 65535 f \n";
    for (std::int64_t offset : offsets_) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        table.append(entry, 20);
    }
    table += "trailer\n";
    PdfDict::write(
        table, [&](PdfDict& d) { d.integer("Size", size).ref("Root", catalog_).ref("Info", infoObject_); });
    table += "\nstartxref\n";
    PdfSyntax::appendInt(table, start);
    table += "\n%%EOF\n";
    write(table);
}

} // namespace zp
