#include "table/TableCommand.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Failure.h"
#include "platform/core/Interruption.h"
#include "platform/core/Notifier.h"
#include "platform/core/PrinterInfo.h"
#include "platform/devices/QtPrinterCatalog.h"
#include "platform/files/PdfOutputFile.h"
#include "platform/files/ScratchFolder.h"
#include "platform/text/FontCoverage.h"
#include "report/GridReport.h"
#include "table/ColumnChoice.h"
#include "table/ColumnWidths.h"
#include "table/CsvTable.h"
#include "table/Decompression.h"
#include "table/InputArguments.h"
#include "table/InputError.h"
#include "table/InputFile.h"
#include "table/OptionSpelling.h"
#include "table/ReportArguments.h"
#include "table/SpreadsheetTable.h"
#include "table/SqliteTable.h"
#include "table/TableGrid.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zp::table {

namespace {

// Also the job name of a report without a title, and what the help text shows in place of the path
// the program was started by.
constexpr const char* Program = "zorvaneprint-table";

// A usage mistake, reported with a pointer to --help.
class UsageError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A signal to stop (Interruption) seen between two steps of the work; TableCommand::run tells it.
class Interrupted final : public std::runtime_error {
public:
    Interrupted()
        : std::runtime_error("interrupted") {}
};

void stopIfInterrupted() {
    if (Interruption::caught() != 0)
        throw Interrupted();
}

void say(const std::string& text) {
    std::cerr << Program << ": " << text << '\n' << std::flush;
}

// What became of the document, on stderr: where the PDF printer saved it when the user did not
// name the file, and a job left waiting in a stopped queue (printed later, so not a failure).
class StderrNotifier final : public Notifier {
public:
    enum class SavedFile { Tell, Known };
    explicit StderrNotifier(SavedFile saved)
        : saved_(saved) {}

    void documentSaved(const std::string& path) noexcept override {
        if (saved_ == SavedFile::Tell)
            quietly([&] { say("saved " + path); });
    }
    void jobWaiting(const std::string& printer, const std::string& jobName,
                    const std::string& reason) noexcept override {
        quietly([&] {
            say("warning: \"" + jobName + "\" waits on the printer " + printer +
                (reason.empty() ? "" : ": ") + reason);
        });
    }

private:
    // Telling is informative only: a failure to tell is dropped.
    template <typename Work> static void quietly(Work work) noexcept {
        // The callbacks are noexcept, so an exception from building or writing the text would end
        // the program with std::terminate in the middle of a print.
        try {
            work();
        } catch (...) {
        }
    }
    SavedFile saved_;
};

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// Empty items are kept, so "a,,b" gives three items and an empty text gives one; the count checks
// in layOut and the name lookup in chosenColumns get to see them.
std::vector<std::string> splitList(const QString& text) {
    std::vector<std::string> items;
    for (const QString& item : text.split(QLatin1Char(',')))
        items.push_back(utf8(item.trimmed()));
    return items;
}

char separatorOf(const QString& value) {
    const QString v = value.toLower();
    if (v == QLatin1String("tab") || v == QLatin1String("\\t") || v == QLatin1String("\t"))
        return '\t';
    const QByteArray bytes = value.toUtf8();
    // The size is tested first, so bytes[0] is read only when it exists. The length is in UTF-8
    // bytes: "é" has two and is refused, as the separator is a single char.
    if (bytes.size() != 1 || bytes[0] == '"' || bytes[0] == '\n' || bytes[0] == '\r')
        throw UsageError("--separator takes one character other than a quote or a line break, or \"tab\"");
    return bytes[0];
}

HorizontalAlign alignOf(const std::string& word) {
    if (word == "l" || word == "left")
        return align::Left;
    if (word == "c" || word == "center" || word == "centre")
        return align::Center;
    if (word == "r" || word == "right")
        return align::Right;
    throw UsageError("--align takes left, center or right (l, c, r) for each column, not \"" + word + "\"");
}

// Shows the progress on a terminal, once the job has taken more than a second (or the
// milliseconds ZORVANEPRINT_PROGRESS_DELAY_MS says, so that a test need not outrun the printer).
class Progress final {
public:
    Progress(bool shown, std::int32_t rows)
        : shown_(shown)
        , rows_(rows)
        , delay_(delayFromEnvironment()) {}
    ~Progress() {
        if (drawn_)
            std::fputs("\r\033[K", stderr);
    }
    // Where every row is read once for each page across, before the next page across (columns at
    // their own widths, down then across), the share done counts the passes before this one.
    void setPass(std::int32_t pass, std::int32_t passes) {
        pass_ = pass;
        passes_ = passes;
    }
    void update(std::int32_t row, std::int32_t pages) {
        if (!shown_ || (row % 256 != 0 && row != rows_))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < delay_ || now - last_ < std::chrono::milliseconds(200))
            return;
        last_ = now;
        const int percent =
            rows_ > 0 ? int(std::lround(100.0 * (double(pass_) * rows_ + row) / (double(passes_) * rows_)))
                      : 100;
        std::fprintf(stderr, "\r\033[Krows %d of %d, page %d, %d%%", row, rows_, pages, percent);
        std::fflush(stderr);
        drawn_ = true;
    }

private:
    static std::chrono::milliseconds delayFromEnvironment() {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("ZORVANEPRINT_PROGRESS_DELAY_MS", &ok);
        // Unset, unreadable and negative values fall back to 1000 ms; 0 is taken and draws at the
        // first chance.
        return std::chrono::milliseconds(ok && ms >= 0 ? ms : 1000);
    }

