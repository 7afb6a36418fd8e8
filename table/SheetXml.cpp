#include "table/SheetXml.h"

#include "table/InputError.h"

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

} // namespace zp::table
