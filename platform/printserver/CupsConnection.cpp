#include "platform/printserver/CupsConnection.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Interruption.h"
#include "platform/printserver/CupsTestSeam.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zp {

namespace test_seam {

namespace {
CupsStepHook& stepHook() {
    static CupsStepHook hook;
    return hook;
}
} // namespace

void setCupsStepHook(CupsStepHook hook) {
    stepHook() = std::move(hook);
}

} // namespace test_seam

namespace {

using test_seam::CupsStep;

void beforeStep(CupsStep step, int jobId) {
    if (const test_seam::CupsStepHook& hook = test_seam::stepHook())
        hook(step, jobId);
}

// Stop waiting once a request has stalled for the connection's timeout.
int giveUp(http_t*, void* timedOut) {
    *static_cast<bool*>(timedOut) = true;
    return 0;
}

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

int integerOf(ipp_t* collection, const char* name) {
    ipp_attribute_t* a = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
    return a ? ippGetInteger(a, 0) : 0;
}

// media-col: sizes and margins in hundredths of a millimetre.
void readMediaCol(ipp_t* col, PaperSpec& paper) {
    if (ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
        ipp_t* s = ippGetCollection(size, 0);
        const int x = integerOf(s, "x-dimension"), y = integerOf(s, "y-dimension");
        if (x > 0 && y > 0) {
            paper.widthMm = x / 100.0;
            paper.heightMm = y / 100.0;
        }
    }
    paper.leftMm = integerOf(col, "media-left-margin") / 100.0;
    paper.rightMm = integerOf(col, "media-right-margin") / 100.0;
    paper.topMm = integerOf(col, "media-top-margin") / 100.0;
    paper.bottomMm = integerOf(col, "media-bottom-margin") / 100.0;
}

PrinterResolution resolutionOf(ipp_attribute_t* a) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(a, 0, &y, &units);
    return CupsConnection::resolution(x, y,
                                      units == IPP_RES_PER_CM ? CupsConnection::ResolutionUnit::PerCentimetre
                                                              : CupsConnection::ResolutionUnit::PerInch);
}

// libcups reports every failed connect as EHOSTDOWN; a local server that is gone is better told
// by the system's own reason ("Connection refused", "No such file or directory").
int localSocketError(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_LOCAL;
    if (path.size() >= sizeof(address.sun_path))
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int e = rc == 0 ? 0 : errno;
    ::close(fd);
    return e == EAGAIN || e == EINPROGRESS ? EHOSTDOWN : e; // it listens but cannot take us now
}

// The same for a server over TCP: libcups says EHOSTDOWN whatever happened, while a refused
// connect (nothing listens: not running) and one left unanswered (not answering) mean different
// things to the user. One connect attempt of our own, bounded like the real one.
int tcpError(const std::string& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return EHOSTUNREACH;
    int e = ETIMEDOUT;
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
            e = EHOSTDOWN; // it took the connection now: it did not answer libcups in time
        } else if (errno != EINPROGRESS) {
            e = errno;
        } else {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) == 1) {
                socklen_t length = sizeof e;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &length) != 0 || e == 0)
                    e = EHOSTDOWN;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return e;
}

// Why a job stops when the program was asked to stop (see Interruption), empty while it was not.
std::string interruptedReason() {
    const int signal = Interruption::caught();
    return signal == 0 ? std::string() : std::string("interrupted by ") + Interruption::name(signal);
}

// "the print server at <address> is not running", "... is not answering", in plain words.
std::string unreachable(const std::string& address, int error) {
    if (error == ECONNREFUSED || error == ENOENT)
        return "the print server at " + address + " is not running (nothing answers there)";
    if (error == 0 || error == EHOSTDOWN || error == ETIMEDOUT || error == EAGAIN)
        return "the print server at " + address + " is not answering";
    return "the print server at " + address + " cannot be reached (" + std::strerror(error) + ")";
}

} // namespace

