/*
 * Checks that the decoder returns a picture only for complete data of acceptable size, and
 * otherwise a null image with a reason. The helpers build the inputs in memory: a tiny PNG with a
 * forged size and a valid checksum, and a noisy JPEG that can be cut in the middle of its data.
 */
#include "ImageDecoder.h"
#include "PictureTestSupport.h"

#include <QtEndian>

#include <gtest/gtest.h>

using pictures::ImageDecoder;

namespace {

// Bitwise CRC-32 as PNG uses it: start from all ones, feed each byte in at the low end, invert at
// the end.
quint32 crc32(const char *data, int length) {
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        // The subtraction gives a mask of all ones when the low bit is set and zero when it is
        // clear, so the polynomial is applied only for set bits, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid 1 x 1 PNG whose header (with a correct checksum) claims the given size.
QByteArray pngHeaderClaiming(quint32 width, quint32 height) {
    QByteArray bytes = picturetest::pngBytes(1, 1);
    // IHDR: type at 12, width at 16, height at 20, checksum over type and data at 29.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    // The checksum covers the 4-byte type and 13 bytes of data, 17 in all from offset 12, and so
    // ends at 29, where it is stored. It must come after both sizes are written, or the file would
    // be refused for its checksum and not for its size.
    qToBigEndian(crc32(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

// Noise, so that the compressed data is long and a cut falls inside the scan.
QByteArray jpegBytes(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Unsigned arithmetic wraps, and the fixed seed gives the same noise on every run.
            // Shifting by 8 leaves 24 bits, one byte for each colour.
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, seed >> 8);
        }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return out;
}

TEST(ImageDecoderTest, DecodesWholePictures) {
    QString why;
    EXPECT_EQ(ImageDecoder::decode(picturetest::pngBytes(7, 5), &why).size(), QSize(7, 5))
        << why.toStdString();
    EXPECT_EQ(ImageDecoder::decode(jpegBytes(128), &why).size(), QSize(128, 128)) << why.toStdString();
}

TEST(ImageDecoderTest, RefusesWhatIsNotAWholePicture) {
    const QByteArray png = picturetest::pngBytes(64, 64);
    const QByteArray jpeg = jpegBytes(128);
    // Each entry fails differently: no data, not a picture, two cut files and two forged sizes. At
    // 4 bytes a pixel, 100000 x 100000 would need 40 GB, so the size has to be refused before
    // allocating. The last is one pixel too wide though its area is small, which tests the limit
    // on a side by itself.
    const std::vector<QByteArray> bad = {
        QByteArray(),
        QByteArray("<html>not a picture</html>"),
        png.left(png.size() / 2),
        jpeg.left(jpeg.size() * 3 / 4),
        pngHeaderClaiming(100000, 100000),
        pngHeaderClaiming(ImageDecoder::kMaxDimension + 1, 1),
    };
    for (const QByteArray &bytes : bad) {
        QString why;
        EXPECT_TRUE(ImageDecoder::decode(bytes, &why).isNull()) << bytes.size();
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(ImageDecoderTest, EncodesPNGThatReadsBack) {
    const QByteArray png = ImageDecoder::encodePNG(picturetest::image(3, 9));
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(ImageDecoder::decode(png).size(), QSize(3, 9));
    // A null image has nothing to encode and gives empty bytes, not a PNG of no size.
    EXPECT_TRUE(ImageDecoder::encodePNG(QImage()).isEmpty());
}

} // namespace
