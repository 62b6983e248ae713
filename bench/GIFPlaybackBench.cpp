// One step of a playing viewer (decode the next frame of a 1280 × 720, 60-frame
// GIF, make it the image view's layer contents, compose the 1320 × 760 window)
// against decoding the same frames with giflib alone (DGifSlurp, each frame
// composited onto an RGBA canvas with its disposal). Target: step median ≤ 2 ×
// giflib's per-frame median. Also prints the pixels the playing view holds.

#include "AnimatedImageRepresentation.h"
#include "Compositor.h"
#include "DrawingContext.h"
#include "GIFEncoder.h"
#include "GIFImage.h"
#include "PUIImageView.h"
#include "PUIView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gif_lib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720, kFrames = 60;

// Each frame shifts every band's hue by 3 degrees and moves a disc, so consecutive frames differ
// across the whole picture. Band 31 of frame 59 has hue (341 + 177) % 360 = 158.
QByteArray makeGIF() {
    std::vector<GIFFrame> frames;
    for (int i = 0; i < kFrames; ++i) {
        QImage img(kW, kH, QImage::Format_RGB32);
        QPainter p(&img);
        // Bands are 40 px wide plus one pixel of overlap, which the next band paints over; the
        // last band's extra pixel is clipped at the image edge.
        for (int band = 0; band < 32; ++band)
            p.fillRect(band * kW / 32, 0, kW / 32 + 1, kH,
                       QColor::fromHsv((band * 11 + i * 3) % 360, 160, 220));
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(i * kW / kFrames, kH / 2), 80, 80);
        // Painting ends before the image goes into the vector, since copying a QImage with an
        // active painter forces a deep copy.
        p.end();
        frames.push_back({img, 0.04});
    }
    return GIFEncoder::encode(frames, 0);
}

// Read cursor over borrowed bytes; the array must outlive the giflib handle that reads through it.
struct Reader {
    const QByteArray *bytes;
    int at = 0;
};

// giflib's input callback. It clamps the request to what remains, so at the end of the data it
// returns a short count or 0 instead of reading past the array.
int readBytes(GifFileType *gif, GifByteType *out, int n) {
    auto *r = static_cast<Reader *>(gif->UserData);
    const int left = std::min<int>(n, int(r->bytes->size()) - r->at);
    std::memcpy(out, r->bytes->constData() + r->at, size_t(left));
    r->at += left;
    return left;
}

