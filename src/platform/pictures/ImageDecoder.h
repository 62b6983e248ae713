#pragma once

// Turns downloaded or cached bytes into a picture, with a limit on what a
// picture may cost to decode, so a hostile header cannot exhaust memory.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pictures {

class ImageDecoder {
public:
    // Pictures wider or higher than this many pixels are refused before decoding.
    static constexpr int kMaxDimension = 16384;
    // Pictures of more pixels than this are refused before decoding.
    static constexpr qint64 kMaxPixels = 40LL * 1000 * 1000;
    // QImageReader's own allocation limit, in megabytes.
    static constexpr int kAllocationLimitMB = 256;

    // A null image when the bytes are not a whole picture; `why` then tells the reason.
    static QImage decode(const QByteArray &bytes, QString *why = nullptr);
    // How many decodes ran on the main thread since the start (it should stay 0
    // for downloads and disk reads of look-ups; benchmarks report it).
    static uint64_t mainThreadDecodeCount();
    // PNG bytes of the picture (empty for a null picture).
    static QByteArray encodePNG(const QImage &image);
};

} // namespace pictures
