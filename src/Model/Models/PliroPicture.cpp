/*
 * Reads a picture's URLs from JSON and works out the middle and original ones from the thumbnail
 * when they are null. Null is the signal that a size was not given, so the reader passes null
 * defaults and the getters test isNull() rather than isEmpty(). A derived URL is computed on each
 * call and not written back.
 */
#include "PliroPicture.h"

#include "ClassRegistry.h"
#include "PliroDictionaryAdditions.h"

PLIRO_MODEL_CLASS_IMPL(PliroPicture);

using R = PliroDictionaryAdditions;

bool PliroPicture::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    thumbnailImage_ = R::stringForKey(d, "thumbnail_pic", QString());
    if (thumbnailImage_.isEmpty()) return false;
    // Most picture records hold the thumbnail alone.
    if (d.size() == 1) return true;
    // Not reached for a thumbnail alone, so in a fresh picture both fields stay null and the
    // getters derive them.
    middleImage_ = R::stringForKey(d, "bmiddle_pic", QString());
    originalImage_ = R::stringForKey(d, "original_pic", QString());
    return true;
}

PliroCodingTable PliroPicture::ownCodingProperties() {
    // The getters answer the derived URLs, so those are what the archive keeps.
    return {
        property<PliroPicture>("thumbnailImage", &PliroPicture::thumbnailImage,
                               &PliroPicture::setThumbnailImage),
        property<PliroPicture>("middleImage", &PliroPicture::middleImage, &PliroPicture::setMiddleImage),
        property<PliroPicture>("originalImage", &PliroPicture::originalImage,
                               &PliroPicture::setOriginalImage),
    };
}

bool PliroPicture::isEqual(const foundation::Object *other) const {
    if (other == this) return true;
    auto picture = dynamic_cast<const PliroPicture *>(other);
    // Two distinct pictures without a thumbnail are not equal. A null `other` fails the cast and
    // gives false.
    return picture && !thumbnailImage_.isNull() && !picture->thumbnailImage_.isNull() &&
           picture->thumbnailImage_ == thumbnailImage_;
}

QString PliroPicture::middleImage() const {
    if (!middleImage_.isNull() || thumbnailImage_.isNull()) return middleImage_;
    // replace() edits in place, so it works on a copy: "a/thumbnail/b.jpg" gives
    // "a/bmiddle/b.jpg", and a URL without that folder comes back unchanged.
    return QString(thumbnailImage_).replace(QLatin1String("/thumbnail/"), QLatin1String("/bmiddle/"));
}

QString PliroPicture::originalImage() const {
    if (!originalImage_.isNull() || thumbnailImage_.isNull()) return originalImage_;
    return QString(thumbnailImage_).replace(QLatin1String("/thumbnail/"), QLatin1String("/large/"));
}
