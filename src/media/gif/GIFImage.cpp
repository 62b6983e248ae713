/*
 * Carries GIF animation on an ordinary toolkit image through two attachments, the frames'
 * representation and the list of durations. imageFromData decodes the first picture and passes it
 * to imageWithAnimation, which attaches them; the readers look them up under the same keys. For
 * export, GIFRepresentation steps through the frames and encodes them anew, and saving writes that
 * result.
 */
#include "GIFImage.h"

#include "GIFEncoder.h"
#include "ImageDecoder.h"

namespace GIFImage {

const foundation::AttachmentKey kAnimatedRepresentationKey{"gif.animatedRepresentation"};
const foundation::AttachmentKey kFrameDurationsPropertyKey{"NSImageFrameDurationsPropertyKey"};

using Durations = foundation::Box<std::vector<double>>;

toolkit::ImageRef imageWithAnimation(const QImage &firstFrame,
                                     const pictures::AnimatedImageRepresentationRef &animation) {
    if (firstFrame.isNull()) return nullptr;
    auto image = std::make_shared<toolkit::Image>(firstFrame);
    if (animation) {
        image->setAttachment(kAnimatedRepresentationKey, animation);
        const auto &delays = animation->frameTable().delays;
        // One delay of 0 leaves the whole list off: {0.1, 0, 0.1} attaches nothing. all_of is also
        // true for an empty list, hence the second test below.
        const bool allSet = std::all_of(delays.begin(), delays.end(), [](double d) { return d > 0; });
        if (allSet && !delays.empty())
            image->setAttachment(kFrameDurationsPropertyKey, Durations::make(delays));
    }
    return image;
}

toolkit::ImageRef imageFromData(const QByteArray &bytes) {
    const QImage first = pictures::ImageDecoder::decode(bytes);
    if (first.isNull()) return nullptr;
    // Only bytes recognised as GIF get a representation; other formats become a plain image.
    return imageWithAnimation(first, pictures::AnimatedImageRepresentation::isGIFData(bytes)
                                         ? pictures::AnimatedImageRepresentation::fromData(bytes)
                                         : nullptr);
}

pictures::AnimatedImageRepresentationRef animatedRepresentation(const toolkit::Image &image) {
    return image.attachmentAs<pictures::AnimatedImageRepresentation>(kAnimatedRepresentationKey);
}

std::optional<std::vector<double>> frameDurations(const toolkit::Image &image) {
    if (auto box = image.attachmentAs<Durations>(kFrameDurationsPropertyKey)) return box->value();
    return std::nullopt;
}

bool isAnimatedGIF(const toolkit::Image &image) {
    auto rep = animatedRepresentation(image);
    // The representation alone does not prove movement, as it may hold a single frame.
    return rep && rep->frameCount() > 1;
}

QByteArray GIFRepresentation(const toolkit::Image &image) {
    auto rep = animatedRepresentation(image);
    if (!rep) {
        if (image.isNull()) return {};
        // A lone frame needs no delay, and the encoder writes no loop block for it.
        return GIFEncoder::encode({GIFFrame{image.qimage(), 0}});
    }
    // Its own reader, so a playing view keeps its frame.
    pictures::AnimatedImageRepresentation frames(rep->data(), rep->frameTable());
    foundation::Size size = frames.frameTable().size;
    // The encoder refuses a screen without area, so the image's own size stands in when the frame
    // table gives none.
    if (size.width <= 0 || size.height <= 0) size = image.size();
    return GIFEncoder::encode(
        frames.frameCount(), size,
        [&frames](int i, GIFFrame &frame) {
            // The frame must be selected before its picture and duration are read. A frame that
            // cannot be selected fails the whole export instead of being skipped.
            if (!frames.setCurrentFrame(i)) return false;
            frame = {frames.currentImage(), frames.currentFrameDuration()};
            return true;
        },
        0);
}

bool saveAnimatedGIFToFile(const toolkit::Image &image, const QString &path) {
    return GIFEncoder::writeBytes(GIFRepresentation(image), path);
}

} // namespace GIFImage