    bool shown_;
    std::int32_t rows_;
    std::chrono::milliseconds delay_;
    bool drawn_ = false;
    std::int32_t pass_ = 0;
    std::int32_t passes_ = 1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

struct Settings {
    QCommandLineParser parser;
    QCommandLineOption separator{
        {QStringLiteral("s"), QStringLiteral("separator")},
        QStringLiteral("Field separator of the CSV file (\"tab\" for TSV); detected when absent."),
        QStringLiteral("char")};
    QCommandLineOption noHeader{
        QStringLiteral("no-header"),
        QStringLiteral("The first row is data; columns are named Column 1, Column 2, ...")};
    QCommandLineOption sheet{
        QStringLiteral("sheet"),
        QStringLiteral(
            "The sheet of an .xlsx or .ods file to print, by name or number from 1 (default: the first)."),
        QStringLiteral("name|n")};
    QCommandLineOption sqlite{QStringLiteral("sqlite"),
                              QStringLiteral("Read from this SQLite database (read-only)."),
                              QStringLiteral("file")};
    QCommandLineOption table{QStringLiteral("table"),
                             QStringLiteral("Print every row of this table or view."),
                             QStringLiteral("name")};
    QCommandLineOption query{QStringLiteral("query"),
                             QStringLiteral("Print the result of this statement, which must only read."),
                             QStringLiteral("sql")};
    QCommandLineOption title{
        {QStringLiteral("t"), QStringLiteral("title")},
        QStringLiteral("Report title (default: the file or table name; empty for none)."),
        QStringLiteral("text")};
    QCommandLineOption columns{
        {QStringLiteral("c"), QStringLiteral("columns")},
        QStringLiteral("Print these columns, by header name or number from 1 (1,3-5), in "
                       "this order."),
        QStringLiteral("a,b,c")};
    QCommandLineOption widths{{QStringLiteral("w"), QStringLiteral("widths")},
                              QStringLiteral("Relative widths of the printed columns (default: measured)."),
                              QStringLiteral("n,n,n")};
    QCommandLineOption aligns{
        {QStringLiteral("a"), QStringLiteral("align")},
        QStringLiteral("left, center or right for each printed column (default: numbers right)."),
        QStringLiteral("l,c,r")};
    QCommandLineOption printer{{QStringLiteral("p"), QStringLiteral("printer")},
                               QStringLiteral("Print on this CUPS queue."),
                               QStringLiteral("name")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write the report to this PDF file; - writes it to standard output."),
        QStringLiteral("file")};
    QCommandLineOption force{
        {QStringLiteral("f"), QStringLiteral("force")},
        QStringLiteral("Let --output replace an existing regular file (the new one takes its permissions, "
                       "owner and group) or write a name not ending in .pdf. A device, pipe or socket is "
                       "never replaced.")};
    QCommandLineOption strict{
        QStringLiteral("strict"),
        QStringLiteral("Refuse quotes that break the CSV rules (RFC 4180) instead of taking them as text.")};
    QCommandLineOption decimalComma{
        QStringLiteral("decimal-comma"),
        QStringLiteral("The CSV file's numbers have a decimal comma (1.234,5); detected per column when "
                       "neither this nor --decimal-point is given.")};
    QCommandLineOption decimalPoint{QStringLiteral("decimal-point"),
                                    QStringLiteral("The CSV file's numbers have a decimal point (1,234.5).")};
    QCommandLineOption decimals{
        QStringLiteral("decimals"),
        QStringLiteral("Print the numbers of numeric columns with exactly n decimals, 0 to 15 (default: "
                       "as written in the file; SQLite REAL values as %.15g writes them)."),
        QStringLiteral("n")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version.")};
    QCommandLineOption landscape{{QStringLiteral("l"), QStringLiteral("landscape")},
                                 QStringLiteral("Print in landscape orientation.")};
    QCommandLineOption copies{{QStringLiteral("n"), QStringLiteral("copies")},
                              QStringLiteral("Number of copies, 1 to 9999 (default 1)."),
                              QStringLiteral("n")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("No progress and no warnings; errors only.")};

    InputArguments input;   // how a CSV file's lines are read
    ReportArguments report; // how the report is shaped

    QList<QCommandLineOption> options() const {
        return QList<QCommandLineOption>{separator, noHeader, strict,    decimalComma, decimalPoint,
                                         sheet,     sqlite,   table,     query,        title,
                                         columns,   widths,   aligns,    decimals,     printer,
                                         output,    force,    landscape, copies,       quiet} +
               input.options() + report.options();
    }

    // Every option the command line takes, for OptionSpelling.
    QList<QCommandLineOption> allOptions() const {
        QList<QCommandLineOption> all = options();
        all << help << version;
        return all;
    }

    Settings() {
        parser.setApplicationDescription(QStringLiteral(
            "Prints a CSV or TSV file, a sheet of a spreadsheet (.xlsx, .ods), or an SQLite table or\n"
            "query, as a paginated, ruled report on a CUPS printer or into a PDF file. Without\n"
            "--printer or --output it prints on the default printer, else saves a PDF into the\n"
            "documents folder.\n\n"
            "Exit status: 0 printed; 1 the print failed and nothing of it will print; 2 bad usage or\n"
            "bad input; 3 the print failed after the print server took the job, which may still print\n"
            "(check the queue before printing again); 128+n stopped by signal n (SIGINT 130, SIGTERM\n"
            "143, SIGHUP 129), a job being sent cancelled on the print server.\n\n"
            "A gzip, bzip2, xz or zstd file is read expanded. Example, tzdata's zones (comment lines, rows\n"
            "of 3 or 4 fields): zorvaneprint-table --comment '#' --no-header --ragged pad -o zones.pdf\n"
            "/usr/share/zoneinfo/zone1970.tab"));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOptions(options());
        parser.addPositionalArgument(
            QStringLiteral("file"),
            QStringLiteral(
                "The CSV, TSV, .xlsx or .ods file to print (told apart by content); - (or none, with data "
                "piped in) reads standard input."),
            QStringLiteral("[file]"));
    }
};

// A terminal and /dev/null are character devices and so give false, as does a closed descriptor,
// where fstat fails. Only a missing file argument is put to this test; an explicit "-" goes on to
// CsvTable without it.
bool dataPipedIn() {
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode));
}

