#pragma once

#include <string_view>

namespace zp {

// A modal message with an OK button only and no icon.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(std::string_view text, std::string_view title) = 0;
};

} // namespace zp
