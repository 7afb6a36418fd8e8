#include "platform/widgets/TwipsPlacement.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/Screen.h"

#include <QWidget>

namespace zp {

namespace {

int toPixels(int twips, float twipsPerPixel) {
    return checked::toInt32(checked::divide(twips, twipsPerPixel));
}

} // namespace

TwipsPlacement::TwipsPlacement(Screen& screen)
    : twipsPerPixelX_(screen.twipsPerPixelX())
    , twipsPerPixelY_(screen.twipsPerPixelY()) {}

int TwipsPlacement::x(int twips) const {
    return toPixels(twips, twipsPerPixelX_);
}
int TwipsPlacement::y(int twips) const {
    return toPixels(twips, twipsPerPixelY_);
}

QSize TwipsPlacement::size(int widthTwips, int heightTwips) const {
    return {x(widthTwips), y(heightTwips)};
}

void TwipsPlacement::place(QWidget& control, int left, int top, int width, int height) const {
    control.setGeometry(x(left), y(top), x(width), y(height));
}

} // namespace zp
