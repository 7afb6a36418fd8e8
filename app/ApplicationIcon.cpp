/*
 * Builds one icon from six square PNG resources, each file name carrying its pixel size.
 */
#include "app/ApplicationIcon.h"

#include <QString>

namespace zp {

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zorvaneprint-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace zp
