#pragma once

#include "platform/core/Notifier.h"

#include <string>
#include <vector>

namespace zp {

// Records what a test's code would have told the user through desktop notifications, one line
// each: "saved <path>" or "waiting <printer>|<job>|<reason>".
class RecordingNotifier final : public Notifier {
public:
    void documentSaved(const std::string& path) noexcept override { record("saved " + path); }
    void jobWaiting(const std::string& printer, const std::string& jobName,
                    const std::string& reason) noexcept override {
        record("waiting " + printer + "|" + jobName + "|" + reason);
    }

    const std::vector<std::string>& notices() const { return notices_; }
    void clear() { notices_.clear(); }

private:
    void record(std::string notice) noexcept {
        try {
            notices_.push_back(std::move(notice));
        } catch (...) {
            // A test that runs out of memory fails elsewhere; a notice is never worth a throw.
        }
    }

    std::vector<std::string> notices_;
};

} // namespace zp
