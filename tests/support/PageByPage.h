#pragma once

#include "platform/core/PageDevice.h"
#include "platform/core/PageRecord.h"

#include <string>
#include <utility>

namespace zp::test {

// A device's pages written item by item, as a test writes them: the items of the page being
// written go into its record, which is rendered on the device at newPage and at finish (or
// dropped at abandon). Failures of the device pass through from there.
class PageByPage final {
public:
    explicit PageByPage(PageDevice& device)
        : device_(device) {}

    PageByPage& fillBox(const PageBox& box, Colour colour) {
        page_.fill(box, colour);
        return *this;
    }
    PageByPage& outlineBox(const PageBox& box, Colour colour) {
        page_.outline(box, colour);
        return *this;
    }
    PageByPage& drawText(float x, float y, std::string text, const TextFont& font = {}) {
        page_.text(x, y, std::move(text), font);
        return *this;
    }
    // The page written so far, rendered (an empty page too).
    void newPage() { device_.render(std::exchange(page_, PageRecord())); }
    void finish() {
        if (!page_.empty())
            newPage();
        device_.finish();
    }
    void abandon() {
        page_ = PageRecord();
        device_.abandon();
    }

private:
    PageDevice& device_;
    PageRecord page_;
};

// A page of one text, rendered on the device.
inline void renderText(PageDevice& device, float x, float y, std::string text, const TextFont& font = {}) {
    PageRecord page;
    page.text(x, y, std::move(text), font);
    device.render(page);
}

} // namespace zp::test