PrinterResolution CupsConnection::resolution(int x, int y, ResolutionUnit unit) {
    constexpr int MaxDotsPerInch = 100000;
    const double perInch = unit == ResolutionUnit::PerCentimetre ? 2.54 : 1.0;
    const double dpiX = std::round(x * perInch), dpiY = std::round(y * perInch);
    if (!(dpiX >= 1 && dpiY >= 1 && dpiX <= MaxDotsPerInch && dpiY <= MaxDotsPerInch))
        return {};
    return {int(dpiX), int(dpiY)};
}

std::string CupsConnection::printerUri(const std::string& queue) {
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), int(uri.size()), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    return uri.data();
}

CupsConnection::CupsConnection()
    : CupsConnection(Timeouts{ConnectTimeoutMs, IoTimeoutSeconds}) {}

std::string CupsConnection::configuredServer() {
    const char* server = cupsServer();
    return server ? server : "";
}

CupsConnection::CupsConnection(Timeouts timeouts)
    : timeouts_(timeouts)
    , server_(configuredServer()) {
    int port = ippPort();
    std::string host = server_;
    // "host:port" (not a socket path, not a bracketed IPv6 address without a port).
    if (!host.empty() && host.front() != '/') {
        const auto colon = host.rfind(':');
        if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
            port = std::atoi(host.c_str() + colon + 1);
            host.resize(colon);
        }
    }
    // Set up first, connected second: then libcups keeps the connect's errno, which it otherwise
    // overwrites while cleaning up.
    http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    int e = !http_ ? errno : httpReconnect2(http_, timeouts_.connectMs, nullptr) != 0 ? httpError(http_) : 0;
    if (!http_ || e != 0) {
        if (http_)
            httpClose(http_);
        http_ = nullptr;
        const bool local = !host.empty() && host.front() == '/';
        e = local ? localSocketError(host) : tcpError(host, port, timeouts_.connectMs);
        error_ = unreachable(local ? host : host + ":" + std::to_string(port), e);
        return;
    }
    httpSetTimeout(http_, timeouts_.ioSeconds, giveUp, &timedOut_);
}

CupsConnection::~CupsConnection() {
    if (http_)
        httpClose(http_);
}

std::string CupsConnection::lastError() const {
    if (timedOut_)
        return "the print server " + server_ + " did not answer within " +
               std::to_string(int(timeouts_.ioSeconds)) + " seconds";
    const char* s = cupsLastErrorString();
    // After a broken connection libcups may hold only errno's text, which can read "Success".
    std::string text = s && *s && std::strcmp(s, std::strerror(0)) != 0 ? s : ippErrorString(cupsLastError());
    return text + " (print server " + server_ + ")";
}

CupsConnection::Listing CupsConnection::queues() {
    Listing listing;
    if (!http_)
        listing.unreachable = error_;
    if (!http_ || timedOut_)
        return listing;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http_, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance)
            continue; // instances are option presets of a queue listed by itself
        listing.names.emplace_back(dests[i].name);
        if (dests[i].is_default)
            listing.defaultName = dests[i].name;
    }
    cupsFreeDests(count, dests);
    if (timedOut_)
        listing.stalled = lastError();
    return listing;
}

CupsConnection::Lookup CupsConnection::queue(const std::string& name, Queue& out, std::string& reason) {
    if (!http_ || timedOut_) {
        // A server that let one request stall is not asked again on this connection.
        reason = http_ ? lastError() : error_;
        return Lookup::ServerError;
    }
    static const char* const wanted[] = {"printer-name",          "printer-is-accepting-jobs",
                                         "printer-state-message", "media-col-default",
                                         "media-default",         "printer-resolution-default"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(name).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    IppPtr response(cupsDoRequest(http_, request, "/"));
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return Lookup::NotFound;
    if (!response || status > IPP_STATUS_OK_CONFLICTING || timedOut_) {
        reason = lastError();
        return Lookup::ServerError;
    }
    out = Queue{};
    out.name = name;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        out.acceptingJobs = ippGetBoolean(a, 0) != 0;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        out.stateMessage = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "media-default", IPP_TAG_ZERO))
        if (const char* media = ippGetString(a, 0, nullptr))
            out.paper.mediaName = media;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "media-col-default", IPP_TAG_BEGIN_COLLECTION))
        readMediaCol(ippGetCollection(a, 0), out.paper);
    else if (pwg_media_t* pwg = pwgMediaForPWG(out.paper.mediaName.c_str())) {
        out.paper.widthMm = pwg->width / 100.0;
        out.paper.heightMm = pwg->length / 100.0;
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "printer-resolution-default", IPP_TAG_RESOLUTION))
        out.resolution = resolutionOf(a);
    return Lookup::Found;
}

