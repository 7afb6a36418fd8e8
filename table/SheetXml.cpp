#include "table/SheetXml.h"

#include "table/InputError.h"

#include <cstring>

namespace zp::table {

namespace {

constexpr qsizetype BufferBytes = 1 << 16;

} // namespace

SheetXml::SheetXml(ZipArchive& archive, const std::string& entry)
    : stream_(archive.open(entry))
    , name_(archive.name())
    , entry_(entry)
    , buffer_(BufferBytes, Qt::Uninitialized) {
    reader_.setNamespaceProcessing(true);
}

SheetXml::SheetXml(const std::string& name, const std::string& entry, const QByteArray& whole)
    : name_(name)
    , entry_(entry)
    , reader_(whole) {
    reader_.setNamespaceProcessing(true);
}

bool SheetXml::next() {
    for (;;) {
        const QXmlStreamReader::TokenType token = reader_.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement:
            ++depth_;
            token_ = token;
            return true;
        case QXmlStreamReader::EndElement:
            --depth_;
            token_ = token;
            return true;
        case QXmlStreamReader::Characters:
            token_ = token;
            return true;
        case QXmlStreamReader::DTD:
            fail("holds a document type declaration, which no spreadsheet has");
        case QXmlStreamReader::EndDocument:
            return false;
        case QXmlStreamReader::Invalid:
            if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError && stream_) {
                const std::size_t n = stream_->read(buffer_.data(), std::size_t(buffer_.size()));
                if (n == 0)
                    fail("is damaged: an XML part ends early");
                reader_.addData(QByteArray(buffer_.constData(), qsizetype(n)));
                continue;
            }
            fail("is damaged: " + reader_.errorString().toStdString() + " at line " +
                 std::to_string(reader_.lineNumber()));
        default:
            continue; // the XML declaration, comments, processing instructions
        }
    }
}

QStringView SheetXml::attribute(const char* local) const {
    // Read through a const list: a loop over the temporary itself would copy every attribute.
    const QXmlStreamAttributes attributes = reader_.attributes();
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1String(local))
            return a.value();
    return {};
}

void SheetXml::skipElement() {
    const int level = depth_;
    while (nextStartIn(level)) {
    }
}

bool SheetXml::nextStartIn(int level) {
    for (;;) {
        if (!next())
            fail("is damaged: an XML part ends early");
        if (isStart())
            return true;
        if (isEnd() && depth_ < level)
            return false;
    }
}

void SheetXml::fail(const std::string& reason) const {
    throw InputError(name_, 0, reason + " (" + entry_ + ")");
}

std::size_t SheetXml::markupEnd(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    auto past = [&](std::string_view close, std::size_t from) {
        const std::size_t found = text.find(close, at + from);
        return found == std::string_view::npos ? found : found + close.size();
    };
    if (rest.substr(0, 4) == "<!--")
        return past("-->", 4);
    if (rest.substr(0, 9) == "<![CDATA[")
        return past("]]>", 9);
    if (rest.substr(0, 2) == "<?")
        return past("?>", 2);
    // A tag ends at the first '>' outside quotes: each hop found with memchr, as every byte of a
    // sheet's rows goes through here.
    const char* const base = text.data();
    const char* const end = base + text.size();
    for (const char* p = base + at + 1;;) {
        const char* gt = static_cast<const char*>(std::memchr(p, '>', std::size_t(end - p)));
        if (!gt)
            return std::string_view::npos;
        const char* dq = static_cast<const char*>(std::memchr(p, '"', std::size_t(gt - p)));
        const char* sq = static_cast<const char*>(std::memchr(p, '\'', std::size_t((dq ? dq : gt) - p)));
        const char* quote = sq ? sq : dq;
        if (!quote)
            return std::size_t(gt - base) + 1;
        const char* close =
            static_cast<const char*>(std::memchr(quote + 1, *quote, std::size_t(end - quote - 1)));
        if (!close)
            return std::string_view::npos;
        p = close + 1;
    }
}

bool SheetXml::isTag(std::string_view text, std::size_t at, std::string_view name) {
    if (text.substr(at + 1, name.size()) != name || at + 1 + name.size() >= text.size())
        return false;
    const char next = text[at + 1 + name.size()];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '>' || next == '/';
}

} // namespace zp::table