// A spreadsheet file, told by its content; null for any other input.
std::unique_ptr<TableSource> openSpreadsheet(Settings& s, const QString& file, std::string& title) {
    const std::optional<SpreadsheetTable::Kind> kind =
        file == QLatin1String("-") ? std::nullopt : SpreadsheetTable::kindOf(utf8(file));
    if (!kind) {
        if (s.parser.isSet(s.sheet))
            throw UsageError("--sheet is for spreadsheet files (.xlsx, .ods)");
        return nullptr;
    }
    if (s.parser.isSet(s.separator) || s.parser.isSet(s.strict) || s.parser.isSet(s.decimalComma) ||
        s.parser.isSet(s.decimalPoint) || s.input.anySet(s.parser))
        throw UsageError("--separator, --strict, --decimal-comma, --decimal-point, --comment, --skip and "
                         "--ragged are for CSV files, not spreadsheets");
    SpreadsheetTable::Options options;
    options.sheet = utf8(s.parser.value(s.sheet));
    options.header =
        s.parser.isSet(s.noHeader) ? SpreadsheetTable::Header::None : SpreadsheetTable::Header::FirstRow;
    title = utf8(QFileInfo(file).completeBaseName());
    return std::make_unique<SpreadsheetTable>(utf8(file), *kind, options);
}

