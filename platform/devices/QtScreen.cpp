#include "platform/devices/QtScreen.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Twips.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <string>

namespace zp {

namespace {

constexpr double DefaultDpi = 96.0;

enum class Axis { Horizontal, Vertical };

double logicalDpi(Axis axis) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi =
        screen ? (axis == Axis::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY())
               : 0.0;
    return dpi > 0.0 ? dpi : DefaultDpi;
}

} // namespace

QtScreen::~QtScreen() {
    if (busy_ && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

void QtScreen::setMousePointer(MousePointer pointer) {
    switch (pointer) {
    case MousePointer::Busy:
        if (!busy_ && qGuiApp) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            busy_ = true;
        }
        return;
    case MousePointer::Default:
        if (busy_) {
            if (qGuiApp)
                QGuiApplication::restoreOverrideCursor();
            busy_ = false;
        }
        return;
    }
    throw failures::invalidPropertyValue("MousePointer", std::to_string(static_cast<int>(pointer)));
}

float QtScreen::twipsPerPixelX() {
    return static_cast<float>(TwipsPerInch / logicalDpi(Axis::Horizontal));
}
float QtScreen::twipsPerPixelY() {
    return static_cast<float>(TwipsPerInch / logicalDpi(Axis::Vertical));
}

} // namespace zp