// Decodes every frame with giflib onto one RGBA canvas; answers seconds per frame.
double giflibPass(const QByteArray &bytes, std::vector<uint32_t> &canvas) {
    const auto a = std::chrono::steady_clock::now();
    Reader r{&bytes};
    int error = 0;
    GifFileType *gif = DGifOpen(&r, readBytes, &error);
    // The slurp decodes every frame into SavedImages before any compositing, so only a per-frame
    // average can be taken from a pass.
    if (!gif || DGifSlurp(gif) == GIF_ERROR) std::abort();
    canvas.assign(size_t(gif->SWidth) * gif->SHeight, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &frame = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        // A frame's own colour table takes precedence over the file's global one.
        const ColorMapObject *map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const auto &d = frame.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = frame.RasterBits[y * d.Width + x];
                // A skipped pixel keeps what earlier frames left on the canvas.
                if (index == gcb.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                canvas[size_t(d.Top + y) * gif->SWidth + d.Left + x] =
                    0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        // Runs after the frame is drawn, so the cleared rectangle is what the next frame is
        // composited over.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < d.Height; ++y)
                std::fill_n(canvas.begin() + ptrdiff_t(size_t(d.Top + y) * gif->SWidth + d.Left), d.Width,
                            0u);
    }
    // Read before the close, which frees the structure.
    const int count = gif->ImageCount;
    DGifCloseFile(gif, &error);
    const auto b = std::chrono::steady_clock::now();
    // The figure is in microseconds: a pass of 600,000 us over 60 frames gives 10,000.
    return std::chrono::duration<double, std::micro>(b - a).count() / count;
}

struct Player {
    std::shared_ptr<PUIView> root = std::make_shared<PUIView>(foundation::Rect(0, 0, kW + 40, kH + 40));
    std::shared_ptr<PUIImageView> view = std::make_shared<PUIImageView>(foundation::Rect(20, 20, kW, kH));
    pictures::AnimatedImageRepresentationRef rep;
    QImage target{kW + 40, kH + 40, QImage::Format_ARGB32_Premultiplied};
    int frame = 0;
    // Composes once here, so the first layout and display of the tree stay out of the timed steps.
    explicit Player(const QByteArray &bytes) {
        auto image = GIFImage::imageFromData(bytes);
        rep = GIFImage::animatedRepresentation(*image);
        root->setBackgroundColor(Qt::white);
        root->addSubview(view);
        view->setImage(image);
        compose();
    }
    // One viewer step: the next frame decoded, shown, the window composed.
    void step() {
        // Frame 0 is where the player starts, so the first step decodes frame 1 and the 60th wraps
        // back to 0.
        frame = (frame + 1) % rep->frameCount();
        rep->setCurrentFrame(frame);
        view->layer().setContents(std::make_shared<toolkit::Image>(rep->currentImage()));
        compose();
    }
    void compose() {
        // Must precede composing, which draws the tree as this call leaves it.
        root->prepareTreeForComposition();
        QPainter p(&target);
        toolkit::DrawingContext::setUpYUp(p, target.height(), 1.0);
        toolkit::Compositor::composeView(p, *root);
    }
};

// The GIF is encoded once, on the first call. Both benchmarks evaluate this call before their
// clocks start, so encoding is never counted.
const QByteArray &gifBytes() {
    static const QByteArray bytes = makeGIF();
    return bytes;
}

void BM_ViewerStep(benchmark::State &state) {
    Player player(gifBytes());
    for (auto _ : state) {
        player.step();
        benchmark::DoNotOptimize(player.target.constBits());
    }
}
BENCHMARK(BM_ViewerStep)->Unit(benchmark::kMillisecond);

// An iteration decodes the whole GIF but reports one frame's share, making it comparable to one
// viewer step. SetIterationTime takes seconds, hence the division by 1e6.
void BM_GiflibFrame(benchmark::State &state) {
    std::vector<uint32_t> canvas;
    for (auto _ : state) {
        const double perFrame = giflibPass(gifBytes(), canvas);
        benchmark::DoNotOptimize(canvas.data());
        state.SetIterationTime(perFrame / 1e6);
    }
}
BENCHMARK(BM_GiflibFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Takes a copy because nth_element reorders it. The vector must not be empty; for an even count
// this is the upper middle value, index 90 of 180.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // Set before QApplication is constructed, which is when Qt picks its platform plugin; a value
    // already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Player player(gifBytes());
    std::vector<double> steps;
    // Three full loops of the animation, 180 steps, timed apart from the library's runs so the
    // ratio prints whatever benchmarks were filtered out.
    for (int i = 0; i < 3 * kFrames; ++i) {
        const auto a = std::chrono::steady_clock::now();
        player.step();
        steps.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
    }
    std::vector<double> giflib;
    std::vector<uint32_t> canvas;
    for (int i = 0; i < 7; ++i)
        giflib.push_back(giflibPass(gifBytes(), canvas));
    const double s = median(steps), g = median(giflib);
    std::printf("viewer step median: %.0f us; giflib per-frame median: %.0f us; ratio %.2f (target <= 2)\n",
                s, g, s / g);
    // One frame at 4 bytes a pixel is 1280 × 720 × 4 = 3,686,400 bytes, printed as 3.7 MB.
    std::printf("pixels the playing view holds after a pass: %.1f MB (one frame is %.1f MB)\n",
                double(player.view->heldFrameBytes()) / 1e6, double(kW) * kH * 4 / 1e6);
    return 0;
}
