#include "tests/support/PrintServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cups/cups.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp::test {

namespace {

// Used twice by start(), for launching the process and then for the polling, so the two waits can
// add up to 30 seconds.
constexpr int StartTimeoutMs = 15000;
constexpr int StopTimeoutMs = 5000;
constexpr int PollMs = 50;
// Spelled as lpinfo -m lists it, because start() searches that listing for this exact text and
// lpadmin -m takes the same name.
constexpr auto GenericPdfModel = "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// The administration tools live in sbin, which a normal user's PATH often lacks.
QString findTool(const QString& name) {
    // PATH wins over the sbin folders; an empty result means that neither has the tool.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// chmod sets the mode exactly, whereas the mode of a newly made folder is cut down by the umask.
void setMode(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw std::runtime_error("cannot chmod " + path.toStdString());
}

// A driver file: A4 only, PDF passed through, copies made by the filter, the unprintable margins
// in points from each edge, and a default resolution unless it is empty.
QByteArray pdfPassThroughPpd(const QByteArray& model, int left, int top, int right, int bottom,
                             const QByteArray& resolution) {
    // ImageableArea lists left, bottom, right and top, measured from the lower left corner of the
    // 595 x 842 point page, so the right and top margins are subtracted. Margins of left 18, top
    // 72, right 54, bottom 36 give "18 36 541 770".
    const QByteArray area = QByteArray::number(left) + ' ' + QByteArray::number(bottom) + ' ' +
                            QByteArray::number(595 - right) + ' ' + QByteArray::number(842 - top);
    // In the cupsFilter line "-" names no filter program, so the PDF goes on unconverted. The
    // model text lands inside quoted strings without escaping, so it must hold no quotes or
    // parentheses.
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"TEST.PPD\"\n"
           "*Manufacturer: \"Test\"\n"
           "*Product: \"(" +
           model +
           ")\"\n"
           "*ModelName: \"" +
           model +
           "\"\n"
           "*ShortNickName: \"" +
           model +
           "\"\n"
           "*NickName: \"" +
           model +
           "\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n"
           "*ColorDevice: True\n"
           "*DefaultColorSpace: RGB\n"
           "*FileSystem: False\n"
           "*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n"
           "*TTRasterizer: Type42\n"
           "*cupsVersion: 1.0\n"
           "*cupsManualCopies: True\n"
           "*cupsFilter: \"application/vnd.cups-pdf 0 -\"\n"
           "*OpenUI *PageSize/Page Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: A4\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: A4\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: A4\n"
           "*ImageableArea A4/A4: \"" +
           area +
           "\"\n"
           "*DefaultPaperDimension: A4\n"
           "*PaperDimension A4/A4: \"595 842\"\n" +
           (resolution.isEmpty() ? QByteArray() : "*DefaultResolution: " + resolution + "\n");
}

} // namespace

PrintServer::PrintServer() = default;

PrintServer::~PrintServer() {
    stop();
}

QString PrintServer::socketPath() const {
    return dir_ ? dir_->filePath(QStringLiteral("cups.sock")) : QString();
}

bool PrintServer::isRunning() const {
    return process_ && process_->state() == QProcess::Running;
}

// A missing tool or a timeout leaves finished false and exitCode -1, with the explanation in out;
// nothing is thrown. While the scheduler is frozen, tools that wait for its answer end through the
// timeout.
PrintServer::Run PrintServer::run(const QString& tool, const QStringList& args, int timeoutMs) const {
    Run result;
    const QString program = findTool(tool);
    if (program.isEmpty()) {
        result.out = tool + " not found";
        return result;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool gets the private socket in its own environment, so it doesn't depend on what the
    // test process has set.
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    p.setProcessEnvironment(env);
    // With both channels merged, a tool's error messages end up in out, where runChecked() picks
    // them up for its exception.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        result.out = tool + " did not finish within " + QString::number(timeoutMs) + " ms";
        return result;
    }
    result.finished = p.exitStatus() == QProcess::NormalExit;
    result.exitCode = p.exitCode();
    result.out = QString::fromLocal8Bit(p.readAll());
    return result;
}

// Throws std::runtime_error unless the tool ended normally with exit code 0, so a queue that could
// not be set up stops the test there instead of showing up later as missing output. The message is
// also logged, in case the exception's text gets lost.
void PrintServer::runChecked(const QString& tool, const QStringList& args) const {
    const Run r = run(tool, args);
    if (!r.finished || r.exitCode != 0) {
        const std::string message = (tool + ' ' + args.join(' ') + " failed: " + r.out).toStdString();
        qWarning("%s", message.c_str());
        throw std::runtime_error(message);
    }
}

bool PrintServer::answers() const {
    // lpstat -r exits 0 whether or not the scheduler runs; only its text tells.
    const Run r = run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, 3000);
    return r.finished && r.out.contains(QLatin1String("scheduler is running"));
}

