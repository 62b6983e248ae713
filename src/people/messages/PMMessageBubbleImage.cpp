/*
 * Looks up a bubble picture by name and scale, makes it stretchable and keeps the result for later
 * draws. Both public getters go through one helper, each with its own static cache, file name and
 * left cap; a cache miss goes on to _imageWithName, which tries the resource folder before the
 * toolkit's own lookup.
 */
#include "PMMessageBubbleImage.h"

#include <QFile>
#include <QImage>
#include <QMap>

namespace {

using Cache = QMap<double, toolkit::ImageRef>;

toolkit::ImageRef cachedBubble(Cache &cache, const QString &name, double leftCap, double scale) {
    // The negated test also turns NaN into 1, so it can't become a key in the ordered map.
    if (!(scale > 0)) scale = 1;
    if (auto it = cache.constFind(scale); it != cache.constEnd()) return it.value();
    auto image = PMMessageBubbleImage::_imageWithName(name, scale);
    // A failed lookup isn't stored, so the next draw tries again.
    if (!image) return nullptr;
    auto stretchable = image->stretchable(leftCap, 14);
    cache.insert(scale, stretchable);
    return stretchable;
}

toolkit::ImageRef loaded(const QString &path, double scale) {
    if (!QFile::exists(path)) return nullptr;
    QImage img(path);
    if (img.isNull()) return nullptr;
    return std::make_shared<toolkit::Image>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), scale);
}

} // namespace

toolkit::ImageRef PMMessageBubbleImage::leftStretchableImageWithScale(double scale) {
    static auto *cache = new Cache;
    return cachedBubble(*cache, QStringLiteral("Balloon_Blue.png"), 23, scale);
}

toolkit::ImageRef PMMessageBubbleImage::rightStretchableImageWithScale(double scale) {
    static auto *cache = new Cache;
    return cachedBubble(*cache, QStringLiteral("Balloon_2.png"), 16, scale);
}

toolkit::ImageRef PMMessageBubbleImage::_imageWithName(const QString &name, double scale) {
    QString stem = name;
    if (stem.endsWith(QLatin1String(".png"))) stem.chop(4);
    const QString folder = QStringLiteral(":/images/");
    // Scale 1.5 takes the plain picture; scale 3 takes the "@2x" one, tagged 2.
    if (scale >= 2)
        if (auto image = loaded(folder + stem + QStringLiteral("@2x.png"), 2)) return image;
    if (auto image = loaded(folder + stem + QStringLiteral(".png"), 1)) return image;
    // Pictures installed elsewhere: whatever the toolkit finds under the name.
    return toolkit::Image::named(name);
}
