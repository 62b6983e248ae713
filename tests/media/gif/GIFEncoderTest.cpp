/*
 * Checks GIF writing by reading the results back through Qt's own GIF reader, so a mistake shared
 * by our encoder and our decoder cannot hide. The helper that encodes solid-coloured frames feeds
 * nearly all the cases, and pixel colours then tell which frame is being looked at. Further tests
 * cover saving an animated picture, the scan that builds the frame table, and stepping between
 * frames. Loop counts differ by side: our encoder and frame table use 0 for endless play, while
 * Qt's reader answers -1.
 */
#include "GIFEncoder.h"
#include "GIFImage.h"
#include "GIFTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace giftest;

namespace {

// What Qt's reader found: the frames in order, one delay in milliseconds for each, and its loop
// count.
struct Read {
    std::vector<QImage> frames;
    std::vector<int> delays;
    int loop = 0;
};

// Reads until the reader answers a null image, which is also what a decoding error gives. A broken
// stream therefore shows up as too few frames, and callers check the frame count before they
// index.
Read readBack(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    Read r;
    for (QImage img = reader.read(); !img.isNull(); img = reader.read()) {
        r.frames.push_back(img);
        // Asked after read(), so the delay belongs to the frame just pushed.
        r.delays.push_back(reader.nextImageDelay());
    }
    r.loop = reader.loopCount();
    return r;
}

TEST(GIFEncoder, FramesDelaysAndLoopForEverComeBack) {
    const QByteArray bytes = gif(3, 0, {0.1, 0.25, 0.04});
    ASSERT_FALSE(bytes.isEmpty());
    const Read r = readBack(bytes);
    ASSERT_EQ(r.frames.size(), 3u);
    // Seconds go in and milliseconds come out; the format stores hundredths, so 0.25 is kept as 25
    // and read as 250.
    EXPECT_EQ(r.delays, (std::vector<int>{100, 250, 40}));
    EXPECT_EQ(r.loop, -1); // the reader's "for ever"
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.frames[size_t(i)].pixelColor(3, 3).rgb(), palette()[size_t(i)].rgb()) << i;
}

TEST(GIFEncoder, TransparentAndManyColouredFramesComeBackClose) {
    // The left eight columns are nearly transparent (alpha 10) and the right eight stay opaque
    // red. GIF has no partial alpha, so a pixel must fall to one side.
    QImage clear = solid(Qt::red, 16, 16);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 16; ++y)
            clear.setPixelColor(x, y, QColor(0, 0, 0, 10));
    QImage ramp(64, 64, QImage::Format_RGB32); // 4096 colours: quantised
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            ramp.setPixelColor(x, y, QColor(x * 4, y * 4, 128));
    const Read r = readBack(GIFEncoder::encode({{clear, 0.1}, {ramp, 0.1}}));
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_LT(r.frames[0].pixelColor(2, 2).alpha(), 128);
    EXPECT_EQ(r.frames[0].pixelColor(12, 2).rgb(), QColor(Qt::red).rgb());
    // The largest error of one channel over a grid of every seventh pixel. A GIF palette holds at
    // most 256 colours, so the ramp cannot come back exactly; 40 of 255 is the tolerated distance.
    int worst = 0;
    for (int x = 0; x < 64; x += 7)
        for (int y = 0; y < 64; y += 7) {
            const QColor got = r.frames[1].pixelColor(x, y);
            const QColor want = ramp.pixelColor(x, y);
            worst = std::max({worst, std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                              std::abs(got.blue() - want.blue())});
        }
    EXPECT_LE(worst, 40);
}

