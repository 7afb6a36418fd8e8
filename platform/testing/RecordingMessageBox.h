/*
 * Takes the place of a visible message box: show stores copies of text and title and returns at
 * once, and messages gives them back in call order until clear.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/MessageBox.h"

namespace zp {

// Records the messages a test's code would have shown.
class RecordingMessageBox final : public MessageBox {
public:
    struct Message {
        std::string text;
        std::string title;
    };

    void show(std::string_view text, std::string_view title) override {
        messages_.push_back({std::string(text), std::string(title)});
    }

    const std::vector<Message>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    std::vector<Message> messages_;
};

} // namespace zp
