#pragma once

#include "platform/core/MessageBox.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    // Recorded apart from the messages; answered as told (the first answer unless told), after
    // the hook, if any, has run (what a user does while the question is open).
    Answer ask(std::string_view text, std::string_view title, std::string_view first,
               std::string_view second) override {
        questions_.push_back({std::string(text) + " [" + std::string(first) + "|" + std::string(second) + "]",
                              std::string(title)});
        if (whileAsked_)
            whileAsked_();
        return answer_;
    }

    const std::vector<Message>& messages() const { return messages_; }
    const std::vector<Message>& questions() const { return questions_; }
    void setAnswer(Answer answer) { answer_ = answer; }
    void setWhileAsked(std::function<void()> hook) { whileAsked_ = std::move(hook); }
    void clear() { messages_.clear(); }

private:
    std::vector<Message> messages_;
    std::vector<Message> questions_;
    Answer answer_ = Answer::First;
    std::function<void()> whileAsked_;
};

} // namespace zp