TEST(GIFEncoder, FailedWritesAnswerFalseAndKeepTheOldFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("kept.gif"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Three ways to fail: no frames, a null frame, and a folder that does not exist. The first two
    // aim at the existing file, whose content must survive.
    EXPECT_FALSE(GIFEncoder::writeToFile({}, existing));
    EXPECT_FALSE(GIFEncoder::writeToFile({{QImage(), 0.1}}, existing));
    EXPECT_FALSE(
        GIFEncoder::writeToFile({{solid(Qt::red), 0.1}}, dir.filePath(QStringLiteral("no/such/a.gif"))));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST(GIFImage, SavingAnAnimatedPictureWritesEveryFrame) {
    QTemporaryDir dir;
    const QByteArray bytes = gif(4, 3, {0.05, 0.2});
    auto image = GIFImage::imageFromData(bytes);
    ASSERT_TRUE(image);
    EXPECT_TRUE(GIFImage::isAnimatedGIF(*image));
    const QString path = dir.filePath(QStringLiteral("saved.gif"));
    ASSERT_TRUE(GIFImage::saveAnimatedGIFToFile(*image, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Read r = readBack(f.readAll());
    ASSERT_EQ(r.frames.size(), 4u);
    // Two delays were given for four frames, so the helper repeats them in turn.
    EXPECT_EQ(r.delays, (std::vector<int>{50, 200, 50, 200}));
    EXPECT_EQ(r.loop, -1); // saved copies loop for ever

    // Still pictures and one-frame GIFs are not animated.
    EXPECT_FALSE(GIFImage::isAnimatedGIF(*GIFImage::imageFromData(gif(1, 0, {0.1}))));
    toolkit::Image still(solid(Qt::blue));
    EXPECT_FALSE(GIFImage::isAnimatedGIF(still));
}

TEST(AnimatedRepresentation, FrameTableFromOneScan) {
    struct Case {
        const char *name;
        QByteArray bytes;
        int frames, loop;
        std::vector<double> delays;
    };
    // Dropping the last third of the bytes loses at least the end of the stream but leaves the
    // first frame whole.
    QByteArray cut = gif(3, 0, {0.1});
    cut.chop(cut.size() / 3);
    // The expected loop values are the table's own: 0 is endless, 3 is three passes, and a stream
    // without a loop block counts as one pass.
    for (const Case &c : {Case{"for ever", gif(3, 0, {0.1, 0.2}), 3, 0, {0.1, 0.2, 0.1}},
                          Case{"three", gif(2, 3, {0.3}), 2, 3, {0.3, 0.3}},
                          Case{"no loop block", handMadeWithoutLoopBlock(), 2, 1, {0.05, 0.07}}}) {
        pictures::AnimatedImageRepresentation::FrameTable t;
        ASSERT_TRUE(pictures::AnimatedImageRepresentation::scan(c.bytes, &t)) << c.name;
        EXPECT_EQ(t.frameCount, c.frames) << c.name;
        EXPECT_EQ(t.loopCount, c.loop) << c.name;
        ASSERT_EQ(t.delays.size(), c.delays.size()) << c.name;
        for (size_t i = 0; i < c.delays.size(); ++i)
            EXPECT_NEAR(t.delays[i], c.delays[i], 1e-9) << c.name << i;
    }
    // A cut stream keeps the whole frames before the cut.
    pictures::AnimatedImageRepresentation::FrameTable t;
    ASSERT_TRUE(pictures::AnimatedImageRepresentation::scan(cut, &t));
    EXPECT_GE(t.frameCount, 1);
    EXPECT_LT(t.frameCount, 3);
    // The last sample contains zero bytes, so its length of 14 is passed explicitly; otherwise it
    // would end at the first zero.
    for (const QByteArray &bad : {QByteArray("not a picture"), QByteArray("GIF89a\x01"),
                                  // 20000 wide: over the decoder's limit
                                  QByteArray("GIF89a\x20\x4E\x01\x00\x00\x00\x00\x3B", 14)})
        EXPECT_FALSE(pictures::AnimatedImageRepresentation::scan(bad, nullptr)) << bad.toHex().constData();
}

TEST(AnimatedRepresentation, DecodesForwardsAndStartsOverForFrameZero) {
    auto rep = pictures::AnimatedImageRepresentation::fromData(gif(3, 0, {0.1}));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->currentImage().pixelColor(1, 1).rgb(), palette()[0].rgb());
    // Goes from frame 0 to 2 in one call, so frame 1 has to be passed over on the way.
    ASSERT_TRUE(rep->setCurrentFrame(2));
    EXPECT_EQ(rep->currentImage().pixelColor(1, 1).rgb(), palette()[2].rgb());
    ASSERT_TRUE(rep->setCurrentFrame(0));
    EXPECT_EQ(rep->currentImage().pixelColor(1, 1).rgb(), palette()[0].rgb());
    // Valid frames are 0 to 2. A refused frame leaves the current one where it was.
    EXPECT_FALSE(rep->setCurrentFrame(3));
    EXPECT_EQ(rep->currentFrame(), 0);
}

} // namespace
