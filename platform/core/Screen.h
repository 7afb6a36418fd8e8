#pragma once

#include <cstdint>

namespace zp {

enum class MousePointer : std::int16_t { Default = 0, Busy = 11 };

class Screen {
public:
    virtual ~Screen() = default;

    // Busy shows the busy cursor and Default the normal one; settings do not stack.
    virtual void setMousePointer(MousePointer pointer) = 0;
    virtual float twipsPerPixelX() = 0; // twips per screen pixel
    virtual float twipsPerPixelY() = 0;
};

} // namespace zp