Failure CupsConnection::abandonJob(const std::string& queueName, int jobId, const std::string& reason) {
    // The connection that failed may be stalled in the middle of a request: the cancel goes
    // over a new one.
    httpClose(http_);
    http_ = nullptr;
    beforeStep(CupsStep::CancelJob, jobId);
    CupsConnection fresh(CancelTimeouts);
    std::string whyNot = fresh.error();
    if (fresh.connected() && fresh.cancelJob(queueName, jobId, whyNot))
        return failures::printJobCancelled(queueName, jobId, reason);
    return failures::printJobUncertain(queueName, jobId, reason, whyNot);
}

bool CupsConnection::cancelJob(const std::string& queueName, int jobId, std::string& whyNot) {
    if (cupsCancelJob2(http_, queueName.c_str(), jobId, 0) == IPP_STATUS_OK && !timedOut_)
        return true;
    const ipp_status_t status = cupsLastError();
    whyNot = lastError();
    // A job the server no longer has (its queue was deleted) cannot print either.
    if (status == IPP_STATUS_ERROR_NOT_FOUND && !timedOut_)
        return true;
    const bool notPossible = status == IPP_STATUS_ERROR_NOT_POSSIBLE;
    // The server refuses to cancel a job that has ended; ended without printing is as good.
    if (notPossible) {
        std::string ignored;
        const int state = jobState(queueName, jobId, ignored);
        return state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
    }
    return false;
}

// The job's IPP state, 0 when it cannot be read (then lastError() says why); message receives
// why the server ended it, if it did.
int CupsConnection::jobState(const std::string& queueName, int jobId, std::string& message) {
    if (timedOut_)
        return 0;
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queueName).c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    IppPtr response(cupsDoRequest(http_, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING || timedOut_)
        return 0;
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    const int jobState = state ? ippGetInteger(state, 0) : IPP_JSTATE_PENDING;
    if (jobState == IPP_JSTATE_CANCELED || jobState == IPP_JSTATE_ABORTED) {
        message = jobState == IPP_JSTATE_CANCELED ? "the job was cancelled" : "the job was aborted";
        if (ipp_attribute_t* m = ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT))
            if (const char* text = ippGetString(m, 0, nullptr); text && *text)
                message += std::string(": ") + text;
        if (ipp_attribute_t* r = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD))
            if (const char* keyword = ippGetString(r, 0, nullptr))
                message += std::string(" (") + keyword + ")";
    }
    return jobState;
}

int CupsConnection::newestJobId(const std::string& queueName) {
    if (!http_ || timedOut_)
        return 0;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http_, &jobs, queueName.c_str(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return timedOut_ ? 0 : newest;
}

int CupsConnection::cancelJobsAfter(const std::string& queueName, const std::string& jobName, int afterId) {
    if (!http_ || timedOut_)
        return 0;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http_, &jobs, queueName.c_str(), 1, CUPS_WHICHJOBS_ACTIVE);
    int cancelled = 0;
    for (int i = 0; i < count && !timedOut_; ++i)
        if (jobs[i].id > afterId && jobs[i].title && jobName == jobs[i].title &&
            cupsCancelJob2(http_, queueName.c_str(), jobs[i].id, 0) == IPP_STATUS_OK)
            ++cancelled;
    cupsFreeJobs(count, jobs);
    return cancelled;
}

