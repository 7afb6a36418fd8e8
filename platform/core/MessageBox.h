#pragma once

#include <string_view>

namespace zp {

// Modal messages without an icon: a message with an OK button only, and a question with two
// answers.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(std::string_view text, std::string_view title) = 0;

    // The first answer is the default one and what Esc and the close box give.
    enum class Answer { First, Second };
    virtual Answer ask(std::string_view text, std::string_view title, std::string_view first,
                       std::string_view second) = 0;
};

} // namespace zp
