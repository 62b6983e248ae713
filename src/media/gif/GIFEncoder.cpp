/*
 * Turns frames into GIF bytes in memory and writes them to disk. The list overload checks its
 * frames, takes the largest width and height as the screen and feeds the pull overload, which does
 * the encoding. There each frame is fetched, converted, indexed by indexFrame and written as a
 * control block, an image descriptor and rows, in that order, since the format ties a control
 * block to the image after it. Any failure returns an empty array, which writeBytes refuses, so a
 * failed encode leaves the target file alone.
 */
#include "GIFEncoder.h"

#include <QHash>
#include <QSaveFile>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// giflib hands back the pointer given to EGifOpen as UserData, here the output array. It takes a
// count other than `length` as a write error, so the full length must be returned.
int writeToBuffer(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Closes the encoder on early returns. Closing can still write to the output array, so that array
// must be declared before the handle and outlive it.
struct GifCloser {
    void operator()(GifFileType *gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapDeleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using MapRef = std::unique_ptr<ColorMapObject, MapDeleter>;

// Smallest bit count, at least 1, whose power of two holds the colours: 2 gives 1, 6 gives 3 (8
// entries), 256 gives 8.
int bitsFor(int colours) {
    int bits = 1;
    while ((1 << bits) < colours)
        ++bits;
    return bits;
}

// Indices and palette of one frame; false when giflib fails.
bool indexFrame(const QImage &rgba, std::vector<GifByteType> &indices, MapRef &map, int &transparent) {
    const int w = rgba.width();
    const int h = rgba.height();
    const size_t n = size_t(w) * size_t(h);
    // The buffer is reused between frames, so it is resized and cleared here; both paths below
    // then write into it by position.
    indices.assign(n, 0);
    bool hasTransparent = false;
    // Maps a packed 0xRRGGBB colour to its palette index, given in order of first appearance.
    QHash<quint32, int> palette;
    bool exact = true;
    for (int y = 0; y < h && exact; ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar *px = line + 4 * x;
            // Alpha is only a threshold: 127 counts as transparent and 128 as fully opaque. The
            // colour of a transparent pixel takes no palette entry.
            if (px[3] < 128) {
                hasTransparent = true;
                continue;
            }
            const quint32 key = (quint32(px[0]) << 16) | (quint32(px[1]) << 8) | px[2];
            if (!palette.contains(key)) {
                // A 257th distinct colour cannot be indexed by one byte, so the exact palette is
                // given up.
                if (palette.size() >= 256) {
                    exact = false;
                    break;
                }
                palette.insert(key, int(palette.size()));
            }
        }
    }
    const int limit = hasTransparent ? 255 : 256;
    // The transparent index needs an entry of its own: 256 opaque colours plus one transparent
    // pixel would make 257, so such a frame is quantised too.
    if (exact && palette.size() > limit) exact = false;

    if (exact) {
        const int colours = int(palette.size()) + (hasTransparent ? 1 : 0);
        // giflib makes colour maps only in power-of-two sizes. Five colours and transparency need
        // 6 entries, so the map gets 8 and the spare ones are black.
        const int size = 1 << bitsFor(std::max(2, colours));
        map.reset(GifMakeMapObject(size, nullptr));
        if (!map) return false;
        for (int i = 0; i < size; ++i)
            map->Colors[i] = GifColorType{0, 0, 0};
        for (auto it = palette.cbegin(); it != palette.cend(); ++it)
            map->Colors[it.value()] =
                GifColorType{GifByteType(it.key() >> 16), GifByteType(it.key() >> 8), GifByteType(it.key())};
        // The entry just after the real colours, 5 in a frame of five colours; at most 255, thanks
        // to the limit above. -1 means no transparent index.
        transparent = hasTransparent ? int(palette.size()) : -1;
        for (int y = 0; y < h; ++y) {
            const uchar *line = rgba.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uchar *px = line + 4 * x;
                GifByteType &out = indices[size_t(y) * w + x];
                if (px[3] < 128)
                    out = GifByteType(transparent);
                else
                    out = GifByteType(palette.value((quint32(px[0]) << 16) | (quint32(px[1]) << 8) | px[2]));
            }
        }
        return true;
    }

    // The quantiser takes separate red, green and blue planes rather than interleaved pixels.
    std::vector<GifByteType> r(n), g(n), b(n);
    for (int y = 0; y < h; ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            r[i] = line[4 * x];
            g[i] = line[4 * x + 1];
            b[i] = line[4 * x + 2];
        }
    }
    // In: the most colours wanted; out: the number made. Asking for 255 keeps entry 255 free for
    // transparency.
    int mapSize = hasTransparent ? 255 : 256;
    std::vector<GifColorType> colours(256);
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &mapSize, r.data(), g.data(), b.data(), indices.data(),
                          colours.data()) == GIF_ERROR)
        return false;
    // The quantiser may make fewer colours than asked, a count that need not be a power of two, so
    // the map keeps 256 entries and the rest are black.
    map.reset(GifMakeMapObject(256, nullptr));
    if (!map) return false;
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = i < mapSize ? colours[size_t(i)] : GifColorType{0, 0, 0};
    transparent = -1;
    // Runs after quantising, which gave these pixels an ordinary colour index that is now
    // overwritten.
    if (hasTransparent) {
        transparent = 255;
        for (int y = 0; y < h; ++y) {
            const uchar *line = rgba.constScanLine(y);
            for (int x = 0; x < w; ++x)
                if (line[4 * x + 3] < 128) indices[size_t(y) * w + x] = 255;
        }
    }
    return true;
}

} // namespace