std::unique_ptr<TableSource> openSource(Settings& s, std::vector<std::string>& warnings, std::string& title) {
    const QStringList files = s.parser.positionalArguments();
    if (s.parser.isSet(s.sqlite)) {
        if (!files.isEmpty())
            throw UsageError("give either a CSV file or --sqlite, not both");
        if (s.parser.isSet(s.separator) || s.parser.isSet(s.noHeader) || s.parser.isSet(s.strict) ||
            s.parser.isSet(s.decimalComma) || s.parser.isSet(s.decimalPoint) || s.parser.isSet(s.sheet) ||
            s.input.anySet(s.parser))
            throw UsageError("--separator, --no-header, --strict, --decimal-comma, --decimal-point, --sheet, "
                             "--comment, --skip and --ragged are for files");
        const std::string path = utf8(s.parser.value(s.sqlite));
        if (!QFileInfo::exists(s.parser.value(s.sqlite)))
            throw InputError(path, 0, "no such file");
        if (s.parser.isSet(s.table) && s.parser.isSet(s.query))
            throw UsageError("--sqlite needs exactly one of --table and --query");
        if (!s.parser.isSet(s.table) && !s.parser.isSet(s.query))
            throw UsageError("--sqlite needs --table or --query; " + SqliteTable::contents(path));
        std::unique_ptr<SqliteTable> db;
        if (s.parser.isSet(s.table)) {
            title = utf8(s.parser.value(s.table));
            db = std::make_unique<SqliteTable>(path, SqliteTable::Source::Table, title);
        } else {
            title = utf8(QFileInfo(s.parser.value(s.sqlite)).completeBaseName());
            db = std::make_unique<SqliteTable>(path, SqliteTable::Source::Query,
                                               utf8(s.parser.value(s.query)));
        }
        warnings = db->warnings();
        return db;
    }
    if (s.parser.isSet(s.table) || s.parser.isSet(s.query))
        throw UsageError("--table and --query need --sqlite");
    if (files.size() > 1)
        throw UsageError("give one CSV file");
    // No file: the data piped (or redirected) in, never a terminal or /dev/null waiting for nobody.
    if (files.isEmpty() && !dataPipedIn())
        throw UsageError("no input: give a CSV file (- reads standard input) or --sqlite");
    const QString file = files.isEmpty() ? QStringLiteral("-") : files.front();
    if (auto sheets = openSpreadsheet(s, file, title))
        return sheets;
    CsvTable::Options options;
    if (s.parser.isSet(s.separator))
        options.separator = separatorOf(s.parser.value(s.separator));
    options.header = s.parser.isSet(s.noHeader) ? CsvTable::Header::None : CsvTable::Header::FirstRow;
    options.quotes = s.parser.isSet(s.strict) ? CsvParser::Quotes::Strict : CsvParser::Quotes::Lenient;
    if (s.parser.isSet(s.decimalComma) && s.parser.isSet(s.decimalPoint))
        throw UsageError("give either --decimal-comma or --decimal-point, not both");
    if (s.parser.isSet(s.decimalComma))
        options.decimalMark = DecimalMark::Comma;
    if (s.parser.isSet(s.decimalPoint))
        options.decimalMark = DecimalMark::Point;
    try {
        s.input.read(s.parser, options);
    } catch (const InputArguments::BadValue& e) {
        throw UsageError(e.what());
    }
    auto csv = std::make_unique<CsvTable>(utf8(file), options);
    warnings = csv->warnings();
    // people.csv.gz is titled "people", as people.csv is.
    title = file == QLatin1String("-") ? std::string()
                                       : utf8(QFileInfo(QString::fromStdString(Decompression::withoutSuffix(
                                                            utf8(QFileInfo(file).fileName()))))
                                                  .completeBaseName());
    return csv;
}

std::vector<std::int32_t> chosenColumns(Settings& s, TableSource& source) {
    std::vector<std::int32_t> chosen;
    if (!s.parser.isSet(s.columns)) {
        for (std::int32_t c = 0; c < source.columnCount(); ++c)
            chosen.push_back(c);
        return chosen;
    }
    try {
        return ColumnChoice::chosen(s.parser.value(s.columns), source);
    } catch (const ColumnChoice::BadList& e) {
        throw UsageError(e.what());
    }
}

