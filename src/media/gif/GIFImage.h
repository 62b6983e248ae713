#pragma once

// What the picture viewers add to the toolkit image for animated GIFs: the
// image of a GIF is its first frame with the frames' representation attached,
// and, when every frame has a delay, the per-frame durations (seconds) under
// "NSImageFrameDurationsPropertyKey".

#include "AnimatedImageRepresentation.h"
#include "Image.h"

#include <QString>

#include <optional>
#include <vector>

namespace GIFImage {

extern const foundation::AttachmentKey kAnimatedRepresentationKey;
extern const foundation::AttachmentKey kFrameDurationsPropertyKey;

// The first frame with the representation (when any) and the durations attached.
toolkit::ImageRef imageWithAnimation(const QImage &firstFrame,
                                     const pictures::AnimatedImageRepresentationRef &animation);
// The decoded bytes: a GIF of several frames gets its representation.
toolkit::ImageRef imageFromData(const QByteArray &bytes);

pictures::AnimatedImageRepresentationRef animatedRepresentation(const toolkit::Image &image);
// The durations attached to the image, when any.
std::optional<std::vector<double>> frameDurations(const toolkit::Image &image);

bool isAnimatedGIF(const toolkit::Image &image);
// The GIF bytes of the image: every frame with its delay, looping for ever; a
// still image as a one-frame GIF. Empty on failure.
QByteArray GIFRepresentation(const toolkit::Image &image);
// Writes GIFRepresentation to a local file path, atomically; false when nothing was written.
bool saveAnimatedGIFToFile(const toolkit::Image &image, const QString &path);

} // namespace GIFImage
