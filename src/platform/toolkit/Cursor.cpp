/*
 * Builds Qt cursors from images and falls back to the arrow when the picture is null or not found.
 */
#include "Cursor.h"

#include <QPixmap>

namespace toolkit {

QCursor Cursor::fromImage(const Image &image, foundation::Point hotSpot) {
    if (image.isNull()) return QCursor(Qt::ArrowCursor);
    QPixmap pm = QPixmap::fromImage(image.qimage());
    pm.setDevicePixelRatio(image.scale());
    // Fractions of the hot spot are cut off: 7.9 becomes 7.
    return QCursor(pm, int(hotSpot.x), int(hotSpot.y));
}

QCursor Cursor::named(const QString &imageName, foundation::Point hotSpot) {
    const ImageRef img = Image::named(imageName);
    return img ? fromImage(*img, hotSpot) : QCursor(Qt::ArrowCursor);
}

} // namespace toolkit
