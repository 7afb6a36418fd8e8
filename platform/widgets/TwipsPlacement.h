#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace zp {

class Screen;

// Converts a form's positions and sizes from twips to this screen's pixels, each value rounded
// on its own (so a control's right edge is not left + width rounded together): what the window
// and the dialog lay their controls out with. Failures (a zero or non-finite twips per pixel,
// a result beyond int) are zp::Failure.
class TwipsPlacement final {
public:
    explicit TwipsPlacement(Screen& screen); // reads the screen's twips per pixel once

    int x(int twips) const;
    int y(int twips) const;
    QSize size(int widthTwips, int heightTwips) const;
    void place(QWidget& control, int left, int top, int width, int height) const;

private:
    float twipsPerPixelX_;
    float twipsPerPixelY_;
};

} // namespace zp
