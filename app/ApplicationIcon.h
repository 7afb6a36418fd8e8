#pragma once

#include <QIcon>

namespace zp {

// The window and application icon: a printer feeding a table, in every size the desktop
// asks for (16 pixels as a palette image of at most 256 colours, then 32 to 256).
QIcon applicationIcon();

} // namespace zp