int CupsConnection::submitPdf(const std::string& queueName, const std::string& title,
                              const std::string& pdfPath, const JobOptions& options) {
    if (!http_ || timedOut_)
        throw failures::printJobRefused(queueName, http_ ? lastError() : error_);

    cups_option_t* opts = nullptr;
    int n = 0;
    n = cupsAddIntegerOption("copies", options.copies, n, &opts);
    // Whole copies one after the other, as the PDF printer makes them.
    n = cupsAddOption("multiple-document-handling", "separate-documents-collated-copies", n, &opts);
    n = cupsAddOption("orientation-requested", options.landscape ? "4" : "3", n, &opts);
    if (!options.media.empty())
        n = cupsAddOption("media", options.media.c_str(), n, &opts);
    // Our own Create-Job on this connection: cupsCreateJob() would first look the queue up over
    // libcups' default connection, whose waits are a minute each, not ours.
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queueName).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    cupsEncodeOptions2(request, n, opts, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, n, opts, IPP_TAG_JOB);
    cupsFreeOptions(n, opts);
    if (const std::string interrupted = interruptedReason(); !interrupted.empty())
        throw failures::printJobRefused(queueName, interrupted);
    beforeStep(CupsStep::CreateJob, 0);
    IppPtr created(cupsDoRequest(http_, request, ("/printers/" + queueName).c_str()));
    int jobId = 0;
    if (created && cupsLastError() <= IPP_STATUS_OK_CONFLICTING && !timedOut_)
        if (ipp_attribute_t* id = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER))
            jobId = ippGetInteger(id, 0);
    // A server that stalled here may still make the job when it wakes: with no document it
    // prints nothing, and the server drops it after its multiple-operation timeout.
    if (jobId <= 0) {
        const std::string refused = lastError();
        // libcups words a missing queue in different ways; ask the server plainly.
        Queue ignored;
        std::string reason;
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ||
            queue(queueName, ignored, reason) == Lookup::NotFound)
            throw failures::printerNotAvailable(queueName);
        throw failures::printJobRefused(queueName, refused);
    }

    // From here on the job exists on the server, and every failure cancels it. The reason is
    // taken at once: a later call on a broken connection would only add "Bad file descriptor".
    std::FILE* file = std::fopen(pdfPath.c_str(), "rb");
    if (!file) {
        const int e = errno;
        throw abandonJob(queueName, jobId,
                         "cannot read the spooled document " + pdfPath + ": " + std::strerror(e));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);

    beforeStep(CupsStep::StartDocument, jobId);
    // libcups may report a request it gave up on (the timeout) as answered: a stalled
    // connection counts as failed whatever the status says.
    if (cupsStartDocument(http_, queueName.c_str(), jobId, title.c_str(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE ||
        timedOut_)
        throw abandonJob(queueName, jobId, lastError());
    beforeStep(CupsStep::SendData, jobId);
    std::array<char, 65536> buffer{};
    for (;;) {
        // A signal to stop cancels the job between two writes; a write itself is bounded.
        if (const std::string interrupted = interruptedReason(); !interrupted.empty())
            throw abandonJob(queueName, jobId, interrupted);
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got > 0 && (cupsWriteRequestData(http_, buffer.data(), got) != HTTP_STATUS_CONTINUE || timedOut_))
            throw abandonJob(queueName, jobId, lastError());
        if (got < buffer.size()) {
            if (std::ferror(file)) {
                const int e = errno;
                throw abandonJob(queueName, jobId,
                                 "cannot read the spooled document " + pdfPath + ": " + std::strerror(e));
            }
            break;
        }
    }
    beforeStep(CupsStep::FinishDocument, jobId);
    if (const std::string interrupted = interruptedReason(); !interrupted.empty())
        throw abandonJob(queueName, jobId, interrupted);
    if (cupsFinishDocument(http_, queueName.c_str()) > IPP_STATUS_OK_CONFLICTING || timedOut_)
        throw abandonJob(queueName, jobId, lastError());

    // The server may still drop an accepted job (a filter that fails at once, a queue deleted
    // meanwhile); read its state back. Pending, held and processing jobs count as sent.
    beforeStep(CupsStep::ReadJobState, jobId);
    std::string ended;
    const int state = jobState(queueName, jobId, ended);
    if (state == 0)
        throw abandonJob(queueName, jobId, "the job's state cannot be read: " + lastError());
    if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED)
        throw failures::printJobRefused(queueName, ended);
    return jobId;
}

} // namespace zp
