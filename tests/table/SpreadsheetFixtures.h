#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

// Small spreadsheets the tests write themselves with libzip: a two-sheet .xlsx and .ods with
// shared, rich and inline strings, formatted numbers, a date, a boolean, formulas with cached
// values, an error, a merged range and empty rows inside the used range.
namespace zp::test::sheets {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes a ZIP of the entries in order, each deflated but a first "mimetype", which ODF wants
// stored, and each encrypted with the password when one is given (AES-256). False on failure.
inline bool writeZip(const QString& path, const Entries& entries, const char* password = nullptr) {
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
        if (password && zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, password) != 0) {
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

inline std::string xlsxWorkbook(bool date1904 = false) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
           (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
           "<sheets><sheet name=\"Sales\" sheetId=\"1\" r:id=\"rId1\"/>"
           "<sheet name=\"Notes\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
}

inline std::string xlsxRelations(const std::string& second = "Target=\"../xl/worksheets/sheet2.xml\"") {
    const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
           ns + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + ns +
           "worksheet\" " + second + "/><Relationship Id=\"rId3\" Type=\"" + ns +
           "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId4\" Type=\"" + ns +
           "styles\" Target=\"/xl/styles.xml\"/></Relationships>";
}

inline std::string xlsxSheet(const std::string& rows, const std::string& after = "") {
    return "<?xml version=\"1.0\"?>\n<worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1:D5\"/><sheetData>" +
           rows + "</sheetData>" + after + "</worksheet>";
}

// Sales: Item, Price, When, Ok over rows 1 to 5 (row 3 empty); Notes: from B2, a leading empty
// row and column around it.
inline const std::string SalesRows =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>When</t></is></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>\n"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\"><v>1234.5</v></c>"
    "<c r=\"C2\" s=\"2\"><v>45296</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>\n"
    "<row r=\"3\" spans=\"1:4\"><c r=\"B3\" s=\"1\"/></row>\n"
    "<row r=\"4\"><c t=\"inlineStr\"><is><r><t>Su</t></r><r><rPr><b/></rPr><t>m</t></r></is></c>"
    "<c s=\"1\"><f>SUM(B2:B3)</f><v>1234.5</v></c><c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
    "<c s=\"3\"><v>0.125</v></c></row>\n"
    "<row r=\"5\"><c r=\"C5\" t=\"s\"><v>4</v></c><c r=\"D5\" "
    "t=\"inlineStr\"><is><t>stale</t></is></c></row>";

inline Entries xlsxBook(const std::string& workbook, const std::string& relations, const std::string& sales,
                        const std::string& notes) {
    return {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels", relations},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
         "  <si><t>Item</t></si>\n  <si><t>Price</t></si>\n"
         "  <si><r><t>Tok</t></r><r><rPr><i/></rPr><t>yo</t></r><rPh sb=\"0\" "
         "eb=\"2\"><t>TOUKYOU</t></rPh></si>\n"
         "  <si><t>Ok</t></si>\n  <si><t>merged</t></si>\n  <si><t "
         "xml:space=\"preserve\">R&amp;D_x000a_Lab_x002E_</t></si>\n"
         "</sst>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\"?><styleSheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"10\"/></cellStyleXfs>"
         "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"10\" "
         "applyNumberFormat=\"1\"/></cellXfs>"
         "</styleSheet>"},
        {"xl/worksheets/sheet1.xml", sales},
        {"xl/worksheets/sheet2.xml", notes},
    };
}

inline Entries xlsx(bool date1904 = false) {
    return xlsxBook(xlsxWorkbook(date1904), xlsxRelations(),
                    xlsxSheet(SalesRows, "<mergeCells count=\"1\"><mergeCell ref=\"C5:D5\"/></mergeCells>"),
                    xlsxSheet("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>Note</t></is></c></row>"
                              "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>5</v></c><c r=\"D3\"><v>7</v></c></row>"));
}

inline const std::string OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

inline std::string odsManifest(const std::string& contentEntry = "") {
    return "<?xml version=\"1.0\"?><manifest:manifest "
           "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
           OdsMimeType +
           "\"/><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">" +
           contentEntry + "</manifest:file-entry></manifest:manifest>";
}

inline std::string odsContent(const std::string& tables) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body><office:spreadsheet>" +
           tables + "</office:spreadsheet></office:body></office:document-content>";
}

// Sales: the same table as the .xlsx's in the shapes LibreOffice saves: repeated rows and cells,
// a covered cell, a comment, and the rows and columns that pad the sheet to its end.
inline const std::string OdsTables =
    "<table:table table:name=\"Sales\"><table:table-column table:number-columns-repeated=\"1024\"/>\n"
    "<table:table-header-rows><table:table-row><table:table-cell "
    "office:value-type=\"string\"><text:p>Item</text:p>"
    "</table:table-cell><table:table-cell "
    "office:value-type=\"string\"><text:p>Price</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>When</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>Ok</text:p></table:table-cell>"
    "<table:table-cell table:number-columns-repeated=\"1020\"/></table:table-row></table:table-header-rows>\n"
    "<table:table-row><table:table-cell "
    "office:value-type=\"string\"><text:p>Tok<text:span>yo</text:span></text:p>"
    "<office:annotation><dc:creator>A. Person</dc:creator><text:p>a comment</text:p></office:annotation>"
    "</table:table-cell><table:table-cell office:value-type=\"currency\" office:currency=\"EUR\" "
    "office:value=\"1234.5\"><text:p>1,234.50 \xE2\x82\xAC</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-05\"><text:p>01/05/24</text:p>"
    "</table:table-cell><table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\">"
    "<text:p>WAHR</text:p></table:table-cell></table:table-row>\n"
    "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
    "table:number-columns-repeated=\"1024\"/>"
    "</table:table-row>\n"
    "<table:table-row><table:table-cell table:number-columns-spanned=\"2\" office:value-type=\"string\">"
    "<text:p>merged</text:p></table:table-cell><table:covered-table-cell office:value-type=\"string\">"
    "<text:p>stale</text:p></table:covered-table-cell><table:table-cell table:formula=\"of:=1/0\" "
    "office:value-type=\"string\" office:string-value=\"\"><text:p>#DIV/0!</text:p></table:table-cell>"
    "<table:table-cell table:formula=\"of:=[.D2]/8\" office:value-type=\"percentage\" office:value=\"0.125\">"
    "<text:p>12.50%</text:p></table:table-cell></table:table-row>\n"
    "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell office:value-type=\"string\">"
    "<text:p>again</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"2\"/>"
    "<table:table-cell office:value-type=\"float\" office:value=\"3\"/></table:table-row>\n"
    "<table:table-row table:number-rows-repeated=\"1048569\"><table:table-cell "
    "table:number-columns-repeated=\"1024\"/>"
    "</table:table-row></table:table>\n"
    "<table:table table:name=\"Notes\"><table:table-row><table:table-cell office:value-type=\"string\">"
    "<text:p>a<text:s text:c=\"3\"/>b</text:p><text:p>line<text:tab/>2</text:p></table:table-cell>"
    "</table:table-row></table:table>";

inline Entries ods(const std::string& tables = OdsTables, const std::string& manifestEntry = "") {
    return {{"mimetype", OdsMimeType},
            {"META-INF/manifest.xml", odsManifest(manifestEntry)},
            {"content.xml", odsContent(tables)}};
}

} // namespace zp::test::sheets
