#include "platform/printserver/CupsQueueStatus.h"

#include <cups/cups.h>
#include <iterator>
#include <memory>

namespace zp {

namespace {

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

const char* const Wanted[] = {
    "printer-name",          "printer-info",          "printer-location",         "printer-state",
    "printer-state-message", "printer-state-reasons", "printer-is-accepting-jobs"};

std::string textOf(ipp_attribute_t* a) {
    const char* text = a ? ippGetString(a, 0, nullptr) : nullptr;
    return text ? text : "";
}

// The reasons a stopped queue gives when it has no message: keywords such as "paused" or
// "media-empty-error"; "none" is no reason.
std::string reasonsOf(ipp_attribute_t* a) {
    std::string reasons;
    for (int i = 0; a && i < ippGetCount(a); ++i) {
        const char* keyword = ippGetString(a, i, nullptr);
        if (!keyword || std::string_view(keyword) == "none")
            continue;
        if (!reasons.empty())
            reasons += ", ";
        reasons += keyword;
    }
    return reasons;
}

// Reads the attributes of one printer's group, from first up to the next group separator.
PrinterInfo readPrinter(ipp_t* response, ipp_attribute_t*& cursor) {
    PrinterInfo info;
    ipp_attribute_t* reasons = nullptr;
    for (; cursor && ippGetGroupTag(cursor) == IPP_TAG_PRINTER; cursor = ippNextAttribute(response)) {
        const std::string_view name = ippGetName(cursor) ? ippGetName(cursor) : "";
        if (name == "printer-name")
            info.deviceName = textOf(cursor);
        else if (name == "printer-info")
            info.description = textOf(cursor);
        else if (name == "printer-location")
            info.location = textOf(cursor);
        else if (name == "printer-state-message")
            info.stateReason = textOf(cursor);
        else if (name == "printer-state-reasons")
            reasons = cursor;
        else if (name == "printer-is-accepting-jobs")
            info.acceptingJobs = ippGetBoolean(cursor, 0) != 0;
        else if (name == "printer-state")
            switch (ippGetInteger(cursor, 0)) {
            case IPP_PSTATE_IDLE:
                info.state = PrinterState::Idle;
                break;
            case IPP_PSTATE_PROCESSING:
                info.state = PrinterState::Printing;
                break;
            case IPP_PSTATE_STOPPED:
                info.state = PrinterState::Stopped;
                break;
            default:
                break;
            }
    }
    if (info.stateReason.empty())
        info.stateReason = reasonsOf(reasons);
    return info;
}

std::vector<PrinterInfo> readAll(ipp_t* response) {
    std::vector<PrinterInfo> printers;
    ipp_attribute_t* cursor = ippFirstAttribute(response);
    while (cursor) {
        if (ippGetGroupTag(cursor) != IPP_TAG_PRINTER) {
            cursor = ippNextAttribute(response);
            continue;
        }
        PrinterInfo info = readPrinter(response, cursor);
        if (!info.deviceName.empty())
            printers.push_back(std::move(info));
    }
    return printers;
}

} // namespace

CupsQueueStatus::CupsQueueStatus(CupsConnection& cups) {
    http_t* http = cups.handle();
    if (!http)
        return;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(Wanted)),
                  nullptr, Wanted);
    const IppPtr response(cupsDoRequest(http, request, "/"));
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        queues_ = readAll(response.get());
}

PrinterInfo CupsQueueStatus::describe(const std::string& name) const {
    for (const PrinterInfo& queue : queues_)
        if (queue.deviceName == name)
            return queue;
    PrinterInfo unknown;
    unknown.deviceName = name;
    return unknown;
}

std::optional<PrinterInfo> CupsQueueStatus::of(CupsConnection& cups, const std::string& name) {
    http_t* http = cups.handle();
    if (!http)
        return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 CupsConnection::printerUri(name).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(Wanted)),
                  nullptr, Wanted);
    const IppPtr response(cupsDoRequest(http, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return std::nullopt;
    std::vector<PrinterInfo> found = readAll(response.get());
    if (found.empty())
        return std::nullopt;
    return found.front();
}

} // namespace zp
