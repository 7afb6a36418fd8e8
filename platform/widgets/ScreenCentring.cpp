/*
 * Moves a window's frame to the middle of the screen's available area; shown() rearms the single
 * further centring that activated() can do.
 */
#include "platform/widgets/ScreenCentring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zp {

void ScreenCentring::centre(QWidget& window) noexcept {
    const QScreen* display = window.screen();
    if (display == nullptr)
        display = QGuiApplication::primaryScreen();
    if (display == nullptr)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(display->availableGeometry().center());
    // For a top-level window move() positions the frame, so it takes the frame's corner, not the
    // client area's.
    window.move(frame.topLeft());
}

void ScreenCentring::shown(QWidget& window) noexcept {
    framedCentred_ = false;
    centre(window);
}

void ScreenCentring::activated(QWidget& window) noexcept {
    if (framedCentred_)
        return;
    framedCentred_ = true;
    if (window.frameGeometry() != window.geometry())
        centre(window);
}

} // namespace zp
