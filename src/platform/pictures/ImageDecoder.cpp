#include "ImageDecoder.h"

#include "Dispatch.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <atomic>
#include <mutex>

namespace pictures {

namespace {
std::atomic<uint64_t> gMainThreadDecodes{0};
}

uint64_t ImageDecoder::mainThreadDecodeCount() {
    return gMainThreadDecodes.load();
}

QImage ImageDecoder::decode(const QByteArray &bytes, QString *why) {
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });

    auto fail = [why](const QString &reason) {
        if (why) *why = reason;
        return QImage();
    };
    if (bytes.isEmpty()) return fail(QStringLiteral("no data"));
    if (foundation::dispatch::isMainThread()) ++gMainThreadDecodes;

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return fail(QStringLiteral("not a picture"));
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxDimension || size.height() > kMaxDimension ||
                           qint64(size.width()) * size.height() > kMaxPixels))
        return fail(QStringLiteral("picture too large (%1 x %2)").arg(size.width()).arg(size.height()));

    // A JPEG cut short still decodes, grey at the bottom; one that never reaches its
    // end marker is refused. (An embedded preview may end earlier: look at the tail.)
    const QByteArray format = reader.format();
    if (format == "jpeg" || format == "jpg") {
        const qsizetype end = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
        if (end < 0 || end < bytes.size() - 4096) return fail(QStringLiteral("truncated JPEG"));
    }

    QImage image = reader.read();
    if (image.isNull()) return fail(reader.errorString());
    // A truncated file decodes only partly; the reader says so through its error.
    if (reader.error() != QImageReader::UnknownError) return fail(reader.errorString());
    if (image.width() > kMaxDimension || image.height() > kMaxDimension)
        return fail(QStringLiteral("picture too large"));
    return image;
}

QByteArray ImageDecoder::encodePNG(const QImage &image) {
    if (image.isNull()) return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // PNG is lossless at any setting; Qt's "quality" would only turn compression off.
    if (!writer.write(image)) return {};
    return out;
}

} // namespace pictures