// The printed columns, in order: the grid numbers them as the source does; measured widths in the
// report's font size.
void layOut(Settings& s, TableSource& source, TableGrid& grid, Printer& printer,
            const std::vector<std::int32_t>& columns, double fontSize) {
    grid.showColumns(columns);
    if (s.parser.isSet(s.widths)) {
        const std::vector<std::string> widths = splitList(s.parser.value(s.widths));
        if (widths.size() != columns.size())
            throw UsageError("--widths needs " + std::to_string(columns.size()) +
                             " numbers, one per printed column");
        for (std::size_t i = 0; i < widths.size(); ++i) {
            bool ok = false;
            const int w = QString::fromStdString(widths[i]).toInt(&ok);
            if (!ok || w < 1 || w > 32767)
                throw UsageError("--widths takes whole numbers from 1 to 32767, not \"" + widths[i] + "\"");
            grid.setColumnWidth(columns[i], w);
        }
    } else {
        const std::vector<std::int32_t> measured =
            measureColumnWidths(grid, columns, printer, static_cast<float>(fontSize));
        for (std::size_t i = 0; i < columns.size(); ++i)
            grid.setColumnWidth(columns[i], measured[i]);
    }
    if (s.parser.isSet(s.aligns)) {
        const std::vector<std::string> aligns = splitList(s.parser.value(s.aligns));
        if (aligns.size() != columns.size())
            throw UsageError("--align needs " + std::to_string(columns.size()) +
                             " values, one per printed column");
        for (std::size_t i = 0; i < aligns.size(); ++i)
            grid.setCellAlign(columns[i], alignOf(aligns[i]));
    } else {
        for (std::size_t i = 0; i < columns.size(); ++i)
            grid.setCellAlign(columns[i], source.numeric(columns[i]) ? align::Right : align::Left);
    }
}