bool PrintServer::start(QString* whyNot) {
    auto fail = [&](const QString& reason) {
        if (whyNot)
            *whyNot = reason;
        stop();
        return false;
    };
    if (isRunning())
        return true;
    const QString cupsd = findTool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty())
        return fail(QStringLiteral("cupsd is not installed (Debian package cups-daemon)"));
    if (findTool(QStringLiteral("lpadmin")).isEmpty() || findTool(QStringLiteral("lpstat")).isEmpty())
        return fail(QStringLiteral("the CUPS client tools are not installed (cups-client)"));

    try {
        if (!dir_) {
            dir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zp-cups-XXXXXX")));
            if (!dir_->isValid())
                return fail(QStringLiteral("cannot create a temporary folder: ") + dir_->errorString());
            const QDir d(dir_->path());
            for (const char* sub : {"root", "spool", "tmp", "cache", "state", "log", "out"})
                d.mkpath(QLatin1String(sub));
            // As root the scheduler runs filters as lp: they must reach the folder, write their
            // temporary files and the output.
            setMode(d.path(), 0755);
            setMode(d.filePath(QStringLiteral("tmp")), 01777);
            setMode(d.filePath(QStringLiteral("out")), 0777);

            const QByteArray base = QFile::encodeName(d.path());
            writeFile(d.filePath(QStringLiteral("cupsd.conf")),
                      "Listen " + base +
                          "/cups.sock\n"
                          "LogLevel warn\n"
                          "Browsing No\n"
                          "WebInterface No\n"
                          "DefaultAuthType None\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n"
                          "  JobPrivateAccess all\n  JobPrivateValues none\n"
                          "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                          "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                          "</Policy>\n");
            writeFile(d.filePath(QStringLiteral("cups-files.conf")), "ServerRoot " + base +
                                                                         "/root\n"
                                                                         "RequestRoot " +
                                                                         base +
                                                                         "/spool\n"
                                                                         "TempDir " +
                                                                         base +
                                                                         "/tmp\n"
                                                                         "CacheDir " +
                                                                         base +
                                                                         "/cache\n"
                                                                         "StateDir " +
                                                                         base +
                                                                         "/state\n"
                                                                         "ErrorLog " +
                                                                         base +
                                                                         "/log/error_log\n"
                                                                         "AccessLog " +
                                                                         base +
                                                                         "/log/access_log\n"
                                                                         "PageLog " +
                                                                         base +
                                                                         "/log/page_log\n"
                                                                         "FileDevice Yes\n");
            root_ = d.path();
        }

        // A Unix socket's path has room for about 100 bytes.
        if (QFile::encodeName(socketPath()).size() > 100)
            return fail(QStringLiteral("the temporary folder's path is too long for a socket: ") +
                        socketPath());
        qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
        cupsSetServer(QFile::encodeName(socketPath()).constData());
        QFile::remove(socketPath());

        process_ = std::make_unique<QProcess>();
        QProcess& p = *process_;
        p.setProgram(cupsd);
        p.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                        dir_->filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                        dir_->filePath(QStringLiteral("cups-files.conf"))});
        p.setStandardOutputFile(dir_->filePath(QStringLiteral("log/cupsd.out")), QIODevice::Append);
        p.setStandardErrorFile(dir_->filePath(QStringLiteral("log/cupsd.out")), QIODevice::Append);
        // A test that crashes must not leave a scheduler behind.
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p.start();
        if (!p.waitForStarted(StartTimeoutMs))
            return fail(QStringLiteral("cannot run cupsd: ") + p.errorString());

        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!deadline.hasExpired()) {
            if (!isRunning()) {
                QFile out(dir_->filePath(QStringLiteral("log/cupsd.out")));
                out.open(QIODevice::ReadOnly);
                return fail(QStringLiteral("cupsd exited at start: ") +
                            QString::fromLocal8Bit(out.readAll()) + errorLog());
            }
            if (QFileInfo::exists(socketPath()) && answers()) {
                const Run models = run(QStringLiteral("lpinfo"), {QStringLiteral("-m")}, 10000);
                if (!models.out.contains(QLatin1String(GenericPdfModel)))
                    return fail(
                        QStringLiteral("the generic PDF driver %1 is missing (Debian package cups-filters)")
                            .arg(QLatin1String(GenericPdfModel)));
                return true;
            }
            QThread::msleep(PollMs);
        }
        return fail(QStringLiteral("cupsd did not answer within %1 ms").arg(StartTimeoutMs));
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
}

