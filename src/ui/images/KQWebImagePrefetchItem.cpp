/*
 * Builds an item's text form from its current URL and priority.
 */
#include "KQWebImagePrefetchItem.h"

QString KQWebImagePrefetchItem::description() const {
    return QStringLiteral("<KQWebImagePrefetchItem %1 priority %2>").arg(imageURL_).arg(priority_);
}
