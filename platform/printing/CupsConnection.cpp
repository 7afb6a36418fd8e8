#include "platform/printing/CupsConnection.h"

#include <cups/cups.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/ErrorNumbers.h"

namespace zp {

namespace {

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

// The server states a driver's resolution per inch or per centimetre; nonsense keeps the default.
PrinterResolution resolutionOf(ipp_attribute_t* a) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(a, 0, &y, &units);
    constexpr int MaxDotsPerInch = 100000;
    const double perInch = units == IPP_RES_PER_CM ? 2.54 : 1.0;
    const double dpiX = std::round(x * perInch), dpiY = std::round(y * perInch);
    if (!(dpiX >= 1 && dpiY >= 1 && dpiX <= MaxDotsPerInch && dpiY <= MaxDotsPerInch))
        return {};
    return {int(dpiX), int(dpiY)};
}

} // namespace

std::string CupsConnection::printerUri(const std::string& queue) {
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), int(uri.size()), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    return uri.data();
}

CupsConnection::CupsConnection() {
    const char* server = cupsServer();
    server_ = server ? server : "";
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
    http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    if (!http_) {
        const int e = errno;
        error_ = "the print server " + server_ + " is not reachable (" + (e ? std::strerror(e) : "no answer") + ")";
        return;
    }
    httpSetTimeout(http_, IoTimeoutSeconds, giveUp, &timedOut_);
}

CupsConnection::~CupsConnection() {
    if (http_)
        httpClose(http_);
}

std::string CupsConnection::lastError() const {
    if (timedOut_)
        return "the print server " + server_ + " did not answer within " +
               std::to_string(int(IoTimeoutSeconds)) + " seconds";
    const char* s = cupsLastErrorString();
    // After a broken connection libcups may hold only errno's text, which can read "Success".
    std::string text = s && *s && std::strcmp(s, std::strerror(0)) != 0 ? s : ippErrorString(cupsLastError());
    return text + " (print server " + server_ + ")";
}

CupsConnection::Listing CupsConnection::queues() {
    Listing listing;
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
    if (!response || status > IPP_STATUS_OK_CONFLICTING) {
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

void CupsConnection::cancel(const std::string& queueName, int jobId) {
    if (http_ && jobId > 0)
        cupsCancelJob2(http_, queueName.c_str(), jobId, 0);
}

int CupsConnection::submitPdf(const std::string& queueName, const std::string& title, const std::string& pdfPath,
                              const JobOptions& options) {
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
    const int jobId = cupsCreateJob(http_, queueName.c_str(), title.c_str(), n, opts);
    cupsFreeOptions(n, opts);
    if (jobId <= 0) {
        const std::string refused = lastError();
        // libcups words a missing queue in different ways; ask the server plainly.
        Queue ignored;
        std::string reason;
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND || queue(queueName, ignored, reason) == Lookup::NotFound)
            throw failures::printerNotAvailable(queueName);
        throw failures::printJobRefused(queueName, refused);
    }

    auto refuse = [&](const std::string& reason) {
        cancel(queueName, jobId);
        return failures::printJobRefused(queueName, reason);
    };

    std::FILE* file = std::fopen(pdfPath.c_str(), "rb");
    if (!file)
        throw refuse("cannot read the spooled document: " + std::string(std::strerror(errno)));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);

    if (cupsStartDocument(http_, queueName.c_str(), jobId, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        throw refuse(lastError());
    std::array<char, 65536> buffer{};
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got > 0 && cupsWriteRequestData(http_, buffer.data(), got) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(http_, queueName.c_str());
            throw refuse(lastError());
        }
        if (got < buffer.size()) {
            if (std::ferror(file)) {
                cupsFinishDocument(http_, queueName.c_str());
                throw refuse("cannot read the spooled document");
            }
            break;
        }
    }
    if (cupsFinishDocument(http_, queueName.c_str()) > IPP_STATUS_OK_CONFLICTING)
        throw refuse(lastError());

    // The server may still drop an accepted job (a filter that fails at once, a queue deleted
    // meanwhile); read its state back. Pending, held and processing jobs count as sent.
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(queueName).c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    IppPtr response(cupsDoRequest(http_, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        throw failures::printJobRefused(queueName, "the job's state cannot be read: " + lastError());
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    const int jobState = state ? ippGetInteger(state, 0) : IPP_JSTATE_PENDING;
    if (jobState == IPP_JSTATE_CANCELED || jobState == IPP_JSTATE_ABORTED) {
        std::string reason = jobState == IPP_JSTATE_CANCELED ? "the job was cancelled" : "the job was aborted";
        if (ipp_attribute_t* m = ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT))
            if (const char* text = ippGetString(m, 0, nullptr); text && *text)
                reason += std::string(": ") + text;
        if (ipp_attribute_t* r = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD))
            reason += std::string(" (") + ippGetString(r, 0, nullptr) + ")";
        throw failures::printJobRefused(queueName, reason);
    }
    return jobId;
}

} // namespace zp
