/*
 * Picks the URL that PMPictureViewerController downloads by trying the sizes in turn, largest
 * first; with originals preferred, a picture without one still falls through to the middle size.
 */
#include "PliroPictureViewerAdditions.h"

#include "PMUserPreferences.h"
#include "PliroPicture.h"

QString PliroPictureViewerAdditions::preferredLoadURL(const PliroPicture &picture) {
    if (PMUserPreferences::sharedPreferences()->viewOriginalPictureByDefault()) {
        const QString original = picture.originalImage();
        if (!original.isEmpty()) return original;
    }
    const QString middle = picture.middleImage();
    if (!middle.isEmpty()) return middle;
    return picture.thumbnailImage();
}