// Does nothing without a process, so it may be called repeatedly, after kill() or from a failed
// start. dir_ and root_ are kept for the next start and for errorLog().
void PrintServer::stop() {
    if (!process_)
        return;
    resume(); // a frozen scheduler cannot act on SIGTERM
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(StopTimeoutMs)) {
            process_->kill();
            process_->waitForFinished(StopTimeoutMs);
        }
    }
    process_.reset();
    QFile::remove(socketPath());
}

// The guard matters beyond the null pointer: processId() is 0 for a process that isn't running,
// and kill(0, ...) would signal the test's whole process group.
void PrintServer::pause() {
    if (isRunning())
        ::kill(pid_t(process_->processId()), SIGSTOP);
}

// SIGCONT has no effect on a process that isn't frozen, so stop() can call this without knowing
// the state.
void PrintServer::resume() {
    if (isRunning())
        ::kill(pid_t(process_->processId()), SIGCONT);
}

// Works on a frozen scheduler too, because SIGKILL needs no cooperation. The global function is
// written ::kill since this method hides its name.
void PrintServer::kill() {
    if (!isRunning())
        return;
    ::kill(pid_t(process_->processId()), SIGKILL);
    process_->waitForFinished(StopTimeoutMs);
    process_.reset();
}

QString PrintServer::addQueue(const QString& name, const QStringList& driverArgs) {
    const QString output = QDir(root_).filePath(QStringLiteral("out/") + name + QStringLiteral(".pdf"));
    QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("file://") + output};
    args += driverArgs;
    runChecked(QStringLiteral("lpadmin"), args);
    return output;
}

// The paper is set explicitly because the generic driver offers several sizes; the driver files
// made by this class know only A4.
QString PrintServer::addPdfQueue(const QString& name) {
    return addQueue(name, {QStringLiteral("-m"), QLatin1String(GenericPdfModel), QStringLiteral("-o"),
                           QStringLiteral("PageSize=A4")});
}

QString PrintServer::addUnevenMarginsQueue(const QString& name) {
    return addDriverFileQueue(name, pdfPassThroughPpd("Uneven Margins", int(UnevenLeftPt), int(UnevenTopPt),
                                                      int(UnevenRightPt), int(UnevenBottomPt), {}));
}

