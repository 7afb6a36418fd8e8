#pragma once

#include <string>

namespace zp {

// Tells the user, outside any window, what became of a finished document. Purely informative:
// an implementation that cannot reach the user shows nothing, and no call ever fails or waits
// for the user.
class Notifier {
public:
    virtual ~Notifier() = default;

    // A document was saved as the file at path (absolute, in the local encoding's UTF-8 form).
    virtual void documentSaved(const std::string& path) noexcept = 0;

    // The print server took the job named jobName for printer, but the printer is stopped or
    // takes no jobs, so the job waits; reason is the server's word for why, possibly empty.
    virtual void jobWaiting(const std::string& printer, const std::string& jobName,
                            const std::string& reason) noexcept = 0;
};

} // namespace zp
