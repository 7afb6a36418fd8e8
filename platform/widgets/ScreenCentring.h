#pragma once

class QWidget;

namespace zp {

// Centres a top-level window on its screen (else the primary one; with no screen it stays where
// it is). Before the window is first mapped its frame is unknown, so a centring on show goes by
// the client area alone and leaves the window half a title bar off centre; by its activation
// the window manager has framed it, and the framed window is centred once more, once per
// showing, before the user could have moved it. Never fails.
class ScreenCentring final {
public:
    static void centre(QWidget& window) noexcept;

    void shown(QWidget& window) noexcept;     // from a non-spontaneous show event
    void activated(QWidget& window) noexcept; // from a WindowActivate event

private:
    bool framedCentred_ = false;
};

} // namespace zp
