#pragma once

#include "platform/core/Failure.h"
#include "platform/core/PaperSpec.h"
#include "platform/core/PrinterResolution.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using http_t = struct _http_s;

namespace zp {

// One connection to the print server named by libcups' configuration (CUPS_SERVER,
// client.conf), with bounded waits: ConnectTimeoutMs to connect, and any request that makes no
// progress for IoTimeoutSeconds is abandoned. A stopped or unreachable server therefore costs
// at most a few seconds, never a hang.
class CupsConnection final {
public:
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr double IoTimeoutSeconds = 5.0;

    struct Timeouts {
        int connectMs;
        double ioSeconds;
    };
    // Cancelling a failed job must not double the user's wait on a server that already stalled.
    static constexpr Timeouts CancelTimeouts{2000, 2.0};

    CupsConnection(); // never throws; see connected()
    explicit CupsConnection(Timeouts timeouts);
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // A resolution as the server states it (printer-resolution-default), across and down, per
    // inch or per centimetre, in dots per inch; the default for nonsense (zero, negative, beyond
    // 100,000 dpi).
    enum class ResolutionUnit { PerInch, PerCentimetre };
    static PrinterResolution resolution(int x, int y, ResolutionUnit unit);

    // The ipp: URI of a queue on the server.
    static std::string printerUri(const std::string& queue);
    // The server libcups' configuration names; asks nothing of it.
    static std::string configuredServer();

    bool connected() const { return http_ != nullptr; }
    // Why the connection failed, naming the server.
    const std::string& error() const { return error_; }
    const std::string& serverName() const { return server_; }
    // The connection for requests of other classes, with the same bounded waits; null when not
    // connected or once a request stalled on it.
    http_t* handle() const { return timedOut_ ? nullptr : http_; }

    struct Queue {
        std::string name;
        bool acceptingJobs = true;
        std::string stateMessage;
        PaperSpec paper;
        PrinterResolution resolution; // the queue's default; 300 dpi where it names none
    };

    struct Listing {
        std::vector<std::string> names; // the server's order
        std::string defaultName;        // empty when there is none
        std::string stalled;            // why not, when the server took the request but did not answer
        std::string unreachable;        // why not, when no server could be reached (see error())
    };
    // An unreachable server (no print server on this machine) lists nothing and is no problem.
    Listing queues();

    enum class Lookup { Found, NotFound, ServerError };
    // The queue's state, default paper and default resolution; NotFound for a queue that is not
    // installed.
    Lookup queue(const std::string& name, Queue& out, std::string& reason);

    struct JobOptions {
        int copies = 1;
        bool landscape = false;
        std::string media;
    };
    // Sends a PDF file as one job and checks that the server took it; returns the job id.
    // Before the server has created the job, a failure is failures::printJobRefused (or
    // printerNotAvailable when the queue is gone) with the server's reason. Once the job exists,
    // every failure cancels it on a new connection (the failed one may be stalled mid-request)
    // and is printJobCancelled when the server confirmed the cancel, else printJobUncertain,
    // which names the job that may still print. A job the server itself aborted after taking it
    // is printJobRefused. A signal the program caught to stop (Interruption) stops the job the
    // same way, before it is created or while its document is sent, as "interrupted by SIGTERM".
    // After a failed job this connection is closed.
    int submitPdf(const std::string& queueName, const std::string& title, const std::string& pdfPath,
                  const JobOptions& options);

    // For jobs that others submit (Qt's own CUPS printing): the newest id among this user's jobs
    // of the queue, 0 when it has none or they cannot be listed; and cancelling this user's
    // active jobs of the queue named jobName that are newer than afterId. Returns how many were
    // cancelled.
    int newestJobId(const std::string& queueName);
    int cancelJobsAfter(const std::string& queueName, const std::string& jobName, int afterId);

private:
    std::string lastError() const;
    Failure abandonJob(const std::string& queueName, int jobId, const std::string& reason);
    bool cancelJob(const std::string& queueName, int jobId, std::string& whyNot);
    int jobState(const std::string& queueName, int jobId, std::string& message);

    http_t* http_ = nullptr;
    Timeouts timeouts_{ConnectTimeoutMs, IoTimeoutSeconds};
    std::string server_;
    std::string error_;
    bool timedOut_ = false;
};

} // namespace zp
