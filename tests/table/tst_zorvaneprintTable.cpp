#include "tests/support/PdfFile.h"
#include "tests/support/PrintServer.h"
#include "tests/table/CompressedFixtures.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <pty.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using zp::test::Packing;
using zp::test::PdfFile;
using zp::test::PrintServer;

Q_DECLARE_METATYPE(zp::test::Packing)

namespace {

constexpr int InputWriterWaitSeconds = 5; // how long a named pipe may go without a writer

struct Run {
    bool timedOut = false; // killed by the check's own watchdog
    int status = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

QString squeezed(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// Every page's text, blanks removed, so that cells printed edge to edge still compare.
QString allText(const QString& pdf) {
    // Pages are joined with nothing between them, so an expected text may run across a page break,
    // with the footer of the first page in its place.
    PdfFile file(pdf);
    QString text;
    for (int page = 1; page <= file.pageCount(); ++page)
        text += file.text(page);
    return squeezed(text);
}

// A file that cannot be opened gives an empty array, which differs from the 32 bytes of a real
// digest. Two missing files compare equal, so a comparison before and after means something only
// if the file exists.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs one or more statements. An error ends the whole test program, since checks against a
// half-built database would say nothing about the table program.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("fixture SQL failed: %s", error);
}

} // namespace

class tst_zorvaneprintTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Tests that need to change or lock a database make a file of their own and leave this one
    // alone.
    QString db_;
    // A copy of the environment, handed to each program started. Changes to it do not touch the
    // environment of the test itself.
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Opening with WriteOnly empties an existing file, so a name may be used again. The file is
    // closed when f goes out of scope, so its bytes are on disk before the caller starts the
    // program with the returned path.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return f.fileName();
    }

    // The program started; standard input is /dev/null unless input is given, which is then
    // piped in and closed. stderrFd, stdoutFd: where those go instead of a pipe (a terminal, say).
    std::unique_ptr<QProcess> start(const QStringList& args, const QByteArray* input = nullptr,
                                    int stderrFd = -1, int stdoutFd = -1) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env_);
        if (stderrFd >= 0 || stdoutFd >= 0)
            p->setChildProcessModifier([stderrFd, stdoutFd] {
                if (stderrFd >= 0)
                    ::dup2(stderrFd, STDERR_FILENO);
                if (stdoutFd >= 0)
                    ::dup2(stdoutFd, STDOUT_FILENO);
            });
        if (!input)
            p->setStandardInputFile(QProcess::nullDevice());
        p->setWorkingDirectory(dir_.path());
        p->start(QStringLiteral(ZP_TABLE_BINARY), args);
        if (input) {
            p->waitForStarted();
            p->write(*input);
            p->closeWriteChannel();
        }
        return p;
    }

    // timeoutMs: the check's own watchdog, for a program that waits on something (a pipe, a
    // server) and could wait for ever; the caller fails naming what it waited for.
    static Run finish(QProcess& p, int timeoutMs = 120000) {
        Run r;
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            r.timedOut = true;
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.outBytes = p.readAllStandardOutput();
        r.out = QString::fromUtf8(r.outBytes);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    Run run(const QStringList& args, int stderrFd = -1) { return finish(*start(args, nullptr, stderrFd)); }

    // The program's TMPDIR until the guard goes, with Qt's runtime folder of its own (else Qt
    // makes one in TMPDIR, or complains on stderr where it cannot).
    auto withTemporaryFolder(const QString& temp) {
        const QString runtime = path(QStringLiteral("runtime"));
        if (!QDir().mkpath(runtime) ||
            !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot make the runtime folder");
        env_.insert(QStringLiteral("TMPDIR"), temp);
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return qScopeGuard([this] {
            env_.remove(QStringLiteral("TMPDIR"));
            env_.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        });
    }

    // A 64-KiB tmpfs mounted at folder, in a mount namespace of this test's own: false where
    // none can be made (it needs root, as CI runs).
    static bool mountedSmallFolder(const QString& folder) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !QDir().mkpath(folder) ||
            ::mount("zp-small", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0777") != 0)
            qFatal("cannot mount a small tmpfs in the test's own namespace");
        return true;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        env_.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program needs no display of its own
        db_ = path(QStringLiteral("shop.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(db_.toUtf8().constData(), &db), SQLITE_OK);
        // In SQL a quote inside a quoted name is doubled, so the second table is called odd
        // "name". The NULL price and the NULL stock are there to be printed as nothing.
        exec(db, "CREATE TABLE items(name TEXT, price REAL, stock INTEGER);"
                 "INSERT INTO items VALUES ('apple', 1.25, 10), ('pear', NULL, 3), ('plum', 0.5, NULL);"
                 "CREATE TABLE \"odd \"\"name\"\"\"(x TEXT); INSERT INTO \"odd \"\"name\"\"\" VALUES "
                 "('inside odd');");
        sqlite3_close(db);
    }

    // Each CSV input printed to a PDF: the texts it must show, in order, or the message and the
    // status it must fail with.
    void csvInputs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // the texts printed; for a failure, the message
        const QStringList none;
        QTest::newRow("quotes") << "q.csv" << QByteArray("Name,Note\n\"Smith, J\",\"said \"\"hi\"\"\"\n")
                                << none << 0 << "q Name Note Smith, J said \"hi\" Page 1";
        QTest::newRow("line breaks in quotes") << "n.csv" << QByteArray("a,b\n\"one\ntwo\",z\n\"a\r\nb\",y\n")
                                               << none << 0 << "a b one two z a b y";
        QTest::newRow("CRLF") << "c.csv" << QByteArray("a,b\r\n1,2\r\n3,4\r\n") << none << 0
                              << "a b 1 2 3 4 Page 1";
        QTest::newRow("byte-order mark")
            << "bom.csv" << QByteArray("\xEF\xBB\xBFname\nx\n") << none << 0 << "bom name x";
        QTest::newRow("empty fields")
            << "e.csv" << QByteArray("a,b,c\n,,x\ny,,\n") << none << 0 << "a b c x y";
        QTest::newRow("short rows") << "r.csv" << QByteArray("a,b,c\n1\n2,3\n") << none << 0 << "a b c 1 2 3";
        QTest::newRow("header only") << "h.csv" << QByteArray("Only,Header\n") << none << 0
                                     << "h Only Header Page 1";
        QTest::newRow("no header") << "nh.csv" << QByteArray("1,2\n") << QStringList{"--no-header"} << 0
                                   << "Column 1 Column 2 1 2";
        QTest::newRow("TSV") << "t.tsv" << QByteArray("a b\tc\n1,5\t2\n") << none << 0 << "a b c 1,5 2";
        QTest::newRow("separator given")
            << "s.csv" << QByteArray("a:b\n1:2\n") << QStringList{"--separator", ":"} << 0 << "a b 1 2";
        QTest::newRow("--decimals in the column's convention")
            << "dc.csv" << QByteArray("n;m\n2.500;1,25\n") << QStringList{"--decimals", "1"} << 0
            << "n m 2.5 1,3";
        QTest::newRow("--decimal-comma")
            << "dc2.csv" << QByteArray("n\n2.500\n") << QStringList{"--decimal-comma", "--decimals", "1"} << 0
            << "n 2.500,0";
        QTest::newRow("columns chosen and ordered")
            << "o.csv" << QByteArray("a,b,c\n1,2,3\n") << QStringList{"--columns", "c,a", "--title", "T"} << 0
            << "T c a 3 1 Page 1";
        QTest::newRow("columns sharing a name: the first")
            << "dup.csv" << QByteArray("a,b,a\n1,2,3\n") << QStringList{"--columns", "a,b"} << 0 << "a b 1 2";
        QTest::newRow("a column listed twice")
            << "k.csv" << QByteArray("a,b\n1,2\n") << QStringList{"--columns", "b,a,b"} << 2
            << "--columns: \"b\" is listed twice (see --help)";
        QTest::newRow("--decimals 0: whole numbers") << "d0.csv" << QByteArray("n\n2.5\n-1.49\n1234.5\n")
                                                     << QStringList{"--decimals", "0"} << 0 << "n 3 -1 1235";
        QTest::newRow("an abbreviated option takes a value starting with -")
            << "ab.csv" << QByteArray("a,b\n1,2\n") << QStringList{"--tit", "-Q-"} << 0 << "-Q- a b 1 2";
        QTest::newRow("a 1-MB field is shortened")
            << "big.csv" << QByteArray("a,b\n\"" + QByteArray(1 << 20, 'x') + "\",tail\n") << none << 0
            << "x...tail Page 1";
        QTest::newRow("ragged: too many fields")
            << "bad.csv" << QByteArray("a,b\n1,2,3\n4,5\n6,7,8,9\n") << none << 2
            << "bad.csv:2: row has 3 fields, the first row 2 fields (2 rows with too many fields, the first "
               "here; --ragged pad gives every row as many columns as the widest) (the separator is ',', "
               "detected from the first line)";
        QTest::newRow("ragged: padded")
            << "pad.csv" << QByteArray("a,b\n1,2,3\n4,5\n") << QStringList{"--ragged", "pad"} << 0
            << "pad a b Column 3 1 2 3 4 5 Page 1";
        QTest::newRow("comments and ragged rows, as tzdata's zone1970.tab")
            << "zone.tab"
            << QByteArray("# tzdb timezone descriptions\n#codes\tcoordinates\tTZ\tcomments\n"
                          "AD\t+4230+00131\tEurope/Andorra\nAE,OM\t+2518+05518\tAsia/Dubai\tCrozet\n")
            << QStringList{"--comment", "#", "--no-header", "--ragged", "pad"} << 0
            << "Column 1 Column 2 Column 3 Column 4 AD +4230+00131 Europe/Andorra AE,OM +2518+05518 "
               "Asia/Dubai "
               "Crozet";
        QTest::newRow("leading lines skipped")
            << "sk.csv" << QByteArray("Exported 2026-01-04; \"draft\n\nname,n\nx,1\n")
            << QStringList{"--skip", "2"} << 0 << "sk name n x 1";
        QTest::newRow("skipped lines counted in the line numbers")
            << "skl.csv" << QByteArray("title\na\n\"open\n") << QStringList{"--skip", "1"} << 2
            << "skl.csv:3: unterminated quoted field: its closing quote is missing (the separator is ',', "
               "detected from the first line)";
        QTest::newRow("every line a comment")
            << "allc.csv" << QByteArray("#a\n#b\n") << QStringList{"--comment", "#"} << 2
            << "allc.csv: no rows to print (every line is skipped or a comment)";
        QTest::newRow("columns by number and range")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "4,1-2"} << 0
            << "num d a b 4 1 2 Page 1";
        QTest::newRow("columns from a number to the last")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "3-"} << 0
            << "num c d 3 4 Page 1";
        QTest::newRow("a header named as a number is that column")
            << "years.csv" << QByteArray("2025,1,x\n7,8,9\n") << QStringList{"--columns", "1"} << 0
            << "years 1 8 Page 1";
        QTest::newRow("a column number past the last")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "2-5"} << 2
            << "--columns 2-5: the table has 4 columns, numbered from 1 (see --help)";
        QTest::newRow("column 0: numbers count from 1")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "0-2"} << 2
            << "--columns 0-2: the table has 4 columns, numbered from 1 (see --help)";
        QTest::newRow("a range to the last from past it")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "5-"} << 2
            << "--columns 5-: the table has 4 columns, numbered from 1 (see --help)";
        QTest::newRow("a range backwards")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "3-1"} << 2
            << "--columns 3-1: the last column comes before the first (see --help)";
        QTest::newRow("a column by name and by number")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "b,1-2"} << 2
            << "--columns: \"1-2\" is listed twice (column 2) (see --help)";
        QTest::newRow("an empty item")
            << "num.csv" << QByteArray("a,b,c,d\n1,2,3,4\n") << QStringList{"--columns", "a,,b"} << 2
            << "--columns: an empty item names no column (a comma too many?) (see --help)";
        QTest::newRow("a misspelled column")
            << "farm.csv" << QByteArray("nonfarm,farm,total\n1,2,3\n")
            << QStringList{"--columns", "total,nonfarms"} << 2
            << "--columns: no column \"nonfarms\"; did you mean \"nonfarm\"? (see --help)";
        QTest::newRow("unterminated quote")
            << "u.csv" << QByteArray("a\n1\n\"open\n2\n") << none << 2
            << "u.csv:3: unterminated quoted field: its closing quote is missing (the separator is ',', "
               "detected from the first line)";
        QTest::newRow("stray quote, --strict")
            << "sq.csv" << QByteArray("a\nx\"y\n") << QStringList{"--strict"} << 2
            << "sq.csv:2: malformed quotes: a field with quotes must be quoted whole, each "
               "quote inside it doubled (--strict is on) (the separator is ',', detected from the first "
               "line)";
        QTest::newRow("wrong separator, with the one that reads")
            << "ws.csv" << QByteArray("name;note\nx;a,b\n") << QStringList{"--separator", ","} << 2
            << "ws.csv:2: row has 2 fields, the first row 1 field (1 row with too many fields, the first "
               "here; --ragged pad gives every row as many columns as the widest) "
               "(the first lines read cleanly with --separator ';')";
        QTest::newRow("quote is no separator")
            << "k.csv" << QByteArray("a,b\n1,2\n") << QStringList{"--separator", "\""} << 2
            << "--separator takes one character other than a quote or a line break, or \"tab\" (see --help)";
        QTest::newRow("empty file") << "empty.csv" << QByteArray() << none << 2
                                    << "empty.csv: no rows to print (the file is empty)";
        QTest::newRow("unknown column")
            << "k.csv" << QByteArray("a,b\n1,2\n") << QStringList{"--columns", "a,z"} << 2
            << "--columns: no column \"z\" (the columns: a, b) (see --help)";
        QTest::newRow("column differing in case")
            << "k.csv" << QByteArray("Artikel,b\n1,2\n") << QStringList{"--columns", "artikel"} << 2
            << "--columns: no column \"artikel\", but \"Artikel\" (names differ in case) (see --help)";
    }
    void csvInputs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const QString csv = write(name, bytes);
        const QString pdf = path(name + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        const Run r = run(QStringList{csv, QStringLiteral("--output"), pdf} + extra);
        QCOMPARE(r.status, status);
        if (status == 0) {
            QCOMPARE(r.err, QString());
            QVERIFY2(allText(pdf).contains(squeezed(expected)), qPrintable(allText(pdf)));
        } else {
            QCOMPARE(r.err, QStringLiteral("zorvaneprint-table: ") +
                                (expected.startsWith(QLatin1String("--")) ? expected : path(expected)) +
                                QLatin1Char('\n'));
            QVERIFY(!QFile::exists(pdf));
        }
    }

    // The title and the page number stand over the middle of the content area: a PDF has no
    // unprintable border, so that is the middle of the page.
    void titleAndFooterCentredOnThePage() {
        const QString csv = write(QStringLiteral("centred.csv"), "Name,Amount\nAda,1\nGrace,2\n");
        const QString pdf = path(QStringLiteral("centred.pdf"));
        QFile::remove(pdf);
        const Run r = run(
            {csv, QStringLiteral("-o"), pdf, QStringLiteral("--title"), QStringLiteral("Quarterly sales")});
        QCOMPARE(r.status, 0);
        const zp::test::PdfFile file(pdf);
        const double middle = file.pageSize(1).width() / 2;
        for (const QString& first : {QStringLiteral("Quarterly"), QStringLiteral("Page")})
            QVERIFY2(std::abs(file.lineMiddle(1, first) - middle) <= 0.5,
                     qPrintable(first + QStringLiteral(": ") +
                                QString::number(file.lineMiddle(1, first) - middle)));
        QFile::remove(pdf);
    }

    // Invalid UTF-8 prints repaired, with one warning naming the first lines (or rows of a
    // query); --quiet drops it.
    void invalidUtf8Warns() {
        const QString csv = write(QStringLiteral("bad-utf8.csv"), "a\nok \xff\nfine\n\xfe\n");
        const QString pdf = path(QStringLiteral("bad-utf8.pdf"));
        Run r = run({csv, QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err,
                 QStringLiteral("zorvaneprint-table: warning: %1:2: invalid UTF-8 repaired (also line 4)\n")
                     .arg(csv));
        QVERIFY(allText(pdf).contains(QStringLiteral("fine")));
        QFile::remove(pdf);
        r = run({csv, QStringLiteral("-o"), pdf, QStringLiteral("--quiet")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QFile::remove(pdf);
        // SQLite casts a blob to TEXT without checking its bytes, so the blob ending in FF arrives
        // as invalid text. It is the second row of the result, and a query's rows are counted
        // where a CSV has lines.
        r = run({QStringLiteral("--sqlite"), db_, QStringLiteral("--query"),
                 QStringLiteral("SELECT 'fine' AS t UNION ALL SELECT CAST(X'6F6BFF' AS TEXT)"),
                 QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 0);
        QCOMPARE(
            r.err,
            QStringLiteral("zorvaneprint-table: warning: %1: invalid UTF-8 repaired (row 2)\n").arg(db_));
    }

    // Control characters print as nothing, with one warning that says where the first printed
    // column holds one: the line of the file (each line end counts, a CRLF once, inside quotes
    // too), or the row of a query. A tab, a line break and a no-break space are no controls.
    void controlCharactersWarnWhere_data() {
        QTest::addColumn<QByteArray>("csv"); // empty: the query in args
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("warning"); // empty: none
        const QString left =
            QStringLiteral("The control characters %1 are left out of the printed text (first %2).");
        QTest::newRow("CSV header, line 1")
            << QByteArray("a\x7f,b\n1,2\n") << QStringList() << left.arg("U+007F", "on line 1");
        QTest::newRow("CSV, a later line of a quoted cell")
            << QByteArray("a,b\n1,\"one\r\nt\x1bwo\r\nthree\nfour\"\n2,\xc2\x85\n") << QStringList()
            << left.arg("U+001B, U+0085", "on line 3");
        QTest::newRow("CSV, a column not printed holds the first")
            << QByteArray("a,b\n\x01,x\ny,\x02\n") << QStringList{"--columns", "b"}
            << left.arg("U+0002", "on line 3");
        QTest::newRow("CSV, past the first megabyte read")
            << QByteArray("a,b\n") + QByteArray(100, 'x').append(",y\n").repeated(11000) +
                   QByteArray("z,\x01\n")
            << QStringList{"--columns", "b"} << left.arg("U+0001", "on line 11002");
        QTest::newRow("SQLite row") << QByteArray()
                                    << QStringList{"--query",
                                                   "SELECT 'ok' AS t UNION ALL SELECT 'a' || char(1)"}
                                    << left.arg("U+0001", "in row 2");
        QTest::newRow("none: tab, line break, no-break space")
            << QByteArray("a,b\n1,\"x\ty\nz\xc2\xa0\"\n") << QStringList() << QString();
    }
    void controlCharactersWarnWhere() {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, args);
        QFETCH(QString, warning);
        const QString pdf = path(QStringLiteral("controls.pdf"));
        QFile::remove(pdf);
        const QStringList input = csv.isEmpty() ? QStringList{QStringLiteral("--sqlite"), db_}
                                                : QStringList{write(QStringLiteral("controls.csv"), csv)};
        const Run r = run(input + args + QStringList{QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, warning.isEmpty()
                            ? QString()
                            : QStringLiteral("zorvaneprint-table: warning: ") + warning + u'\n');
    }

    // Where cells and captions land: a column of numbers aligned right unless --align says
    // otherwise; measured widths, or the relative ones --widths gives.
    void layout_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("check");
        QTest::newRow("numbers right") << QStringList{} << "right edges";
        QTest::newRow("--align left") << QStringList{"--align", "l,l"} << "left edges";
        QTest::newRow("--widths 1,3") << QStringList{"--widths", "1,3", "--align", "l,l"} << "quarter";
        QTest::newRow("--widths 3,1") << QStringList{"--widths", "3,1", "--align", "l,l"} << "three quarters";
    }
    void layout() {
        QFETCH(QStringList, args);
        QFETCH(QString, check);
        const QString pdf = path(QStringLiteral("layout.pdf"));
        QFile::remove(pdf);
        const QString csv = write(QStringLiteral("al.csv"), "Qty,Item\n7,a\n12345,b\n");
        QCOMPARE(run(QStringList{csv, QStringLiteral("-o"), pdf} + args).status, 0);
        const QList<PdfFile::Word> words = PdfFile(pdf).words(1);
        // Cells printed edge to edge may join into one word: digits and these letters are equally
        // wide, so a word's share of its width tells where its digits end.
        const auto digits = [&](const QString& number) {
            for (const PdfFile::Word& w : words)
                if (w.text.startsWith(number) && w.text.size() <= number.size() + 1)
                    return QPair<double, double>(w.box.left(), w.box.left() + w.box.width() *
                                                                                  double(number.size()) /
                                                                                  double(w.text.size()));
            return QPair<double, double>(-1, -1);
        };
        const auto seven = digits(QStringLiteral("7")), big = digits(QStringLiteral("12345"));
        QVERIFY(seven.first >= 0 && big.first >= 0);
        const QString where = QStringLiteral("7 at %1-%2, 12345 at %3-%4")
                                  .arg(seven.first)
                                  .arg(seven.second)
                                  .arg(big.first)
                                  .arg(big.second);
        if (check == QLatin1String("right edges")) {
            // Within two points; left-aligned, the right edges would be four digits (22 points)
            // apart.
            QVERIFY2(qAbs(seven.second - big.second) < 2.0, qPrintable(where));
            QVERIFY2(seven.first - big.first > 15.0, qPrintable(where));
        } else if (check == QLatin1String("left edges")) {
            QVERIFY2(qAbs(seven.first - big.first) < 1.0, qPrintable(where));
        } else {
            // The caption "Item" starts where the first column ends; the content keeps equal
            // margins left and right.
            double item = -1, qty = -1;
            for (const PdfFile::Word& w : words) {
                if (w.text.startsWith(QLatin1String("Item")))
                    item = w.box.left();
                if (w.text.startsWith(QLatin1String("Qty")))
                    qty = w.box.left();
            }
            QVERIFY(item > 0 && qty > 0);
            const double share = (item - qty) / (PdfFile(pdf).pageSize(1).width() - 2.0 * qty);
            const double expected = check == QLatin1String("quarter") ? 0.25 : 0.75;
            QVERIFY2(qAbs(share - expected) < 0.03, qPrintable(QString::number(share)));
        }
    }

    // Numbers with a decimal comma are numbers: right-aligned like the others.
    void decimalCommaRightAligned() {
        const QString pdf = path(QStringLiteral("comma.pdf"));
        QFile::remove(pdf);
        const QString csv = write(QStringLiteral("comma.csv"), "Name;Preis\na;1,25\nb;1.234,56\n");
        QCOMPARE(run({csv, QStringLiteral("-o"), pdf}).status, 0);
        double small = -1, big = -1;
        for (const PdfFile::Word& w : PdfFile(pdf).words(1)) {
            if (w.text == QLatin1String("1,25"))
                small = w.box.right();
            if (w.text == QLatin1String("1.234,56"))
                big = w.box.right();
        }
        // -1 means that a number was not found as a word of its own.
        QVERIFY(small > 0 && big > 0);
        // The two numbers have 4 and 8 characters, so their right edges meet only if the column is
        // aligned right.
        QVERIFY2(qAbs(small - big) < 2.0, qPrintable(QStringLiteral("%1 %2").arg(small).arg(big)));
    }

    void landscapeAndCopies() {
        const QString pdf = path(QStringLiteral("lc.pdf"));
        const Run r = run({write(QStringLiteral("lc.csv"), "a\n1\n"), QStringLiteral("-o"), pdf,
                           QStringLiteral("--landscape"), QStringLiteral("--copies"), QStringLiteral("2")});
        QCOMPARE(r.status, 0);
        PdfFile file(pdf);
        // The one row fills a single page, so two pages mean that the copies are in the PDF
        // itself.
        QCOMPARE(file.pageCount(), 2);
        QVERIFY(file.pageSize(1).width() > file.pageSize(1).height());
    }

    // The SQLite database by table (its name quoted, never spliced) and by query; NULL is empty.
    void sqlite_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("table") << QStringList{"--table", "items"} << 0
                               << "items name price stock apple 1.25 10 pear 3 plum 0.5 Page 1";
        QTest::newRow("table with quotes in its name")
            << QStringList{"--table", "odd \"name\""} << 0 << "inside odd";
        QTest::newRow("query") << QStringList{"--query",
                                              "SELECT name FROM items WHERE stock > 5 ORDER BY name"}
                               << 0 << "shop name apple Page 1";
        QTest::newRow("REAL as %.15g writes it")
            << QStringList{"--query", "SELECT 0.1 + 0.2 AS x, 75.0 AS y, 1e100 AS z"} << 0
            << "x y z 0.3 75 1e+100";
        QTest::newRow("--decimals 2")
            << QStringList{"--query", "SELECT 75.0 AS pct UNION ALL SELECT 73.5", "--decimals", "2"} << 0
            << "pct 75.00 73.50";
        QTest::newRow("query with a trailing semicolon and comment")
            << QStringList{"--query", "SELECT count(*) AS n FROM items; -- all"} << 0 << "n 3";
        QTest::newRow("missing table")
            << QStringList{"--table", "nothing"} << 2 << ": no table or view named \"nothing\"";
        QTest::newRow("table name that is SQL") << QStringList{"--table", "items; DROP TABLE items"} << 2
                                                << ": no table or view named \"items; DROP TABLE items\"";
        QTest::newRow("bad SQL") << QStringList{"--query", "SELEKT 1"} << 2 << ": the query cannot be run: ";
        QTest::newRow("no columns") << QStringList{"--query", "ATTACH ':memory:' AS m"} << 2
                                    << ": the statement returns no columns; give a SELECT";
        QTest::newRow("neither table nor query: what the database holds")
            << QStringList{} << 2
            << "--sqlite needs --table or --query; tables: items, odd \"name\" (see --help)";
        QTest::newRow("both table and query")
            << QStringList{"--table", "items", "--query", "SELECT 1"} << 2
            << "--sqlite needs exactly one of --table and --query (see --help)";
    }
    void sqlite() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const QString pdf = path(QStringLiteral("sqlite.pdf"));
        QFile::remove(pdf);
        const Run r = run(QStringList{QStringLiteral("--sqlite"), db_, QStringLiteral("-o"), pdf} + args);
        QCOMPARE(r.status, status);
        if (status == 0) {
            QCOMPARE(r.err, QString());
            QVERIFY2(allText(pdf).contains(squeezed(expected)), qPrintable(allText(pdf)));
        } else {
            QVERIFY2(r.err.startsWith(QStringLiteral("zorvaneprint-table: ") +
                                      (expected.startsWith(QLatin1String("--")) ? expected : db_ + expected)),
                     qPrintable(r.err));
        }
    }

    // Reading writes nothing beside the database: a WAL database whose changes are all in the
    // file is read from the file alone (no -wal, no -shm made); one with changes in its -wal is
    // refused, and its -shm stays as it was.
    void walDatabaseReadWithoutWriting() {
        const QString wal = path(QStringLiteral("wal.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(wal.toUtf8().constData(), &db), SQLITE_OK);
        exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x TEXT); INSERT INTO t VALUES ('in the file');");
        sqlite3_close(db);
        QVERIFY(!QFile::exists(wal + QStringLiteral("-wal")) && !QFile::exists(wal + QStringLiteral("-shm")));
        const QString pdf = path(QStringLiteral("wal.pdf"));
        QFile::remove(pdf);
        Run r = run({QStringLiteral("--sqlite"), wal, QStringLiteral("--table"), QStringLiteral("t"),
                     QStringLiteral("-o"), pdf});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QVERIFY(allText(pdf).contains(QStringLiteral("inthefile")));
        QVERIFY(!QFile::exists(wal + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(wal + QStringLiteral("-shm")));

        // A program holds the database open with a change in its -wal.
        QCOMPARE(sqlite3_open(wal.toUtf8().constData(), &db), SQLITE_OK);
        exec(db, "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES ('in the wal');");
        const QByteArray shm = digest(wal + QStringLiteral("-shm"));
        QFile::remove(pdf);
        r = run({QStringLiteral("--sqlite"), wal, QStringLiteral("--table"), QStringLiteral("t"),
                 QStringLiteral("-o"), pdf});
        QCOMPARE(digest(wal + QStringLiteral("-shm")), shm);
        sqlite3_close(db);
        QCOMPARE(r.status, 2);
        QVERIFY2(
            r.err.startsWith(
                QStringLiteral("zorvaneprint-table: %1: the database has changes in its -wal file").arg(wal)),
            qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf));
    }

    // A database another program locks for a moment is waited for; one it keeps locked fails
    // the print (1) saying so, as do rows that differ between counting and printing.
    void databaseThatMoves_data() {
        QTest::addColumn<int>("lockedMs"); // -1: no lock
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked for a moment") << 1000 << "SELECT x FROM t" << 0 << "";
        QTest::newRow("kept locked") << 6000 << "SELECT x FROM t" << 1
                                     << ": another program kept the database locked for 3 seconds";
        QTest::newRow("rows differ between the runs")
            << -1 << "SELECT random() AS r FROM t" << 1
            << ": the query gave other rows when run again (from row 1)";
    }
    void databaseThatMoves() {
        QFETCH(int, lockedMs);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString file = path(QStringLiteral("moving.db"));
        QFile::remove(file);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        exec(db, "CREATE TABLE t(x TEXT); INSERT INTO t VALUES ('one'), ('two');");
        if (lockedMs >= 0)
            exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES ('three');");
        const QString pdf = path(QStringLiteral("moving.pdf"));
        QFile::remove(pdf);
        auto program = start(
            {QStringLiteral("--sqlite"), file, QStringLiteral("--query"), query, QStringLiteral("-o"), pdf});
        if (lockedMs >= 0) {
            program->waitForFinished(lockedMs);
            exec(db, "COMMIT");
        }
        const Run r = finish(*program);
        sqlite3_close(db);
        QCOMPARE(r.status, status);
        if (status == 0) {
            QVERIFY(allText(pdf).contains(QStringLiteral("onetwothree")));
        } else {
            QVERIFY2(r.err.startsWith(QStringLiteral("zorvaneprint-table: ") + file + message),
                     qPrintable(r.err));
            QVERIFY(!QFile::exists(pdf));
        }
    }

    // Statements that would write are refused before they run; the database stays as it was.
    void writingStatementsRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        const QString writes =
            QStringLiteral("the query would change the database; only a statement that reads is run");
        QTest::newRow("delete") << "DELETE FROM items" << writes;
        QTest::newRow("update") << "UPDATE items SET price = 0" << writes;
        // RETURNING makes the insert yield rows as a SELECT does, so a check of the result's
        // columns alone would let it through.
        QTest::newRow("insert returning") << "INSERT INTO items VALUES ('x', 1, 1) RETURNING *" << writes;
        QTest::newRow("drop") << "DROP TABLE items" << writes;
        // The user version is stored in the database file, so setting it is a write although no
        // table changes.
        QTest::newRow("pragma that writes") << "PRAGMA user_version = 7" << writes;
        QTest::newRow("second statement") << "SELECT * FROM items; DELETE FROM items"
                                          << "the query holds more than one statement; give one SELECT";
    }
    void writingStatementsRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // The digest covers the whole file, so a change to the schema or to the file's header
        // shows as well as one to the rows.
        const QByteArray before = digest(db_);
        const QString pdf = path(QStringLiteral("refused.pdf"));
        const Run r =
            run({QStringLiteral("--sqlite"), db_, QStringLiteral("--query"), sql, QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, QStringLiteral("zorvaneprint-table: %1: %2\n").arg(db_, message));
        QCOMPARE(digest(db_), before);
        QVERIFY(!QFile::exists(pdf));
    }

    // --output never replaces a file unless --force, and never leaves a partial one.
    void outputNeverReplaces() {
        const QString csv = write(QStringLiteral("out.csv"), "a\n1\n");
        const QString pdf = write(QStringLiteral("taken.pdf"), "precious");
        Run r = run({csv, QStringLiteral("--output"), pdf});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err,
                 QStringLiteral("zorvaneprint-table: %1: the file exists (--force replaces it)\n").arg(pdf));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
        f.close();

        r = run({csv, QStringLiteral("--output"), pdf, QStringLiteral("--force")});
        QCOMPARE(r.status, 0);
        QCOMPARE(PdfFile(pdf).pageCount(), 1);
        // No hidden file whose name starts with .zorvaneprint- may be left beside the PDF. QDir
        // lists names with a leading dot only when QDir::Hidden is asked for.
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral(".zorvaneprint-*")}, QDir::Hidden | QDir::Files),
                 QStringList());

        // A missing folder is an error and is not created on the way.
        r = run({csv, QStringLiteral("--output"), path(QStringLiteral("no/such/folder.pdf"))});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.endsWith(QStringLiteral("folder.pdf: its folder does not exist\n")),
                 qPrintable(r.err));
    }

    // --force replaces a regular file only, keeping it as private as it was, or a link's own
    // entry (not what it points to); a pipe or a device node under the name is refused before
    // any work and stays what it is. All of them made here, never a system path.
    void forceReplacesOnlyFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe") << "pipe" << 2 << ": it is a pipe; only a regular file is replaced";
        QTest::newRow("device node") << "device" << 2 << ": it is a device; only a regular file is replaced";
        QTest::newRow("private file") << "private" << 0 << "";
        QTest::newRow("symbolic link") << "link" << 0 << "";
    }
    void forceReplacesOnlyFiles() {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString csv = write(QStringLiteral("force.csv"), "a\n1\n");
        const QString target = path(QStringLiteral("target-%1.pdf").arg(kind));
        const QByteArray name = QFile::encodeName(target);
        const QString linked = path(QStringLiteral("linked.pdf"));
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            if (::geteuid() != 0)
                QSKIP("a device node needs root");
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0); // as /dev/null
        } else if (kind == QLatin1String("private")) {
            // write() adds the folder itself, so it gets the bare name and not the full path in
            // target.
            write(QFileInfo(target).fileName(), "old");
            QCOMPARE(::chmod(name.constData(), 0600), 0);
        } else {
            // The link target-link.pdf points to a file that holds "kept". The run has to put a
            // regular file in the link's place and leave linked.pdf with the same contents.
            write(QFileInfo(linked).fileName(), "kept");
            QVERIFY(QFile::link(linked, target));
        }
        const Run r = run({csv, QStringLiteral("--output"), target, QStringLiteral("--force")});
        QCOMPARE(r.status, status);
        struct stat st {};
        // lstat() describes the entry itself. stat() would follow a link that was still there and
        // report a regular file, so a link written through would go unnoticed.
        QCOMPARE(::lstat(name.constData(), &st), 0);
        if (status != 0) {
            QCOMPARE(r.err, QStringLiteral("zorvaneprint-table: ") + target + message + QLatin1Char('\n'));
            QVERIFY(kind == QLatin1String("pipe") ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
        } else {
            QCOMPARE(r.err, QString());
            QVERIFY(S_ISREG(st.st_mode));
            QCOMPARE(PdfFile(target).pageCount(), 1);
            // The mask 07777 drops the file type and leaves the permission bits. 0600 lets only
            // the owner read and write, as set before the run. For the link, the digest shows that
            // the file behind it was not written.
            if (kind == QLatin1String("private"))
                QCOMPARE(st.st_mode & 07777, mode_t(0600));
            else
                QCOMPARE(digest(linked), QCryptographicHash::hash("kept", QCryptographicHash::Sha256));
        }
        ::unlink(name.constData());
    }

    // The forms of a command line that name the files: a short option with its value in the
    // same word, and after "--" a file whose name looks like an option.
    void commandLineForms_data() {
        QTest::addColumn<QStringList>("args"); // %csv and %pdf stand for the files
        QTest::addColumn<QString>("csvName");
        QTest::newRow("-ofile") << QStringList{"%csv", "-o%pdf"} << "forms.csv";
        QTest::newRow("a file named like an option after --")
            << QStringList{"-o", "%pdf", "--", "%csv"} << "--title.csv";
    }
    void commandLineForms() {
        QFETCH(QStringList, args);
        QFETCH(QString, csvName);
        write(csvName, "a,b\nforms,1\n");
        const QString pdf = path(QStringLiteral("forms.pdf"));
        QFile::remove(pdf);
        args.replaceInStrings(QStringLiteral("%csv"), csvName); // relative: the word starts with "--"
        args.replaceInStrings(QStringLiteral("%pdf"), pdf);
        const Run r = run(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QVERIFY2(allText(pdf).contains(QStringLiteral("abforms1")), qPrintable(allText(pdf)));
    }

    // Standard input that is a socket (as a service manager or a network server may hand it
    // over) is read to its end like a pipe.
    void standardInputFromASocket() {
        int sockets[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
        const int theirs = sockets[1];
        const QString pdf = path(QStringLiteral("socket.pdf"));
        QFile::remove(pdf);
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setChildProcessModifier([theirs] { ::dup2(theirs, STDIN_FILENO); });
        p.start(QStringLiteral(ZP_TABLE_BINARY), {QStringLiteral("-o"), pdf});
        ::close(theirs);
        const QByteArray data("City,People\nOslo,700000\n");
        QCOMPARE(::write(sockets[0], data.constData(), std::size_t(data.size())), ssize_t(data.size()));
        ::close(sockets[0]);
        const Run r = finish(p, 20000);
        QVERIFY2(!r.timedOut, "the program still read the socket 20 s after it was closed");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QVERIFY2(allText(pdf).contains(QStringLiteral("CityPeopleOslo700000")), qPrintable(allText(pdf)));
    }

    // Every Unix filter's standard input: "-", no file at all with data piped in, /dev/stdin.
    void standardInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("-") << QStringList{"-"};
        QTest::newRow("no file") << QStringList{};
        QTest::newRow("/dev/stdin") << QStringList{"/dev/stdin"};
        QTest::newRow("with a title") << QStringList{"-", "--title", "Piped"};
    }
    void standardInput() {
        QFETCH(QStringList, args);
        const QString pdf = path(QStringLiteral("stdin.pdf"));
        QFile::remove(pdf);
        const QByteArray input("City;People\nOslo;700000\n");
        const Run r = finish(*start(QStringList{QStringLiteral("-o"), pdf} + args, &input), 20000);
        QVERIFY2(!r.timedOut, "the program still read the pipe 20 s after it was closed");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QVERIFY2(allText(pdf).contains(QStringLiteral("CityPeopleOslo700000")), qPrintable(allText(pdf)));
        if (args.contains(QStringLiteral("--title")))
            QVERIFY(allText(pdf).startsWith(QStringLiteral("Piped")));
    }

    // Inputs that are no files open without blocking: a named pipe is read once a program
    // writes into it and refused when none does within seconds; a device, a folder and UTF-16
    // text are refused with the reason.
    void specialInputs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe with a writer") << "pipe" << 0 << "";
        QTest::newRow("pipe without a writer")
            << "lonely pipe" << 2 << ": no program writes into this pipe (waited 5 seconds)";
        QTest::newRow("device node") << "device" << 2
                                     << ": is a device, not a file: give a CSV file, or pipe one in";
        QTest::newRow("folder") << "folder" << 2 << ": is a folder";
        QTest::newRow("UTF-16")
            << "utf16" << 2
            << ": the text is UTF-16; save it as UTF-8 (iconv -f UTF-16 -t UTF-8 converts it)";
    }
    void specialInputs() {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString input =
            path(QStringLiteral("input-") + QString(kind).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QByteArray name = QFile::encodeName(input);
        const QString pdf = path(QStringLiteral("special.pdf"));
        QFile::remove(pdf);
        QProcess writer;
        if (kind.endsWith(QLatin1String("pipe"))) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            if (::geteuid() != 0)
                QSKIP("a device node needs root");
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)), 0); // as /dev/zero
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(input));
        } else {
            write(QFileInfo(input).fileName(), QByteArray("\xFF\xFE"
                                                          "a\0\n\0"
                                                          "1\0\n\0",
                                                          10));
        }
        auto program = start({input, QStringLiteral("-o"), pdf});
        if (kind == QLatin1String("pipe")) { // a writer that comes a moment later
            QTest::qWait(300);
            // Opened without blocking, again until the program has the pipe open for reading: a
            // program that ended before it did fails the check, where a blocking open would wait
            // for a reader that never comes.
            int fd = -1;
            QDeadlineTimer readerWait(10000);
            while ((fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
                   program->state() != QProcess::NotRunning && !readerWait.hasExpired())
                QTest::qWait(50);
            QVERIFY2(fd >= 0, "the program never opened the pipe for reading");
            const QByteArray rows("a,b\nfrom,pipe\n");
            const bool written = ::write(fd, rows.constData(), std::size_t(rows.size())) == rows.size();
            ::close(fd);
            QVERIFY(written);
        }
        const Run r = finish(*program, (InputWriterWaitSeconds + 15) * 1000);
        ::unlink(name.constData());
        QDir(input).removeRecursively();
        QVERIFY2(!r.timedOut, "the program still waited on its input 15 s after the writer's wait ended");
        QCOMPARE(r.status, status);
        if (status == 0) {
            QVERIFY(allText(pdf).contains(QStringLiteral("frompipe")));
        } else {
            QCOMPARE(r.err, QStringLiteral("zorvaneprint-table: ") + input + message + QLatin1Char('\n'));
            QVERIFY(!QFile::exists(pdf));
        }
    }

    // -o - writes the PDF, and nothing else, to standard output; never onto a terminal.
    void standardOutput() {
        const QString csv = write(QStringLiteral("out-stdout.csv"), "a,b\n1,2\n");
        Run r = run({csv, QStringLiteral("-o"), QStringLiteral("-")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        const QString pdf = write(QStringLiteral("from-stdout.pdf"), r.outBytes);
        QCOMPARE(PdfFile(pdf).pageCount(), 1);
        QVERIFY(allText(pdf).contains(QStringLiteral("ab12")));

        int master = -1, slave = -1;
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        r = finish(*start({csv, QStringLiteral("--output"), QStringLiteral("-")}, nullptr, -1, slave));
        ::close(slave);
        ::close(master);
        QCOMPARE(r.status, 2);
        QVERIFY2(
            r.err.startsWith(QStringLiteral("zorvaneprint-table: --output -: standard output is a terminal")),
            qPrintable(r.err));
    }

    // A stray quote prints as written, with one warning naming its line; --strict refuses it.
    void strayQuotePrintsLiterally() {
        const QString csv = write(QStringLiteral("stray.csv"), "Part,Size\npipe,12\" long\nnut,3\"\n");
        const QString pdf = path(QStringLiteral("stray.pdf"));
        QFile::remove(pdf);
        Run r = run({csv, QStringLiteral("-o"), pdf});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QStringLiteral("zorvaneprint-table: warning: %1:2: a stray quote is taken as text "
                                       "(--strict refuses it) (also line 3)\n")
                            .arg(csv));
        QVERIFY(allText(pdf).contains(QStringLiteral("pipe12\"longnut3\"")));
        QFile::remove(pdf);
        r = run({csv, QStringLiteral("-o"), pdf, QStringLiteral("--strict")});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("zorvaneprint-table: %1:2: malformed quotes").arg(csv)),
                 qPrintable(r.err));
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no input")
            << QStringList{} << "no input: give a CSV file (- reads standard input) or --sqlite (see --help)";
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate", "x.csv"} << "unknown option --frobnicate (see --help)";
        QTest::newRow("unknown option near a known one")
            << QStringList{"--ouput", "x.pdf", "x.csv"}
            << "unknown option --ouput; did you mean --output? (see --help)";
        QTest::newRow("unknown option two edits from a known one")
            << QStringList{"--outupt", "x.pdf", "x.csv"}
            << "unknown option --outupt; did you mean --output? (see --help)";
        QTest::newRow("ambiguous prefix")
            << QStringList{"--co", "2", "x.csv"}
            << "option --co is ambiguous: it could be --columns or --copies or --comment (see --help)";
        QTest::newRow("unknown letter") << QStringList{"-lz", "x.csv"} << "unknown option -z (see --help)";
        QTest::newRow("missing value")
            << QStringList{"x.csv", "--title"} << "option --title needs a value (see --help)";
        QTest::newRow("--help-all is gone")
            << QStringList{"--help-all"} << "unknown option --help-all (see --help)";
        QTest::newRow("output not named .pdf")
            << QStringList{"x.csv", "-o", "x.txt"}
            << "--output x.txt: the name does not end in .pdf (--force writes it anyway) (see --help)";
        QTest::newRow("printer and output") << QStringList{"x.csv", "-p", "q", "-o", "x.pdf"}
                                            << "give either --printer or --output, not both (see --help)";
        QTest::newRow("copies 0") << QStringList{"x.csv", "--copies", "0"}
                                  << "--copies takes a number from 1 to 9999 (see --help)";
        QTest::newRow("two-letter separator")
            << QStringList{"x.csv", "--separator", "ab"}
            << "--separator takes one character other than a quote or a line break, "
               "or \"tab\" (see --help)";
        QTest::newRow("table without sqlite")
            << QStringList{"--table", "t"} << "--table and --query need --sqlite (see --help)";
        QTest::newRow("widths miscounted") << QStringList{"x.csv", "--widths", "1"}
                                           << "--widths needs 2 numbers, one per printed column (see --help)";
        QTest::newRow("bad alignment")
            << QStringList{"x.csv", "--align", "l,middle"}
            << "--align takes left, center or right (l, c, r) for each column, not "
               "\"middle\" (see --help)";
        QTest::newRow("--decimals out of range") << QStringList{"x.csv", "--decimals", "16"}
                                                 << "--decimals takes a number from 0 to 15 (see --help)";
        QTest::newRow("both decimal marks")
            << QStringList{"x.csv", "--decimal-comma", "--decimal-point"}
            << "give either --decimal-comma or --decimal-point, not both (see --help)";
        QTest::newRow("missing file")
            << QStringList{"missing.csv"} << "missing.csv: no such file or directory";
        QTest::newRow("pages past the end") << QStringList{"x.csv", "--pages", "500", "-o", "past.pdf"}
                                            << "nothing to print: the report has 1 page, and the pages asked "
                                               "for start at page 500 (see --help)";
        QTest::newRow("--comment of two characters")
            << QStringList{"x.csv", "--comment", "//"}
            << "--comment takes one character other than a quote or a line break (see --help)";
        QTest::newRow("--comment the separator")
            << QStringList{"x.csv", "--comment", ";", "--separator", ";"}
            << "--comment and --separator take different characters (see --help)";
        QTest::newRow("--skip negative") << QStringList{"x.csv", "--skip", "-1"}
                                         << "--skip takes a number of lines, 0 or more (see --help)";
        QTest::newRow("--ragged neither") << QStringList{"x.csv", "--ragged", "trim"}
                                          << "--ragged takes pad or refuse, not \"trim\" (see --help)";
        QTest::newRow("CSV options with --sqlite")
            << QStringList{"--sqlite", "shop.db", "--table", "items", "--comment", "#"}
            << "--separator, --no-header, --strict, --decimal-comma, --decimal-point, --sheet, --comment, "
               "--skip and --ragged are for files (see --help)";
        QTest::newRow("unknown paper")
            << QStringList{"x.csv", "--paper", "b5"}
            << "--paper takes a4, letter, legal, a3 or a5, not \"b5\" (see --help)";
        QTest::newRow("font size too large")
            << QStringList{"x.csv", "--font-size", "200"}
            << "--font-size takes a size in points from 4 to 72, not \"200\" (see --help)";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        write(QStringLiteral("x.csv"), "a,b\n1,2\n");
        const Run r = run(args);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, QStringLiteral("zorvaneprint-table: ") + message + QLatin1Char('\n'));
        QCOMPARE(r.out, QString());
        QVERIFY(!QFile::exists(path(QStringLiteral("past.pdf"))));
    }

    // A compressed file prints as its text, whatever its name, titled without its suffixes, from
    // a file or a pipe; damaged data, and a small file that would expand past its bound (here
    // lowered to 64 KiB), are bad input: nothing printed.
    void compressedInput_data() {
        QTest::addColumn<Packing>("packing");
        QTest::addColumn<QString>("name"); // empty: piped in
        QTest::addColumn<QString>("kind"); // "text", "damaged", "bomb"
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // the texts printed, or the message after the name
        QTest::newRow("gzip") << Packing::Gzip << "digits.csv.gz"
                              << "text" << 0 << "digits n sq 1 1 2 4 Page 1";
        QTest::newRow("bzip2") << Packing::Bzip2 << "digits.csv.bz2"
                               << "text" << 0 << "digits n sq 1 1 2 4";
        QTest::newRow("xz, named as plain text") << Packing::Xz << "digits.csv"
                                                 << "text" << 0 << "digits n sq 1 1";
        QTest::newRow("zstd") << Packing::Zstd << "digits.csv.zst"
                              << "text" << 0 << "digits n sq 1 1 2 4";
        QTest::newRow("gzip, piped") << Packing::Gzip << ""
                                     << "text" << 0 << "n sq 1 1 2 4 Page 1";
        QTest::newRow("zstd, damaged") << Packing::Zstd << "bad.csv.zst"
                                       << "damaged" << 2 << ": the zstd data is damaged: ";
        QTest::newRow("gzip, cut short")
            << Packing::Gzip << "cut.csv.gz"
            << "cut" << 2 << ": the gzip data is cut short: the file ends inside it";
        QTest::newRow("gzip bomb") << Packing::Gzip << "bomb.csv.gz"
                                   << "bomb" << 2 << ": refused: its gzip data expands past ";
        QTest::newRow("zstd bomb, piped")
            << Packing::Zstd << ""
            << "bomb" << 2 << "standard input: refused: its zstd data expands past ";
    }
    void compressedInput() {
        QFETCH(Packing, packing);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const bool bomb = kind == QLatin1String("bomb");
        QByteArray bytes = zp::test::packed(packing, bomb ? QByteArray(16 << 20, '\n') : "n,sq\n1,1\n2,4\n");
        if (kind == QLatin1String("damaged"))
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
        if (kind == QLatin1String("cut"))
            bytes.chop(4);
        env_.insert(QStringLiteral("ZORVANEPRINT_EXPANSION_FLOOR"), QStringLiteral("65536"));
        const auto restore =
            qScopeGuard([this] { env_.remove(QStringLiteral("ZORVANEPRINT_EXPANSION_FLOOR")); });
        const QString pdf = path(QStringLiteral("compressed.pdf"));
        QFile::remove(pdf);
        const QString file = name.isEmpty() ? QString() : write(name, bytes);
        const Run r = name.isEmpty() ? finish(*start({QStringLiteral("-o"), pdf}, &bytes), 60000)
                                     : finish(*start({file, QStringLiteral("-o"), pdf}), 60000);
        QVERIFY2(!r.timedOut, "the program did not end within 60 s");
        QCOMPARE(r.status, status);
        if (status == 0) {
            QCOMPARE(r.err, QString());
            QVERIFY2(allText(pdf).startsWith(squeezed(expected)), qPrintable(allText(pdf)));
        } else {
            QVERIFY2(r.err.startsWith(QStringLiteral("zorvaneprint-table: ") + file + expected),
                     qPrintable(r.err));
            QVERIFY(!QFile::exists(pdf));
        }
    }

    // A small compressed file that expands past the free space of the temporary folder (a
    // 64-KiB tmpfs in a mount namespace of this test's own, root only as CI runs) is refused
    // before it fills it, and leaves nothing there.
    void expansionPastTheFreeSpace() {
        const QString small = path(QStringLiteral("small"));
        if (!mountedSmallFolder(small))
            QSKIP("a private mount namespace needs root");
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(small).constData(), MNT_DETACH); });
        const auto restore = withTemporaryFolder(small);
        QByteArray rows("n,text\n");
        for (int r = 1; r <= 20000; ++r)
            rows += QByteArray::number(r) + ",some text of row " + QByteArray::number(r) + "\n";
        const QString gz = write(QStringLiteral("roomy.csv.gz"), zp::test::packed(Packing::Gzip, rows));
        const Run r = finish(*start({gz, QStringLiteral("-o"), path(QStringLiteral("roomy.pdf"))}), 60000);
        QVERIFY2(!r.timedOut, "the program did not end within 60 s on a small temporary folder");
        QCOMPARE(r.status, 2);
        QVERIFY2(
            r.err.startsWith(
                QStringLiteral("zorvaneprint-table: %1: refused: its gzip data expands past the ").arg(gz)),
            qPrintable(r.err));
        QVERIFY2(r.err.endsWith(QLatin1String(" free in the temporary folder (TMPDIR chooses another)\n")),
                 qPrintable(r.err));
        QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(!QFile::exists(path(QStringLiteral("roomy.pdf"))));
    }

    // The help states every exit status (a signal's too) and what --force replaces; a prefix of --help is
    // --help.
    void helpAndVersion() {
        Run r;
        for (const char* help : {"--help", "-h", "--hel"}) { // "--he" could be --header-every-page too
            r = run({QString::fromLatin1(help)});
            QCOMPARE(r.status, 0);
            QVERIFY(r.out.startsWith(QStringLiteral("Usage: zorvaneprint-table [options] [file]")));
            QVERIFY(r.out.contains(QStringLiteral("--output <file>")));
            QVERIFY2(squeezed(r.out).contains(squeezed(QStringLiteral(
                         "3 the print failed after the print server took the job, which may still print"))),
                     qPrintable(r.out));
            QVERIFY(squeezed(r.out).contains(
                squeezed(QStringLiteral("A device, pipe or socket is never replaced"))));
            QVERIFY2(squeezed(r.out).contains(
                         squeezed(QStringLiteral("128+n stopped by signal n (SIGINT 130, SIGTERM 143, "
                                                 "SIGHUP 129)"))),
                     qPrintable(r.out));
            QVERIFY(!r.out.contains(QStringLiteral("help-all")));
            for (const char* option : {"--comment <char>", "--skip <n>", "--ragged <pad|refuse>"})
                QVERIFY2(r.out.contains(QLatin1String(option)), option);
        }
        r = run({QStringLiteral("--version")});
        QCOMPARE(r.status, 0);
        QVERIFY(QRegularExpression(QStringLiteral("^zorvaneprint-table \\d+\\.\\d+\\.\\d+\n$"))
                    .match(r.out)
                    .hasMatch());
    }

    // The scratch folder is made for -o - alone: a TMPDIR where no folder can be made (here a
    // file, which stops root too) stops neither -o nor anything else; -o - fails naming the
    // folder and the system's reason.
    void scratchFolderOnlyForStandardOutput_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        QTest::newRow("-o file") << "scratch.pdf" << 0;
        QTest::newRow("-o -") << "-" << 1;
    }
    void scratchFolderOnlyForStandardOutput() {
        QFETCH(QString, output);
        QFETCH(int, status);
        const QString notAFolder = write(QStringLiteral("tmpdir-file"), "a file, not a folder");
        const auto restore = withTemporaryFolder(notAFolder);
        const QString csv = write(QStringLiteral("scratch.csv"), "a,b\n1,2\n");
        QFile::remove(path(QStringLiteral("scratch.pdf")));
        const Run r = run({csv, QStringLiteral("-o"), output});
        QCOMPARE(r.status, status);
        if (status == 0) {
            QCOMPARE(r.err, QString());
            QVERIFY(allText(path(output)).contains(QStringLiteral("ab12")));
        } else {
            QCOMPARE(r.err,
                     QStringLiteral("zorvaneprint-table: 75  Path/File access error: cannot write \"%1\": no "
                                    "temporary folder can be made there: Not a directory\n")
                         .arg(notAFolder));
            QCOMPARE(r.outBytes, QByteArray());
        }
    }

    // A full TMPDIR: the program's own scratch files there, the PDF that -o - copies out and
    // the copy of piped input, fail naming the file (the unnamed copy: its folder) and the
    // system's reason, and leave nothing behind. The full disk is a small tmpfs in a mount
    // namespace of this test's own (root only, as CI runs).
    void fullTemporaryFolder_data() {
        QTest::addColumn<bool>("piped");
        QTest::addColumn<QString>("message"); // a pattern; %1 is the full folder
        QTest::newRow("-o -")
            << false
            << "^zorvaneprint-table: 75  Path/File access error: cannot write "
               "\"%1/zorvaneprint-table-\\d+-\\w+/report\\.pdf\": No space left on device\n$";
        QTest::newRow("piped input")
            << true
            << "^zorvaneprint-table: 75  Path/File access error: cannot write \"%1\": the "
               "input cannot be copied there: no space left on device\n$";
    }
    void fullTemporaryFolder() {
        QFETCH(bool, piped);
        QFETCH(QString, message);
        const QString full = path(QStringLiteral("full"));
        if (!mountedSmallFolder(full))
            QSKIP("a private mount namespace needs root");
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(full).constData(), MNT_DETACH); });
        const auto restore = withTemporaryFolder(full);
        QByteArray rows("n,text\n");
        for (int r = 1; r <= 20000; ++r)
            rows += QByteArray::number(r) + ",some text of row " + QByteArray::number(r) + "\n";
        const QString csv = write(QStringLiteral("full.csv"), rows);
        const Run r =
            piped ? finish(*start({QStringLiteral("-o"), path(QStringLiteral("full.pdf"))}, &rows), 60000)
                  : finish(*start({csv, QStringLiteral("-o"), QStringLiteral("-")}), 60000);
        QVERIFY2(!r.timedOut, "the program did not end within 60 s on a full temporary folder");
        QCOMPARE(r.status, 1);
        QVERIFY2(QRegularExpression(message.arg(QRegularExpression::escape(full))).match(r.err).hasMatch(),
                 qPrintable(r.err));
        QCOMPARE(r.outBytes, QByteArray());
        QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(!QFile::exists(path(QStringLiteral("full.pdf"))));
    }

    // A file-size limit fails the write that meets it, naming the file and the reason, and
    // leaves no file: the program is not killed by SIGXFSZ.
    void fileSizeLimit() {
        const QString csv = write(QStringLiteral("limit.csv"), "a,b\n1,2\n");
        const QString pdf = path(QStringLiteral("limit.pdf"));
        QFile::remove(pdf);
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setChildProcessModifier([] {
            const rlimit limit{4096, 4096}; // less than the report's fonts take
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        p.start(QStringLiteral(ZP_TABLE_BINARY), {csv, QStringLiteral("-o"), pdf});
        const Run r = finish(p);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err,
                 QStringLiteral("zorvaneprint-table: 75  Path/File access error: cannot write \"%1\": File "
                                "too large\n")
                     .arg(pdf));
        QVERIFY(!QFile::exists(pdf));
    }

    // INT, TERM and HUP while the program waits for its input, its scratch folder made (-o -):
    // it stops within seconds, says so, removes the folder and exits with the signal's status.
    void signalWhileReading_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("INT") << int(SIGINT) << "SIGINT";
        QTest::newRow("TERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("HUP") << int(SIGHUP) << "SIGHUP";
    }
    void signalWhileReading() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        const QString temp = path(QStringLiteral("signal-tmp-") + name);
        QVERIFY(QDir().mkpath(temp));
        const auto restore = withTemporaryFolder(temp);
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral(ZP_TABLE_BINARY), {QStringLiteral("-o"), QStringLiteral("-")});
        QVERIFY2(p.waitForStarted(5000), "the program did not start");
        p.write("a,b\n1,2\n"); // and standard input stays open: the program waits for the rest
        const auto scratch = [&] {
            return QDir(temp).entryList({QStringLiteral("zorvaneprint-table-*")},
                                        QDir::Dirs | QDir::NoDotAndDotDot);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(scratch().size() == 1, "the scratch folder was never made", 10000);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY2(p.waitForFinished(10000), "the program did not stop within 10 s of the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signal);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("zorvaneprint-table: interrupted by %1; nothing was printed\n").arg(name));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(scratch(), QStringList());
    }

    // With neither --printer nor --output and no printer at all, the PDF printer saves into the
    // documents folder, never over an earlier report, and says where.
    void defaultsToDocumentsFolder() {
        const QString home = path(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        env_.insert(QStringLiteral("HOME"), home);
        // No socket exists under this name, so the program finds no printer, whatever the machine
        // has installed. HOME above leads into the temporary folder and keeps the reports out of
        // the user's own documents.
        env_.insert(QStringLiteral("CUPS_SERVER"), path(QStringLiteral("no-server.sock")));
        const QString csv = write(QStringLiteral("Weekly.csv"), "a\n1\n");
        const Run first = run({csv});
        const Run second = run({csv});
        // The environment is restored before the first check, because a failing QCOMPARE returns
        // at once and later tests would then run with this HOME and server. The platform variable
        // has to go again, as in initTestCase().
        env_ = QProcessEnvironment::systemEnvironment();
        env_.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString docs = home + QStringLiteral("/Documents/");
        QCOMPARE(first.status, 0);
        QCOMPARE(first.err, QStringLiteral("zorvaneprint-table: saved %1Weekly.pdf\n").arg(docs));
        QCOMPARE(second.err, QStringLiteral("zorvaneprint-table: saved %1Weekly (2).pdf\n").arg(docs));
        QCOMPARE(PdfFile(docs + QStringLiteral("Weekly (2).pdf")).pageCount(), 1);
    }

    // On a terminal a job longer than a second shows its progress, and clears the line at the
    // end; --quiet shows none. (On a pipe nothing shows: every other test reads stderr empty.)
    // Its share never goes back, also where the rows are read again for each page across.
    void progressOnTerminal_data() {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QStringList>("shape");
        QTest::newRow("shown") << false << QStringList{};
        QTest::newRow("quiet") << true << QStringList{};
        QTest::newRow("two pages across")
            << false << QStringList{"--fit", "natural", "--widths", "100,100,100,100,100,100,100,100"};
    }
    void progressOnTerminal() {
        QFETCH(bool, quiet);
        QFETCH(QStringList, shape);
        // The progress shows from the start here, however fast the machine prints.
        env_.insert(QStringLiteral("ZORVANEPRINT_PROGRESS_DELAY_MS"), QStringLiteral("0"));
        const auto restore =
            qScopeGuard([this] { env_.remove(QStringLiteral("ZORVANEPRINT_PROGRESS_DELAY_MS")); });
        QByteArray rows("n,a,b,c,d,e,f,g\n");
        for (int r = 1; r <= 120000; ++r)
            rows += QByteArray::number(r) + ",a,b,c,d,e,f,g\n";
        const QString csv = write(QStringLiteral("long.csv"), rows);
        const QString pdf = path(QStringLiteral("long.pdf"));
        QFile::remove(pdf);
        int master = -1, slave = -1;
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        QStringList args = QStringList{csv, QStringLiteral("-o"), pdf} + shape;
        if (quiet)
            args << QStringLiteral("--quiet");
        const Run r = run(args, slave);
        ::close(slave);
        QByteArray terminal;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, n);
        ::close(master);
        QCOMPARE(r.status, 0);
        if (quiet) {
            QCOMPARE(terminal, QByteArray());
            return;
        }
        QVERIFY2(QRegularExpression(QStringLiteral("rows \\d+ of 120000, page \\d+, \\d+%"))
                     .match(QString::fromUtf8(terminal))
                     .hasMatch(),
                 terminal.constData());
        QVERIFY(terminal.endsWith("\r\033[K"));
        int share = 0;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral(", (\\d+)%")).globalMatch(QString::fromUtf8(terminal))) {
            QVERIFY2(m.captured(1).toInt() >= share, terminal.constData());
            share = m.captured(1).toInt();
        }
    }

    // A print server that is not there is told as not running, with its address: a socket
    // nothing listens on, a port nothing listens on.
    void printServerNotRunning_data() {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("local socket") << false;
        QTest::newRow("TCP port") << true;
    }
    void printServerNotRunning() {
        QFETCH(bool, tcp);
        QString address = path(QStringLiteral("gone.sock"));
        if (tcp) { // a port that was free a moment ago, and is closed again
            const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof any;
            QVERIFY(::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
                    ::getsockname(probe, reinterpret_cast<sockaddr*>(&any), &length) == 0);
            ::close(probe);
            address = QStringLiteral("127.0.0.1:%1").arg(ntohs(any.sin_port));
        }
        env_.insert(QStringLiteral("CUPS_SERVER"), address);
        const Run r = run(
            {write(QStringLiteral("srv.csv"), "a\n1\n"), QStringLiteral("--printer"), QStringLiteral("q")});
        env_.remove(QStringLiteral("CUPS_SERVER"));
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("the print server at %1 is not running").arg(address)),
                 qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("Host is down")));
    }

    // A private CUPS queue prints the report; a missing or refusing queue is a failed print (1)
    // with the failure's number and description, a stopped one a warning; without --printer the
    // default queue prints.
    void printsToCupsQueue() {
        PrintServer server;
        ZP_START_PRINT_SERVER(server);
        const QString output = server.addPdfQueue(QStringLiteral("tables"));
        server.addPdfQueue(QStringLiteral("refusing"));
        server.rejectJobs(QStringLiteral("refusing"));
        env_.insert(QStringLiteral("CUPS_SERVER"), server.socketPath());
        const QString csv = write(QStringLiteral("cups.csv"), "City,People\nOslo,700000\nBergen,290000\n");

        Run r = run({csv, QStringLiteral("--printer"), QStringLiteral("tables"), QStringLiteral("--title"),
                     QStringLiteral("Cities")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QVERIFY2(server.waitForOutput(QStringLiteral("tables"), output), qPrintable(server.errorLog()));
        QVERIFY2(allText(output).contains(
                     squeezed(QStringLiteral("Cities City People Oslo 700000 Bergen 290000"))),
                 qPrintable(allText(output)));

        r = run({csv, QStringLiteral("--printer"), QStringLiteral("gone")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("zorvaneprint-table: 483  ")), qPrintable(r.err));

        r = run({csv, QStringLiteral("--printer"), QStringLiteral("refusing")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("zorvaneprint-table: 482  ")), qPrintable(r.err));

        // A stopped queue keeps the job for later: printed, with a warning.
        server.addPdfQueue(QStringLiteral("stopped"));
        server.disable(QStringLiteral("stopped"));
        r = run({csv, QStringLiteral("--printer"), QStringLiteral("stopped")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.startsWith(
                     QStringLiteral("zorvaneprint-table: warning: \"cups\" waits on the printer stopped")),
                 qPrintable(r.err));

        // Neither --printer nor --output: the server's default queue.
        server.setDefault(QStringLiteral("tables"));
        server.clearOutput(output);
        r = run({csv, QStringLiteral("--landscape")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        QVERIFY2(server.waitForOutput(QStringLiteral("tables"), output), qPrintable(server.errorLog()));
        QVERIFY(allText(output).contains(QStringLiteral("Bergen290000")));
        env_.remove(QStringLiteral("CUPS_SERVER"));
    }

    // On a CUPS queue --paper is the job's media and the report's page: the queue prints A5.
    void paperOnACupsQueue() {
        PrintServer server;
        ZP_START_PRINT_SERVER(server);
        const QString output = server.addPdfQueue(QStringLiteral("tables"));
        env_.insert(QStringLiteral("CUPS_SERVER"), server.socketPath());
        const auto unset = qScopeGuard([this] { env_.remove(QStringLiteral("CUPS_SERVER")); });
        const QString csv = write(QStringLiteral("a5.csv"), "City,People\nOslo,700000\n");
        const Run r = run({csv, QStringLiteral("--printer"), QStringLiteral("tables"),
                           QStringLiteral("--paper"), QStringLiteral("a5")});
        QCOMPARE(r.status, 0);
        QVERIFY2(server.waitForOutput(QStringLiteral("tables"), output), qPrintable(server.errorLog()));
        const QSizeF size = PdfFile(output).pageSize(1);
        QVERIFY2(std::abs(size.width() - 419.53) < 1 && std::abs(size.height() - 595.28) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QVERIFY(allText(output).contains(QStringLiteral("Oslo700000")));
    }
};

QTEST_GUILESS_MAIN(tst_zorvaneprintTable)
#include "tst_zorvaneprintTable.moc"
