#pragma once

#include "tests/support/StartOrSkip.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace zp::test {

// A private CUPS scheduler for one test run: every directory and its Unix socket live in a
// temporary folder, so tests print through a real print server without touching the machine's
// own. start() points this process's libcups clients at it (CUPS_SERVER and cupsSetServer);
// call it before anything in the process uses libcups.
//
// Works as root (the scheduler then runs filters as the lp user, so the folders are opened up
// for it) and as a normal user (everything runs as that user).
//
// Every call is bounded in time: commands run with a timeout, waits poll with a deadline.
class PrintServer final {
public:
    PrintServer();
    ~PrintServer(); // stops the scheduler
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Starts the scheduler and waits until it answers. On failure returns false with the reason;
    // use ZP_START_PRINT_SERVER in a test to skip (or, under CI, fail) with it.
    bool start(QString* whyNot);
    // Stops the scheduler (SIGTERM, then SIGKILL after a few seconds). Queues stay configured, so
    // start() brings them back.
    void stop();
    bool isRunning() const;
    // Freezes the scheduler (SIGSTOP): it still takes connections but never answers. resume()
    // lets it go on (SIGCONT).
    void pause();
    void resume();
    // Kills the scheduler at once (SIGKILL), as a crash would; start() brings it back.
    void kill();
    QString socketPath() const;

    // A queue with the generic PDF driver on A4 whose jobs land, as PDF, in the returned file
    // (each job replaces it). The queue accepts jobs and is enabled.
    QString addPdfQueue(const QString& name);
    // A PDF queue on A4 whose unprintable margins are uneven (points from each paper edge):
    // left 18, top 72, right 54, bottom 36.
    QString addUnevenMarginsQueue(const QString& name);
    static constexpr double UnevenLeftPt = 18, UnevenTopPt = 72, UnevenRightPt = 54, UnevenBottomPt = 36;
    // A PDF queue on A4 whose driver file names a default resolution in its own words ("600dpi",
    // "600x300dpi" across and down), or none when resolution is empty. Its unprintable margins
    // are ResolutionMarginPt (one inch) at every edge, so that the physical offsets show the
    // resolution.
    QString addResolutionQueue(const QString& name, const QByteArray& resolution);
    static constexpr double ResolutionMarginPt = 72;

    // A PDF queue whose printer cannot be reached and whose error policy aborts the job: every
    // job it starts printing ends aborted within seconds.
    void addAbortingQueue(const QString& name);

    void rejectJobs(const QString& queue); // cupsreject: new jobs are refused
    void disable(const QString& queue);    // cupsdisable: jobs are held, not printed
    void enable(const QString& queue);     // cupsenable + cupsaccept
    void remove(const QString& queue);     // lpadmin -x
    void setDefault(const QString& queue); // lpadmin -d: the server's default destination
    // lpadmin -D -L: what the queue tells about itself.
    void describe(const QString& queue, const QString& description, const QString& location);
    void disable(const QString& queue, const QString& reason); // cupsdisable -r: stopped, saying why

    // Removes the queue's last output so a later wait sees only the next job.
    void clearOutput(const QString& outputPath);
    // Waits until the queue has no active job and its output file is a complete PDF. False on
    // timeout.
    bool waitForOutput(const QString& queue, const QString& outputPath, int timeoutMs = 20000);
    // Jobs of the queue that are not finished (pending, held, processing).
    int activeJobs(const QString& queue);
    // The scheduler's error log, for failure messages.
    QString errorLog() const;

private:
    struct Run {
        bool finished = false;
        int exitCode = -1;
        QString out;
    };
    Run run(const QString& tool, const QStringList& args, int timeoutMs = 10000) const;
    void runChecked(const QString& tool, const QStringList& args) const;
    QString addQueue(const QString& name, const QStringList& driverArgs);
    QString addDriverFileQueue(const QString& name, const QByteArray& ppdText);
    bool answers() const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    QString root_;
};

} // namespace zp::test

// Starts the server or skips the test with the reason (under CI fails it instead).
#define ZP_START_PRINT_SERVER(server) ZP_START_OR_SKIP(server, "print server")
