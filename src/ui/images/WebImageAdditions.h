#pragma once

// Reading the program's cached pictures without a view, and downloading an
// avatar in its style. The look-ups download nothing; they may read the disk
// on the calling thread.

#include "KQWebImageManager.h"

#include <QImage>
#include <QString>

class WebImageAdditions {
public:
    static QImage cachedWebImageForURL(const QString &url);
    static QImage cachedAvatarForURL(const QString &url);
    static QImage cachedThumbnailForURL(const QString &url);
    static QImage cachedLargeWebImageForURL(const QString &url);
    // The shared manager with option 1 and the avatar style at `scale`; the
    // completion receives the styled picture on the main thread.
    static KQWebImageCombinedOperationRef downloadAvatarWithURL(const QString &url, double scale,
                                                                KQWebImageManager::Completion completion);
    // The avatar styler at a scale, as the views and the preferences use it.
    static KQWebImageManager::Styler avatarStyler(double scale);
};
