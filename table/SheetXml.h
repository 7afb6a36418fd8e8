#pragma once

#include "table/ZipArchive.h"

#include <QXmlStreamReader>
#include <memory>
#include <string>
#include <string_view>

namespace zp::table {

// One XML entry of a spreadsheet's archive, read as a stream of tokens (never a document in
// memory), fed to Qt's reader a buffer at a time. A document type declaration, which no
// spreadsheet has, is refused, so no entity is ever declared or fetched. Malformed XML and the
// archive's own failures are InputError naming the file and the entry.
class SheetXml final {
public:
    SheetXml(ZipArchive& archive, const std::string& entry);
    // A piece of an entry already read, whole: name is the file's, for messages.
    SheetXml(const std::string& name, const std::string& entry, const QByteArray& whole);

    // The next start element, end element or text; false at the document's end.
    bool next();
    bool isStart() const { return token_ == QXmlStreamReader::StartElement; }
    bool isEnd() const { return token_ == QXmlStreamReader::EndElement; }
    bool isText() const { return token_ == QXmlStreamReader::Characters; }
    // Names without their namespace prefix: the transitional and strict namespaces read alike.
    QStringView name() const { return reader_.name(); }
    bool is(const char* local) const { return reader_.name() == QLatin1String(local); }
    // An attribute by its local name (r:id is "id"); empty when absent.
    QStringView attribute(const char* local) const;
    QStringView text() const { return reader_.text(); }
    QXmlStreamAttributes attributes() const { return reader_.attributes(); }
    // Skips what the current start element holds, up to its end.
    void skipElement();
    // How many elements are open: after a start element, its own counted.
    int depth() const { return depth_; }
    // The next start element inside the element open at level (its depth() after its start),
    // whatever was left unread in between; false at that element's end.
    bool nextStartIn(int level);

    [[noreturn]] void fail(const std::string& reason) const;

    // Byte-level reading, where a sheet's rows are cut into pieces before they are parsed:
    // where the markup at text[at] (a '<') ends, past its '>' (comments, CDATA sections and
    // processing instructions at their own closing marks, a tag at the first '>' outside
    // quotes), npos when text ends first; and whether it is the start tag <name.
    static std::size_t markupEnd(std::string_view text, std::size_t at);
    static bool isTag(std::string_view text, std::size_t at, std::string_view name);
    const std::string& entry() const { return entry_; }

private:
    std::unique_ptr<ZipArchive::Entry> stream_;
    std::string name_;
    std::string entry_;
    QXmlStreamReader reader_;
    QXmlStreamReader::TokenType token_ = QXmlStreamReader::NoToken;
    int depth_ = 0;
    QByteArray buffer_;
};

} // namespace zp::table