QByteArray GIFEncoder::encode(const std::vector<GIFFrame> &frames, int loopCount) {
    if (frames.empty()) return {};
    int width = 0;
    int height = 0;
    for (const auto &f : frames) {
        // One null frame fails the whole encode before any output is made.
        if (f.image.isNull()) return {};
        width = std::max(width, f.image.width());
        height = std::max(height, f.image.height());
    }
    // The lambda holds `frames` by reference, which is enough because the source is used only
    // during this call.
    return encode(
        int(frames.size()), foundation::Size(width, height),
        [&frames](int i, GIFFrame &frame) {
            frame = frames[size_t(i)];
            return true;
        },
        loopCount);
}

QByteArray GIFEncoder::encode(int count, foundation::Size screenSize, const FrameSource &source,
                              int loopCount) {
    if (count <= 0 || !source) return {};
    const int width = int(screenSize.width);
    const int height = int(screenSize.height);
    // GIF stores the screen's sides in 16-bit fields, hence 65535. Fractions were cut off above:
    // 99.6 becomes 99, and 0.5 becomes 0 and is refused.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return {};

    QByteArray out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, writeToBuffer, &error));
    if (!gif) return {};
    // Must come before the screen descriptor, which writes the version header. The control and
    // loop extensions belong to GIF89a.
    EGifSetGifVersion(gif.get(), true);
    // No global colour map: each frame brings its own with its image descriptor.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, nullptr) == GIF_ERROR) return {};

    // NETSCAPE2.0: sub-block 1, then the repeat count, little-endian.
    if (count > 1) {
        static const char app[] = "NETSCAPE2.0";
        // A loopCount of 300 (0x012C) is stored as 44, 1. A single frame gets no loop block.
        const GifByteType loop[3] = {1, GifByteType(loopCount & 0xFF), GifByteType((loopCount >> 8) & 0xFF)};
        if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif.get(), 11, app) == GIF_ERROR ||
            EGifPutExtensionBlock(gif.get(), 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
            return {};
    }

    std::vector<GifByteType> indices;
    for (int i = 0; i < count; ++i) {
        GIFFrame frame;
        if (!source(i, frame) || frame.image.isNull()) return {};
        // Gives four bytes per pixel in the order R, G, B, A on any machine, not premultiplied,
        // which is the layout indexFrame reads.
        const QImage rgba = frame.image.convertToFormat(QImage::Format_RGBA8888);
        MapRef map;
        int transparent = -1;
        if (!indexFrame(rgba, indices, map, transparent)) return {};

        GraphicsControlBlock gcb{};
        // The whole frame replaces the last one: restore to background so a
        // transparent pixel never shows the frame before.
        gcb.DisposalMode = DISPOSE_BACKGROUND;
        gcb.UserInputFlag = false;
        // Delays are hundredths of a second in 16 bits: 0.034 s becomes 3, a negative delay 0, and
        // 655.35 s is the longest that fits.
        gcb.DelayTime = int(std::lround(std::clamp(frame.delay, 0.0, 655.35) * 100));
        gcb.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
        GifByteType ext[4];
        const size_t len = EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_ERROR) return {};
        // Frames sit at the top left with their own size, so one smaller than the screen leaves
        // the rest of it uncovered.
        if (EGifPutImageDesc(gif.get(), 0, 0, rgba.width(), rgba.height(), false, map.get()) == GIF_ERROR)
            return {};
        for (int y = 0; y < rgba.height(); ++y)
            if (EGifPutLine(gif.get(), indices.data() + size_t(y) * rgba.width(), rgba.width()) == GIF_ERROR)
                return {};
    }
    // Closing writes the trailer.
    GifFileType *raw = gif.release();
    // Closed by hand so that a failed final write is reported; the handle was released first so
    // that GifCloser does not close it a second time.
    if (EGifCloseFile(raw, &error) == GIF_ERROR) return {};
    return out;
}

// Empty bytes are how encode reports failure, so they are refused before the file is opened.
bool GIFEncoder::writeBytes(const QByteArray &bytes, const QString &path) {
    if (bytes.isEmpty() || path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // The data goes to a temporary file until commit puts it in place of the target, and commit
    // can itself fail.
    return file.commit();
}

bool GIFEncoder::writeToFile(const std::vector<GIFFrame> &frames, const QString &path, int loopCount) {
    return writeBytes(encode(frames, loopCount), path);
}