// Picks the printer.
// standardOutputCopy: made here, for --output - only: where the PDF is written before it is
// copied out.
void choosePrinter(Settings& s, QtPrinterCatalog& device, std::optional<ScratchFolder>& standardOutputCopy) {
    if (s.parser.isSet(s.printer) && s.parser.isSet(s.output))
        throw UsageError("give either --printer or --output, not both");
    if (s.parser.isSet(s.force) && !s.parser.isSet(s.output))
        throw UsageError("--force is for --output");
    if (s.parser.isSet(s.output) && s.parser.value(s.output) == QLatin1String("-")) {
        if (s.parser.isSet(s.force))
            throw UsageError("--force is for an --output file, not standard output");
        if (::isatty(STDOUT_FILENO))
            throw UsageError("--output -: standard output is a terminal; send it to a file or a program "
                             "(... -o - > report.pdf)");
        standardOutputCopy.emplace("table");
        device.setPdfFile(standardOutputCopy->filePath(QStringLiteral("report.pdf")),
                          PdfFileExisting::Refuse);
        device.setPrinter({QtPrinterCatalog::PdfPrinterName});
    } else if (s.parser.isSet(s.output)) {
        const QFileInfo file(s.parser.value(s.output));
        const std::string path = utf8(s.parser.value(s.output));
        if (!s.parser.isSet(s.force) && !file.fileName().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            throw UsageError("--output " + path +
                             ": the name does not end in .pdf (--force writes it anyway)");
        if (file.isDir())
            throw InputError(path, 0, "is a folder");
        if (!file.absoluteDir().exists())
            throw InputError(path, 0, "its folder does not exist");
        // Checked now to fail before the work; the commit checks again, and creates a new file
        // exclusively.
        struct stat st {};
        if (::lstat(QFile::encodeName(file.absoluteFilePath()).constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
                throw InputError(path, 0, PdfOutputFile::notAFileReason(st.st_mode));
            if (!s.parser.isSet(s.force))
                throw InputError(path, 0, "the file exists (--force replaces it)");
        }
        device.setPdfFile(file.absoluteFilePath(),
                          s.parser.isSet(s.force) ? PdfFileExisting::Replace : PdfFileExisting::Refuse);
        device.setPrinter({QtPrinterCatalog::PdfPrinterName});
    } else if (s.parser.isSet(s.printer)) {
        device.setPrinter({utf8(s.parser.value(s.printer))});
    }
}

std::int32_t decimalsOf(Settings& s) {
    // -1 stands for no fixed number of decimals; it lies outside 0 to 15, so it cannot be confused
    // with a given value.
    if (!s.parser.isSet(s.decimals))
        return -1;
    bool ok = false;
    const int n = s.parser.value(s.decimals).toInt(&ok);
    if (!ok || n < 0 || n > 15)
        throw UsageError("--decimals takes a number from 0 to 15");
    return n;
}

// What %f stands for in the footer texts: the CSV file's name, the SQLite table's, or the
// database file's for a query.
QString sourceName(const Settings& s) {
    if (s.parser.isSet(s.sqlite))
        return s.parser.isSet(s.table) ? s.parser.value(s.table)
                                       : QFileInfo(s.parser.value(s.sqlite)).fileName();
    const QStringList files = s.parser.positionalArguments();
    return files.isEmpty() || files.front() == QLatin1String("-") ? QStringLiteral("standard input")
                                                                  : QFileInfo(files.front()).fileName();
}

// BadValue is not a UsageError; left alone it would reach run's last catch clause and give
// PrintFailed instead of BadUsage. The time is taken once here, so %d and %t mean the same moment
// in both footers.
ReportOptions reportOptionsOf(const Settings& s) {
    try {
        return s.report.read(s.parser, sourceName(s), QDateTime::currentDateTime());
    } catch (const ReportArguments::BadValue& e) {
        throw UsageError(e.what());
    }
}

std::optional<PaperSpec> paperOf(const Settings& s) {
    try {
        return s.report.paper(s.parser);
    } catch (const ReportArguments::BadValue& e) {
        throw UsageError(e.what());
    }
}

int copiesOf(Settings& s) {
    if (!s.parser.isSet(s.copies))
        return 1;
    bool ok = false;
    const int n = s.parser.value(s.copies).toInt(&ok);
    // The upper limit also lets run narrow the number to 16 bits; the help states it as 9999,
    // below 32767.
    if (!ok || n < 1 || n > MaxCopies)
        throw UsageError("--copies takes a number from 1 to " + std::to_string(MaxCopies));
    return n;
}

// The finished PDF onto standard output; a reader that went away fails the print.
void copyToStandardOutput(const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        throw failures::fileNotWritable("standard output", utf8(file.errorString()));
    const auto previous = std::signal(SIGPIPE, SIG_IGN); // EPIPE instead of a silent death
    std::vector<char> buffer(std::size_t(1) << 16);
    for (qint64 n; (n = file.read(buffer.data(), qint64(buffer.size()))) > 0;) {
        stopIfInterrupted();
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::write(STDOUT_FILENO, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR && Interruption::caught() == 0)
                continue;
            if (w < 0) {
                const int e = errno;
                std::signal(SIGPIPE, previous);
                stopIfInterrupted();
                throw failures::fileNotWritable("standard output", std::strerror(e));
            }
            done += w;
        }
    }
    std::signal(SIGPIPE, previous);
}

// The exit status of a failed print, on stderr what went wrong. A signal to stop tells how far
// the job had come (a print server's job says whether it was cancelled) and ends with the
// signal's status; a CSV file that changed under the report is bad input.
int failed(const Failure& failure) {
    if (const int signal = Interruption::caught()) {
        if (failure.number() == static_cast<std::int32_t>(ErrorNumber::PrintJobRefused))
            say(failure.messageText());
        else
            say(std::string("interrupted by ") + Interruption::name(signal) + "; nothing was printed");
        return Interruption::exitStatus(signal);
    }
    if (failure.number() == static_cast<std::int32_t>(ErrorNumber::NothingToPrint)) {
        // What was asked for holds nothing (--pages past the end): a usage error, in its form.
        std::string text = failure.description();
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
            text[0] = char(text[0] - 'A' + 'a');
        say(text + " (see --help)");
        return TableCommand::BadUsage;
    }
    say(failure.messageText());
    if (failure.number() == static_cast<std::int32_t>(ErrorNumber::GridChanged))
        return TableCommand::BadUsage;
    return failure.outcome() == Failure::Outcome::MayStillPrint ? TableCommand::MayStillPrint
                                                                : TableCommand::PrintFailed;
}

} // namespace

