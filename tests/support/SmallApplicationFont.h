#pragma once

#include <QFont>
#include <QGuiApplication>

namespace zp::test {

// For as long as it lives, the application's font is so small that no control needs more room
// than its design gives it: the design's own geometry shows, to be checked to the pixel.
class SmallApplicationFont final {
public:
    SmallApplicationFont()
        : saved_(QGuiApplication::font()) {
        QFont small = saved_;
        small.setPointSizeF(5);
        QGuiApplication::setFont(small);
    }
    ~SmallApplicationFont() { QGuiApplication::setFont(saved_); }
    SmallApplicationFont(const SmallApplicationFont&) = delete;
    SmallApplicationFont& operator=(const SmallApplicationFont&) = delete;

private:
    QFont saved_;
};

} // namespace zp::test