// The resolution text doubles as the model name, so queues with different resolutions are told
// apart by it. An empty one is called "No Resolution", and its driver file has no
// DefaultResolution line.
QString PrintServer::addResolutionQueue(const QString& name, const QByteArray& resolution) {
    const QByteArray model = resolution.isEmpty() ? QByteArray("No Resolution") : resolution;
    return addDriverFileQueue(name, pdfPassThroughPpd(model, int(ResolutionMarginPt), int(ResolutionMarginPt),
                                                      int(ResolutionMarginPt), int(ResolutionMarginPt),
                                                      resolution));
}

// The file is named after the queue, so queues with different names don't overwrite each other's
// driver, and it must be written before lpadmin reads it.
QString PrintServer::addDriverFileQueue(const QString& name, const QByteArray& ppdText) {
    const QString ppd = QDir(root_).filePath(name + QStringLiteral(".ppd"));
    writeFile(ppd, ppdText);
    return addQueue(name, {QStringLiteral("-P"), ppd});
}

void PrintServer::addAbortingQueue(const QString& name) {
    // Nothing listens on port 1: the backend gives up after its one-second connect timeout.
    runChecked(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("socket://127.0.0.1:1/?contimeout=1"), QStringLiteral("-m"),
                QLatin1String(GenericPdfModel), QStringLiteral("-o"), QStringLiteral("PageSize=A4"),
                QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")});
}

void PrintServer::rejectJobs(const QString& queue) {
    runChecked(QStringLiteral("cupsreject"), {queue});
}

void PrintServer::disable(const QString& queue) {
    runChecked(QStringLiteral("cupsdisable"), {queue});
}

// Undoes both disable() and rejectJobs(), which switch off different things: printing held jobs
// and taking new ones.
void PrintServer::enable(const QString& queue) {
    runChecked(QStringLiteral("cupsenable"), {queue});
    runChecked(QStringLiteral("cupsaccept"), {queue});
}

void PrintServer::remove(const QString& queue) {
    runChecked(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
}

void PrintServer::setDefault(const QString& queue) {
    runChecked(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue});
}

void PrintServer::describe(const QString& queue, const QString& description, const QString& location) {
    runChecked(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-D"), description,
                                           QStringLiteral("-L"), location});
}

void PrintServer::disable(const QString& queue, const QString& reason) {
    runChecked(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), reason, queue});
}

void PrintServer::clearOutput(const QString& outputPath) {
    QFile::remove(outputPath);
}

// lpstat -o prints one line per unfinished job, so two lines give 2 and no output gives 0. -1
// means that lpstat itself didn't finish, which waitForOutput() treats as not idle yet.
int PrintServer::activeJobs(const QString& queue) {
    const Run r = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, 3000);
    if (!r.finished)
        return -1;
    return int(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Call it after the job is submitted, and clearOutput() before that: on an idle queue a complete
// older file satisfies it at once. The deadline is checked between polls, so a slow lpstat can
// stretch the wait by a few seconds.
bool PrintServer::waitForOutput(const QString& queue, const QString& outputPath, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (activeJobs(queue) == 0) {
            QFile f(outputPath);
            if (f.open(QIODevice::ReadOnly) && f.size() > 0) {
                // A PDF ends with %%EOF, so its last 64 bytes suffice: a file of 5000 bytes is
                // read from 4936, and one of 40 from 0, where the difference would be negative.
                f.seek(qMax<qint64>(0, f.size() - 64));
                if (f.readAll().contains("%%EOF"))
                    return true;
            }
        }
        QThread::msleep(PollMs);
    }
    return false;
}

// Gives at most the last 4000 bytes, and works after stop() or kill() too, since root_ and the log
// remain.
QString PrintServer::errorLog() const {
    if (root_.isEmpty())
        return {};
    QFile f(QDir(root_).filePath(QStringLiteral("log/error_log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll().right(4000));
}

} // namespace zp::test