int TableCommand::run(const QStringList& arguments) {
    Settings s;
    const OptionSpelling::Result spelled = OptionSpelling::spelledOut(arguments, s.allOptions());
    if (!spelled.error.isEmpty()) {
        say(utf8(spelled.error) + " (see --help)");
        return BadUsage;
    }
    if (!s.parser.parse(spelled.arguments)) {
        QString error = s.parser.errorText();
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        say(utf8(error.left(1).toLower() + error.mid(1)) + " (see --help)");
        return BadUsage;
    }
    if (s.parser.isSet(s.help)) {
        QString help = s.parser.helpText();
        help.replace(arguments.value(0), QString::fromLatin1(Program)); // "Usage: zorvaneprint-table ..."
        std::cout << utf8(help) << std::flush;
        return Done;
    }
    if (s.parser.isSet(s.version)) {
        std::cout << Program << ' ' << utf8(QCoreApplication::applicationVersion()) << '\n' << std::flush;
        return Done;
    }
    const bool quiet = s.parser.isSet(s.quiet);
    try {
        const int copies = copiesOf(s);
        const std::int32_t decimals = decimalsOf(s);
        const ReportOptions shape = reportOptionsOf(s);
        const std::optional<PaperSpec> paper = paperOf(s);
        StderrNotifier notifier(s.parser.isSet(s.output) ? StderrNotifier::SavedFile::Known
                                                         : StderrNotifier::SavedFile::Tell);
        std::optional<ScratchFolder> standardOutputCopy; // outlives the device's file in it
        QtPrinterCatalog device;
        if (!quiet)
            device.setNotifier(&notifier);
        choosePrinter(s, device, standardOutputCopy);

        std::vector<std::string> warnings;
        std::string title;
        std::unique_ptr<TableSource> source = openSource(s, warnings, title);
        if (s.parser.isSet(s.title))
            title = utf8(s.parser.value(s.title));
        const std::vector<std::int32_t> chosen = chosenColumns(s, *source);
        device.setJobName(title.empty() ? std::string(Program) : title);
        if (paper)
            device.printer().setPaper(*paper);
        Printer& printer = device.printer();
        printer.setOrientation(s.parser.isSet(s.landscape) ? OrientationLandscape : OrientationPortrait);
        printer.setCopies(static_cast<std::int16_t>(copies));

        TableGrid grid(*source);
        grid.setDecimals(decimals);
        layOut(s, *source, grid, printer, chosen, shape.fontSize);
        if (!quiet)
            for (const std::string& w : warnings)
                say("warning: " + w);

        Progress progress(!quiet && ::isatty(STDERR_FILENO), source->rowCount());
        std::int32_t pages = 0;
        grid.onRowRead([&](std::int32_t row) {
            stopIfInterrupted();
            progress.update(row + 1, pages);
        });
        ReportProgress reportProgress;
        const PagePlan* plan = nullptr; // while the report runs
        reportProgress.planned = [&](const PagePlan& planned) { plan = &planned; };
        reportProgress.pageStarted = [&](std::int32_t page) {
            pages = page;
            // Passes over the rows, one a column page (a wrapped report with one is painted as
            // its rows are measured, before its pages are known).
            if (plan->pageOrder == ReportOptions::PageOrder::DownThenAcross && plan->columnPageCount() > 1)
                progress.setPass(plan->page(page).columnPage, plan->columnPageCount());
        };
        stopIfInterrupted(); // a report of no rows reads none
        ReportNotes notes;
        try {
            notes = printGridReport(grid, title, printer, shape, reportProgress);
        } catch (const Failure& failure) {
            return failed(failure);
        }
        if (standardOutputCopy) {
            stopIfInterrupted();
            copyToStandardOutput(standardOutputCopy->filePath(QStringLiteral("report.pdf")));
        }
        if (const QString warning =
                FontCoverage::warning(device.printer().takeUncoveredCharacters(),
                                      QString::fromStdString(source->firstLeftOutControl(chosen)));
            !warning.isEmpty() && !quiet)
            say("warning: " + warning.toStdString());
        if (!quiet)
            for (const std::string& w : notes.warnings)
                say("warning: " + w);
        return Done;
    } catch (const UsageError& e) {
        say(std::string(e.what()) + " (see --help)");
        return BadUsage;
    } catch (const InputError& e) {
        if (Interruption::caught() != 0)
            return failed(failures::ofCurrentException());
        say(e.what());
        return BadUsage;
    } catch (const InputUnavailable& e) {
        if (Interruption::caught() != 0)
            return failed(failures::ofCurrentException());
        say(e.what());
        return PrintFailed;
    } catch (...) {
        return failed(failures::ofCurrentException());
    }
}

} // namespace zp::table
