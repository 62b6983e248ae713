#include "Compositor.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "ImageView.h"
#include "Path.h"
#include "ToolkitTestSupport.h"
#include "View.h"

#include <atomic>
#include <functional>
#include <vector>

using namespace toolkit;
using namespace toolkittest;
using foundation::Rect;

namespace {

std::shared_ptr<View> filled(const Rect &frame, const QColor &c) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(c);
    return v;
}

TEST(CompositionTest, RedSquareAtOriginIsAtTheBottomLeft) {
    HostView host;
    host.resize(40, 30);
    host.rootView()->setBackgroundColor(Qt::white);
    host.rootView()->addSubview(filled(Rect(0, 0, 10, 10), Qt::red));
    const QImage img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 0, 0), 255, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(img, 9, 9), 255, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(img, 10, 10), 255, 255, 255));
    EXPECT_TRUE(isColor(pixelUp(img, 0, 29), 255, 255, 255));
    // In Qt's own terms the square is in the last rows.
    EXPECT_TRUE(isColor(img.pixelColor(0, 29), 255, 0, 0));
}

TEST(CompositionTest, DrawRectContentsAreYUpAndCachedUntilMarked) {
    HostView host;
    host.resize(40, 40);
    auto v = std::make_shared<View>(Rect(10, 10, 20, 20));
    std::atomic<int> draws{0};
    v->setDrawingClosure([&](View &, DrawingContext &ctx, const Rect &) {
        ++draws;
        ctx.fillRect(Rect(0, 0, 20, 5), Qt::blue); // the bottom strip
    });
    host.rootView()->addSubview(v);
    QImage img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 15, 11), 0, 0, 255));
    EXPECT_EQ(pixelUp(img, 15, 28).alpha(), 0);
    EXPECT_EQ(draws, 1);
    v->setFrame(Rect(0, 0, 20, 20)); // moving never redraws
    img = host.renderImage();
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(isColor(pixelUp(img, 5, 1), 0, 0, 255));
    v->setNeedsDisplay();
    host.renderImage();
    EXPECT_EQ(draws, 2);
}

TEST(CompositionTest, ClipsToBoundsWithCornerRadius) {
    HostView host;
    host.resize(60, 60);
    host.rootView()->setBackgroundColor(Qt::white);
    auto clip = std::make_shared<View>(Rect(10, 10, 40, 40));
    clip->setClipsToBounds(true);
    clip->layer().setCornerRadius(10);
    clip->addSubview(filled(Rect(-10, -10, 100, 100), Qt::green));
    host.rootView()->addSubview(clip);
    const QImage img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 30, 30), 0, 255, 0));         // inside
    EXPECT_TRUE(isColor(pixelUp(img, 5, 30), 255, 255, 255));      // outside the clip
    EXPECT_TRUE(isColor(pixelUp(img, 11, 11), 255, 255, 255, 40)); // the rounded corner cuts this off
    EXPECT_TRUE(isColor(pixelUp(img, 30, 11), 0, 255, 0));         // edge middle is inside
    // Without clipping the child spills over.
    clip->setClipsToBounds(false);
    const QImage spill = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(spill, 5, 30), 0, 255, 0));
}

TEST(CompositionTest, RoundedClipsComposeTheSameWithTheirCornersApart) {
    // Into an image a rounded clip is composed square and its corners again; through a
    // painter with a view transform (here one that changes nothing) the rounded clip
    // is used throughout. Both give the same pixels: a picture filling a rounded
    // window (a video frame, stretched at scale 2), a translucent band and a rounded
    // box over corners, at whole and fractional places, with and without
    // antialiasing, in a first frame and a repeated one (a prepared picture).
    QImage picture(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(2 * x, 3 * y, (x * y) % 256));
    const auto image = std::make_shared<Image>(picture);
    struct Case {
        double x, radius, scale;
        bool antialiased;
    };
    for (const Case c : {Case{10, 4, 1, false}, Case{10, 4, 1, true}, Case{7, 9.5, 2, true},
                         Case{10.5, 4, 1, true}, Case{3, 6, 1.5, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.x << " r " << c.radius << " x" << c.scale << " aa " << c.antialiased);
        const auto scene = [&] {
            auto root = filled(Rect(0, 0, 140, 100), Qt::white);
            auto window = filled(Rect(c.x, 10, 120, 80), Qt::black);
            window->setClipsToBounds(true);
            window->layer().setCornerRadius(c.radius);
            auto frame = std::make_shared<View>(window->bounds());
            frame->setBackgroundColor(Qt::black);
            frame->layer().setContentsGravity(ContentsGravity::ResizeAspect);
            window->addSubview(frame);
            window->addSubview(filled(Rect(-5, 60, 130, 30), QColor(0, 0, 255, 90)));
            auto box = filled(Rect(90, -6, 40, 30), QColor(255, 0, 0, 200));
            box->setClipsToBounds(true);
            box->layer().setCornerRadius(5);
            box->addSubview(filled(Rect(-4, 20, 60, 20), QColor(0, 255, 0, 160)));
            window->addSubview(box);
            root->addSubview(window);
            root->prepareTreeForComposition();
            // The player's frame, given after the views were displayed.
            frame->layer().setContents(image);
            return root;
        };
        const QSize size(int(140 * c.scale), int(100 * c.scale));
        const auto compose = [&](View &root, bool viewTransform) {
            QImage img(size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            if (viewTransform) p.setWindow(img.rect());
            p.setRenderHint(QPainter::Antialiasing, c.antialiased);
            DrawingContext::setUpYUp(p, 100, c.scale);
            Compositor::composeView(p, root);
            return img;
        };
        const auto apart = scene(), whole = scene();
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            const uint64_t before = Compositor::blitCount();
            const QImage composed = compose(*apart, false);
            EXPECT_EQ(Compositor::blitCount() - before, 1u);
            const QImage expected = compose(*whole, true);
            int diff = 0, fx = -1, fy = -1;
            for (int yy = 0; yy < size.height(); ++yy)
                for (int xx = 0; xx < size.width(); ++xx)
                    if (composed.pixel(xx, yy) != expected.pixel(xx, yy) && !diff++) {
                        fx = xx;
                        fy = yy;
                    }
            EXPECT_EQ(diff, 0) << "first at " << fx << ", " << fy;
        }
    }
}

TEST(CompositionTest, OpacityHiddenAndTransformApply) {
    HostView host;
    host.resize(40, 40);
    host.rootView()->setBackgroundColor(Qt::white);
    auto v = filled(Rect(0, 0, 10, 10), Qt::black);
    host.rootView()->addSubview(v);
    v->setAlpha(0.5);
    QImage img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 5, 5), 128, 128, 128, 3));
    v->setAlpha(1);
    v->setTransform(Transform::translation(20, 20));
    img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 25, 25), 0, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(img, 5, 5), 255, 255, 255));
    v->setHidden(true);
    img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 25, 25), 255, 255, 255));
}

TEST(CompositionTest, WhatOpaqueViewsInFrontHideIsNotPainted) {
    struct Case {
        const char *name;
        std::function<void(View &root)> front; // views composed after the drawn one
        uint64_t blits;                        // of the drawn view's contents
    };
    const auto cover = [](const QColor &c) { return filled(Rect(0, 0, 100, 40), c); };
    const std::vector<Case> cases = {
        {"an opaque view over it", [&](View &r) { r.addSubview(cover(Qt::red)); }, 0},
        {"a translucent view over it",
         [&](View &r) {
             auto v = cover(Qt::red);
             v->setAlpha(0.5);
             r.addSubview(v);
         },
         1},
        {"a translucent background over it", [&](View &r) { r.addSubview(cover(QColor(255, 0, 0, 128))); },
         1},
        {"rounded corners over it",
         [&](View &r) {
             auto v = cover(Qt::red);
             v->layer().setCornerRadius(4);
             r.addSubview(v);
         },
         1},
        {"a transformed view over it",
         [&](View &r) {
             auto v = cover(Qt::red);
             v->setTransform(Transform::scale(1.0, 1.0).concat(Transform::translation(0.5, 0)));
             r.addSubview(v);
         },
         1},
        {"an opaque view inside a clipping container over it",
         [&](View &r) {
             auto box = std::make_shared<View>(Rect(0, 0, 100, 40));
             box->setClipsToBounds(true);
             box->addSubview(filled(Rect(-10, -10, 200, 100), Qt::red));
             r.addSubview(box);
         },
         0},
        {"an opaque view over half of it",
         [&](View &r) { r.addSubview(filled(Rect(50, 0, 50, 40), Qt::red)); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostView host;
        host.resize(100, 40);
        host.rootView()->setBackgroundColor(Qt::white);
        auto drawn = std::make_shared<View>(Rect(0, 0, 100, 40));
        drawn->setDrawingClosure(
            [](View &v, DrawingContext &ctx, const Rect &) { ctx.fillRect(v.bounds(), Qt::blue); });
        host.rootView()->addSubview(drawn);
        c.front(*host.rootView());
        host.renderImage();
        const uint64_t before = Compositor::blitCount();
        host.renderImage();
        EXPECT_EQ(Compositor::blitCount() - before, c.blits);
    }
    // A translucent parent lets everything under its views show.
    HostView host;
    host.resize(100, 40);
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 40));
    parent->setAlpha(0.5);
    auto drawn = std::make_shared<View>(Rect(0, 0, 100, 40));
    drawn->setDrawingClosure(
        [](View &v, DrawingContext &ctx, const Rect &) { ctx.fillRect(v.bounds(), Qt::blue); });
    parent->addSubview(drawn);
    parent->addSubview(filled(Rect(0, 0, 100, 40), Qt::red));
    host.rootView()->addSubview(parent);
    host.renderImage();
    const uint64_t before = Compositor::blitCount();
    host.renderImage();
    EXPECT_EQ(Compositor::blitCount() - before, 1u);
}

TEST(CompositionTest, AViewsOwnContentsUnderItsOpaqueSubviewsAreNotPainted) {
    struct Case {
        const char *name;
        std::vector<Rect> rows; // opaque subviews of the drawn view
        double rowAlpha;
        uint64_t blits; // of the drawn view's contents
    };
    const std::vector<Case> cases = {
        {"rows covering it", {Rect(0, 0, 100, 20), Rect(0, 20, 100, 20), Rect(0, 40, 100, 20)}, 1, 0},
        {"rows in another order", {Rect(0, 20, 100, 20), Rect(0, 0, 100, 20), Rect(0, 40, 100, 20)}, 1, 0},
        {"a gap between the rows", {Rect(0, 0, 100, 19), Rect(0, 20, 100, 40)}, 1, 1},
        {"a fractional edge", {Rect(0, 0, 100, 20.5), Rect(0, 20.5, 100, 39.5)}, 1, 1},
        {"translucent rows", {Rect(0, 0, 100, 20), Rect(0, 20, 100, 40)}, 0.5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostView host;
        host.resize(100, 60);
        auto drawn = std::make_shared<View>(Rect(0, 0, 100, 60));
        drawn->setDrawingClosure(
            [](View &v, DrawingContext &ctx, const Rect &) { ctx.fillRect(v.bounds(), Qt::blue); });
        for (const Rect &r : c.rows) {
            auto row = filled(r, Qt::red);
            row->setAlpha(c.rowAlpha);
            drawn->addSubview(row);
        }
        host.rootView()->addSubview(drawn);
        host.renderImage();
        const uint64_t before = Compositor::blitCount();
        host.renderImage();
        EXPECT_EQ(Compositor::blitCount() - before, c.blits);
    }
}

TEST(CompositionTest, AViewPartlyCoveredShowsUpToTheCoveringEdge) {
    // The front view's left edge falls inside a pixel: that pixel blends both.
    HostView host;
    host.resize(100, 20);
    host.rootView()->setBackgroundColor(Qt::white);
    auto back = std::make_shared<View>(Rect(0, 0, 100, 20));
    back->setDrawingClosure(
        [](View &v, DrawingContext &ctx, const Rect &) { ctx.fillRect(v.bounds(), Qt::blue); });
    host.rootView()->addSubview(back);
    host.rootView()->addSubview(filled(Rect(40.5, 0, 59.5, 20), Qt::red));
    const QImage img = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 39, 10), 0, 0, 255));
    EXPECT_TRUE(isColor(pixelUp(img, 41, 10), 255, 0, 0));
    const QColor edge = pixelUp(img, 40, 10);
    EXPECT_EQ(edge.green(), 0); // no white from behind the blue
    EXPECT_GT(edge.red(), 60);
    EXPECT_GT(edge.blue(), 60);
    // A band across the middle leaves the parts above and below it.
    host.rootView()->addSubview(filled(Rect(0, 6, 100, 8), Qt::green));
    const QImage banded = host.renderImage();
    EXPECT_TRUE(isColor(pixelUp(banded, 20, 2), 0, 0, 255));
    EXPECT_TRUE(isColor(pixelUp(banded, 20, 10), 0, 255, 0));
    EXPECT_TRUE(isColor(pixelUp(banded, 20, 17), 0, 0, 255));
}

// Paints every view in order with nothing culled or trimmed: what the compositor's
// frame must equal pixel for pixel.
void paintEveryView(QPainter &p, View &v) {
    const Layer &l = v.layer();
    if (v.isHidden() || l.presentationOpacity() <= 0) return;
    p.save();
    const Rect f = v.presentationFrame();
    const double ax = l.anchorPoint().x * f.width(), ay = l.anchorPoint().y * f.height();
    p.translate(f.x() + ax, f.y() + ay);
    if (!l.presentationTransform().isIdentity()) p.setTransform(l.presentationTransform().toQt(), true);
    p.translate(-ax, -ay);
    p.setOpacity(p.opacity() * l.presentationOpacity());
    if (l.masksToBounds()) p.setClipRect(QRectF(0, 0, f.width(), f.height()), Qt::IntersectClip);
    const QColor bg = v.presentationBackgroundColor();
    if (bg.isValid() && bg.alpha() > 0) p.fillRect(QRectF(0, 0, f.width(), f.height()), bg);
    if (const ImageRef c = l.contents()) {
        p.save();
        p.translate(0, f.height());
        p.scale(1, -1);
        p.drawImage(QRectF(0, 0, f.width(), f.height()), c->qimage());
        p.restore();
    }
    p.translate(-v.bounds().x(), -v.bounds().y());
    for (const auto &s : v.subviews())
        paintEveryView(p, *s);
    p.restore();
}

// The translucent shadow beside a sliding screen's left edge.
std::shared_ptr<View> fadedShadow() {
    auto shadow = std::make_shared<View>(Rect(-30, 0, 30, 120));
    shadow->setAlpha(0.75);
    shadow->setDrawingClosure([](View &v, DrawingContext &ctx, const Rect &) {
        ctx.clearRect(v.bounds());
        for (int i = 0; i < 30; ++i)
            ctx.fillRect(Rect(i, 0, 1, v.bounds().height()), QColor(0, 0, 0, 8 * i));
    });
    return shadow;
}

// A screen of opaque drawn rows on a background, as a list screen is.
std::shared_ptr<View> rowsScreen(const Rect &frame, int seed) {
    auto screen = filled(frame, Qt::white);
    for (int i = 0; i < 12; ++i) {
        auto row = std::make_shared<View>(Rect(0, i * 10, frame.width(), 10));
        row->setOpaque(true);
        row->setDrawingClosure([i, seed](View &v, DrawingContext &ctx, const Rect &) {
            ctx.fillRect(v.bounds(), QColor(40 * seed % 256, 20 * i % 256, 200));
            ctx.fillRect(Rect(5 + 7 * i, 2, 30, 5), QColor(250, 200, 20 * i % 256));
        });
        screen->addSubview(row);
    }
    return screen;
}

TEST(CompositionTest, ACulledFrameEqualsOneWithEveryViewPainted) {
    // A screen sliding over another with a translucent shadow at its left, a band
    // across the rows and a clipping box partly over them, at whole and fractional
    // offsets as a slide passes them.
    for (double x : {0.0, 17.25, 63.5, 101.0, 150.8, 199.6}) {
        SCOPED_TRACE(x);
        HostView host;
        host.resize(200, 120);
        auto column = filled(Rect(0, 0, 200, 120), Qt::gray);
        column->setClipsToBounds(true);
        host.rootView()->addSubview(column);
        auto back = rowsScreen(Rect(-x / 4, 0, 200, 120), 1);
        back->addSubview(filled(Rect(0, 50, 200, 12), Qt::green));
        auto box = std::make_shared<View>(Rect(20, 70, 60, 30));
        box->setClipsToBounds(true);
        box->addSubview(filled(Rect(-10.5, 5, 50, 40), Qt::red));
        back->addSubview(box);
        // An opaque drawn view copied onto whole pixels, cut by a clip whose edges fall
        // inside pixels: those pixels show the rows beneath too.
        auto cut = std::make_shared<View>(Rect(100.5, 20.25, 40.5, 60.5));
        cut->setClipsToBounds(true);
        auto drawn = std::make_shared<View>(Rect(-5, -5, 60, 80));
        drawn->setOpaque(true);
        drawn->setDrawingClosure([](View &v, DrawingContext &ctx, const Rect &) {
            ctx.fillRect(v.bounds(), QColor(250, 120, 0));
        });
        cut->addSubview(drawn);
        back->addSubview(cut);
        column->addSubview(back);
        auto front = rowsScreen(Rect(x, 0, 200, 120), 2);
        auto shadow = fadedShadow();
        front->addSubview(shadow);
        auto turned = filled(Rect(120, 20, 30, 30), QColor(0, 0, 255, 180));
        turned->setTransform(Transform::rotation(0.3));
        front->addSubview(turned);
        column->addSubview(front);
        // A translucent backdrop over both, taller than a band of a blended fill.
        auto dim = filled(Rect(0, 10.5, 200, 100), QColor(0, 0, 0, 120));
        dim->setAlpha(0.6);
        column->addSubview(dim);

        // The second frame draws the faded shadow from its prepared picture; at 0 the
        // shadow lies wholly outside the column and is not composed at all.
        const QImage first = host.renderImage();
        const QImage composed = host.renderImage();
        EXPECT_EQ(first, composed);
        EXPECT_EQ(shadow->layer().preparedContents().image.isNull(), x == 0.0);
        QImage expected(composed.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        DrawingContext::setUpYUp(p, 120, 1.0);
        paintEveryView(p, *host.rootView());
        p.end();
        int diff = 0, fx = -1, fy = -1;
        for (int yy = 0; yy < expected.height(); ++yy)
            for (int xx = 0; xx < expected.width(); ++xx)
                if (composed.pixel(xx, yy) != expected.pixel(xx, yy) && !diff++) {
                    fx = xx;
                    fy = yy;
                }
        EXPECT_EQ(diff, 0) << "first at " << fx << ", " << fy << ": " << std::hex
                           << (diff ? composed.pixel(fx, fy) : 0) << " for "
                           << (diff ? expected.pixel(fx, fy) : 0);
    }
}

// A column with a still screen and a screen sliding over it, as a push shows them:
// the front screen has a translucent shadow beside it and a clipping box inside.
// `drawn`: the front screen is opaque by its drawn bitmap instead of a background
// colour, as a row is.
struct SlideScene {
    HostView host;
    std::shared_ptr<View> front, box;
    SlideScene(double x, bool changed, bool drawn = false) {
        host.resize(200, 120);
        auto column = filled(Rect(0, 0, 200, 120), Qt::gray);
        column->setClipsToBounds(true);
        host.rootView()->addSubview(column);
        column->addSubview(rowsScreen(Rect(0, 0, 200, 120), 1));
        front = rowsScreen(Rect(x, 0, 200, 120), 2);
        if (drawn) {
            front->setBackgroundColor(QColor());
            front->setOpaque(true);
            front->setDrawingClosure([](View &v, DrawingContext &ctx, const Rect &) {
                ctx.fillRect(v.bounds(), QColor(200, 230, 250));
                ctx.fillRect(Rect(0, 118, 200, 2), Qt::darkBlue);
            });
        }
        auto shadow = fadedShadow();
        front->addSubview(shadow);
        box = std::make_shared<View>(Rect(20.5, 70, 60, 30));
        box->setClipsToBounds(true);
        box->addSubview(filled(Rect(-10.5, 5, 50, 40), changed ? Qt::green : Qt::red));
        front->addSubview(box);
        column->addSubview(front);
    }
};

// Pixels further apart than a channel step or two (rounding of blended fills).
int differingPixels(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!isColor(a.pixelColor(x, y), b.pixelColor(x, y).red(), b.pixelColor(x, y).green(),
                         b.pixelColor(x, y).blue(), 2) ||
                std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 2)
                ++n;
    return n;
}

TEST(CompositionTest, AScreenSlidingUnchangedIsCopiedFromOnePictureOfItself) {
    // Frame by frame across whole and fractional device pixels: from the second
    // moving frame the front screen is one picture, made at the fraction it stood at
    // then. Each frame equals a fresh scene composed directly with the screen where
    // the picture puts it (within half a pixel of where it stands; exactly there at
    // whole pixels, where only a picture made at whole pixels serves). A change
    // inside it during the slide shows on the next frame. The screen is opaque by its
    // background colour, or by its drawn bitmap.
    for (bool drawn : {false, true})
        for (double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(drawn);
            SCOPED_TRACE(scale);
            const std::vector<double> xs = {60, 45.25, 30.5, 20, 10.75, 6.5, 0};
            SlideScene moving(xs[0], false, drawn);
            double madeAt = -1; // the device fraction the picture was made at
            for (size_t i = 0; i < xs.size(); ++i) {
                SCOPED_TRACE(xs[i]);
                const bool changed = i >= 5;
                if (i == 5) moving.box->subviews()[0]->setBackgroundColor(Qt::green);
                moving.front->setFrame(Rect(xs[i], 0, 200, 120));
                const bool hadPicture = madeAt >= 0;
                const QImage frame = moving.host.renderImage(scale);
                const Layer::GroupContents &g = moving.front->layer().groupContents();
                const double dx = xs[i] * scale, fraction = dx - std::floor(dx);
                // Moved unchanged since the frame before: a picture, except at whole
                // pixels when the one it has was made at a fraction.
                const bool pictured = i >= 1 && i != 5 && !(fraction == 0 && hadPicture && madeAt != 0);
                EXPECT_EQ(!g.image.isNull(), pictured);
                if (g.image.isNull())
                    madeAt = -1;
                else if (!hadPicture)
                    madeAt = fraction;
                const double shown = pictured ? (std::floor(dx - madeAt + 0.5) + madeAt) / scale : xs[i];
                SlideScene still(shown, changed, drawn);
                EXPECT_EQ(differingPixels(frame, still.host.renderImage(scale)), 0) << "shown at " << shown;
            }
        }
}

TEST(CompositionTest, ASlidingScreensPictureIsMadeInTheMemoryTheLastOneLeft) {
    // A screen's picture is megabytes: the next one is made in the memory a dropped
    // one left, when it fits, so a slide's first frame faults in no fresh pages; a
    // larger one takes memory of its own and the kept memory stays kept. The pixels
    // are the same either way (the test above runs its scales one after the other).
    // Whatever earlier tests of this process left kept, the scale-2 picture's memory
    // is kept after it; the larger picture, at scale 14 (over 16 MB, the most ever
    // kept), fits in no kept memory.
    const auto pictureMemory = [](double scale) {
        SlideScene scene(60, false);
        scene.host.renderImage(scale);
        scene.front->setFrame(Rect(40.5, 0, 200, 120));
        scene.host.renderImage(scale);
        const QImage &picture = scene.front->layer().groupContents().image;
        EXPECT_FALSE(picture.isNull());
        return picture.constBits(); // only compared: the scene and its picture go here
    };
    const uchar *kept = pictureMemory(2.0);
    EXPECT_EQ(pictureMemory(1.0), kept);
    EXPECT_EQ(pictureMemory(1.5), kept);
    EXPECT_NE(pictureMemory(14.0), kept);
    EXPECT_EQ(pictureMemory(1.0), kept);
}

// A screen's opaque drawn background under a clear table of rows: above the table
// a strip of it shows (a toolbar's place), a row at the bottom shows only a few
// pixels, and rows of fractional height meet inside pixels. `apart` draws the
// background as a view of its own behind the screen, which is then painted whole.
struct PiecesScene {
    HostView host;
    PiecesScene(double offset, bool apart) {
        host.resize(200, 120);
        const auto draw = [](View &v, DrawingContext &ctx, const Rect &) {
            ctx.fillRect(v.bounds(), QColor(239, 239, 239));
            ctx.fillRect(Rect(0, 0, 200, 1), Qt::red);
            ctx.fillRect(Rect(0, 105, 200, 1), Qt::blue);
        };
        const Rect frame(offset / 4, 0, 200, 120);
        if (apart) {
            auto back = std::make_shared<View>(frame);
            back->setOpaque(true);
            back->setDrawingClosure(draw);
            host.rootView()->addSubview(back);
        }
        auto screen = std::make_shared<View>(frame);
        screen->setOpaque(!apart);
        if (!apart) screen->setDrawingClosure(draw);
        host.rootView()->addSubview(screen);
        auto table = std::make_shared<View>(Rect(0, 0, 200, 100));
        table->setClipsToBounds(true);
        screen->addSubview(table);
        auto content = std::make_shared<View>(Rect(0, -offset, 200, 400));
        table->addSubview(content);
        double y = 0;
        for (int i = 0; y < 400; ++i) {
            const double h = i == 1 ? 13.4 : i == 2 ? 6 : 21.7;
            auto row = std::make_shared<View>(Rect(0, y, 200, h));
            row->setOpaque(true);
            row->setDrawingClosure([i](View &v, DrawingContext &ctx, const Rect &) {
                ctx.fillRect(v.bounds(), QColor(30 * i % 256, 120, 200));
                ctx.fillRect(Rect(5 + 3 * i, 1, 20, 2), QColor(250, 200, 20));
            });
            content->addSubview(row);
            y += h;
        }
    }
};

TEST(CompositionTest, ABackgroundLeftInSeveralPiecesShowsTheSameAsPaintedWhole) {
    // The strip, the few pixels of the bottom row and the slivers between rows are
    // painted piece by piece: each frame equals the one where the background is a
    // view of its own painted whole, at scales 1, 1.5 and 2 and whole and
    // fractional offsets.
    for (double scale : {1.0, 1.5, 2.0})
        for (double offset : {0.0, 3.5, 7.25, 16.6}) {
            SCOPED_TRACE(scale);
            SCOPED_TRACE(offset);
            PiecesScene pieces(offset, false), whole(offset, true);
            // Second frames: both past what a first frame prepares.
            pieces.host.renderImage(scale);
            whole.host.renderImage(scale);
            const QImage a = pieces.host.renderImage(scale), b = whole.host.renderImage(scale);
            int diff = 0, fx = -1, fy = -1;
            for (int yy = 0; yy < a.height(); ++yy)
                for (int xx = 0; xx < a.width(); ++xx)
                    if (a.pixel(xx, yy) != b.pixel(xx, yy) && !diff++) {
                        fx = xx;
                        fy = yy;
                    }
            EXPECT_EQ(diff, 0) << "first at " << fx << ", " << fy << ": " << std::hex
                               << (diff ? a.pixel(fx, fy) : 0) << " for " << (diff ? b.pixel(fx, fy) : 0);
        }
}

TEST(CompositionTest, StretchedOrFadedContentsDrawTheSameFromTheirPreparedPicture) {
    // A narrow translucent strip widened to a panel (a pinch's shadow) and a faded
    // picture at its size (a column's shadow), over rows, at whole and fractional
    // positions: the prepared picture draws the frame the direct drawing drew.
    QImage strip(8, 12, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            strip.setPixelColor(x, y, QColor(10 * x, 0, 0, 20 * y + 5));
    QImage faded(30, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            faded.setPixelColor(x, y, QColor(0, 0, 0, 8 * x));
    for (double y : {0.0, 10.5, 33.25}) {
        SCOPED_TRACE(y);
        HostView host;
        host.resize(120, 80);
        host.rootView()->addSubview(rowsScreen(Rect(0, 0, 120, 80), 3));
        auto stretched = std::make_shared<ImageView>(Rect(0.5, y, 110, 12));
        stretched->setContentsGravity(ContentsGravity::Resize);
        stretched->setImage(std::make_shared<Image>(strip));
        stretched->setAlpha(0.8);
        host.rootView()->addSubview(stretched);
        auto shadow = std::make_shared<ImageView>(Rect(60, y, 30, 40));
        shadow->setImage(std::make_shared<Image>(faded));
        shadow->setAlpha(0.75);
        host.rootView()->addSubview(shadow);

        const QImage direct = host.renderImage();
        EXPECT_TRUE(stretched->layer().preparedContents().image.isNull());
        EXPECT_EQ(host.renderImage(), direct);
        EXPECT_FALSE(stretched->layer().preparedContents().image.isNull());
        EXPECT_FALSE(shadow->layer().preparedContents().image.isNull());
        EXPECT_EQ(host.renderImage(), direct);

        // New contents drop the picture; a new opacity makes it again.
        QImage other = strip;
        other.fill(QColor(0, 0, 200, 200));
        stretched->setImage(std::make_shared<Image>(other));
        EXPECT_TRUE(stretched->layer().preparedContents().image.isNull());
        const QImage changed = host.renderImage();
        EXPECT_NE(changed, direct);
        EXPECT_EQ(host.renderImage(), changed);
        shadow->setAlpha(0.5);
        const QImage lighter = host.renderImage();
        EXPECT_TRUE(shadow->layer().preparedContents().image.isNull());
        EXPECT_EQ(host.renderImage(), lighter);
        EXPECT_FALSE(shadow->layer().preparedContents().image.isNull());
    }
}

TEST(CompositionTest, ARowOfFractionalHeightIsCopiedTheSameOnEveryFrame) {
    // Its bitmap is a fraction of a pixel taller than its frame: copied one to one
    // on the first frame, and on the next ones too, never through a stretched picture.
    HostView host;
    host.resize(40, 60);
    host.rootView()->setBackgroundColor(Qt::white);
    auto row = std::make_shared<View>(Rect(0, 10.25, 40, 20.4));
    row->setOpaque(true);
    row->setDrawingClosure([](View &v, DrawingContext &ctx, const Rect &) {
        ctx.fillRect(v.bounds(), Qt::blue);
        ctx.fillRect(Rect(0, 0, 40, 1), Qt::red);
    });
    host.rootView()->addSubview(row);
    const QImage first = host.renderImage();
    EXPECT_EQ(host.renderImage(), first);
    EXPECT_EQ(host.renderImage(), first);
    EXPECT_TRUE(row->layer().preparedContents().image.isNull());
}

TEST(CompositionTest, LayerTreeRendersIntoAnImageAtAScale) {
    auto v = filled(Rect(0, 0, 10, 10), Qt::white);
    auto sub = std::make_shared<Layer>();
    sub->setFrame(Rect(0, 0, 5, 5));
    sub->setBackgroundColor(Qt::red);
    v->layer().addSublayer(sub);
    const QImage img = v->layer().renderInImage(2.0);
    ASSERT_EQ(img.size(), QSize(20, 20));
    EXPECT_TRUE(isColor(pixelUp(img, 1, 1), 255, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(img, 15, 15), 255, 255, 255));
}

TEST(CompositionTest, ContentsGravityAspectFitLetterboxesAPicture) {
    auto v = std::make_shared<View>(Rect(0, 0, 20, 10));
    QImage pic(10, 10, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::red);
    auto layer = std::make_shared<Layer>();
    layer->setFrame(Rect(0, 0, 20, 10));
    layer->setContents(std::make_shared<Image>(pic));
    layer->setContentsGravity(ContentsGravity::ResizeAspect);
    v->layer().addSublayer(layer);
    const QImage img = v->renderToImage();
    EXPECT_EQ(pixelUp(img, 2, 5).alpha(), 0);
    EXPECT_TRUE(isColor(pixelUp(img, 10, 5), 255, 0, 0));
}

TEST(DrawingContextTest, GradientOnlyBetweenItsEndPoints) {
    auto img = Image::draw(foundation::Size(30, 10), 1.0, [](DrawingContext &ctx, const Rect &) {
        ctx.drawLinearGradient(Qt::black, Qt::white, foundation::Point(10, 0), foundation::Point(20, 0));
    });
    const QImage &q = img->qimage();
    EXPECT_EQ(pixelUp(q, 5, 5).alpha(), 0);  // before the start
    EXPECT_EQ(pixelUp(q, 25, 5).alpha(), 0); // after the end
    EXPECT_GT(pixelUp(q, 15, 5).alpha(), 200);
    EXPECT_LT(pixelUp(q, 11, 5).red(), pixelUp(q, 19, 5).red());
}

TEST(DrawingContextTest, ShadowFallsAtItsOffsetUnderTheFill) {
    auto img = Image::draw(foundation::Size(30, 30), 1.0, [](DrawingContext &ctx, const Rect &) {
        ctx.setShadow(foundation::Point(5, -5), 0, Qt::black);
        ctx.fillRect(Rect(10, 10, 10, 10), Qt::red);
    });
    const QImage &q = img->qimage();
    EXPECT_TRUE(isColor(pixelUp(q, 15, 15), 255, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(q, 22, 7), 0, 0, 0)); // right and below (y up)
    EXPECT_GT(pixelUp(q, 22, 7).alpha(), 200);
    EXPECT_EQ(pixelUp(q, 8, 22).alpha(), 0);
}

TEST(DrawingContextTest, CurrentContextAndScalePerThread) {
    EXPECT_EQ(DrawingContext::current(), nullptr);
    EXPECT_EQ(DrawingContext::currentScale(), 1.0);
    Image::draw(foundation::Size(4, 4), 2.0, [](DrawingContext &ctx, const Rect &) {
        EXPECT_EQ(DrawingContext::current(), &ctx);
        EXPECT_EQ(DrawingContext::currentScale(), 2.0);
    });
    EXPECT_EQ(DrawingContext::current(), nullptr);
}

} // namespace

namespace {

TEST(PathTest, ArcToPointRoundsACornerTangentially) {
    // The rounded-rectangle construction: from the middle of the bottom edge, arcs to each corner point.
    Path p;
    const Rect r(0, 0, 40, 20);
    const double radius = 5;
    p.moveTo(foundation::Point(r.midX(), r.minY()));
    p.addArcToPoint(foundation::Point(r.maxX(), r.minY()), foundation::Point(r.maxX(), r.maxY()), radius);
    p.addArcToPoint(foundation::Point(r.maxX(), r.maxY()), foundation::Point(r.minX(), r.maxY()), radius);
    p.addArcToPoint(foundation::Point(r.minX(), r.maxY()), foundation::Point(r.minX(), r.minY()), radius);
    p.addArcToPoint(foundation::Point(r.minX(), r.minY()), foundation::Point(r.midX(), r.minY()), radius);
    p.closeSubpath();
    EXPECT_TRUE(p.contains(foundation::Point(20, 10)));
    EXPECT_TRUE(p.contains(foundation::Point(36, 10)));
    EXPECT_FALSE(p.contains(foundation::Point(39.5, 0.5))); // the corner is cut off
    EXPECT_TRUE(p.contains(foundation::Point(37, 2.5)));    // but the arc reaches near it
    const Rect b = p.boundingRect();
    EXPECT_NEAR(b.width(), 40, 1e-6);
    EXPECT_NEAR(b.height(), 20, 1e-6);
}

} // namespace

namespace {

TEST(DisplayTest, APartialRedrawKeepsThePixelsOutsideTheDirtyRectangle) {
    auto v = std::make_shared<View>(Rect(0, 0, 20, 10));
    QColor color = Qt::red;
    std::vector<Rect> dirtyRects;
    v->setDrawingClosure([&](View &, DrawingContext &ctx, const Rect &dirty) {
        dirtyRects.push_back(dirty);
        ctx.fillRect(Rect(0, 0, 20, 10), color);
    });
    v->displayIfNeeded();
    color = Qt::blue;
    v->setNeedsDisplayInRect(Rect(10, 0, 10, 10));
    v->displayIfNeeded();
    ASSERT_EQ(dirtyRects.size(), 2u);
    EXPECT_EQ(dirtyRects[1], Rect(10, 0, 10, 10));
    const QImage &img = v->layer().contents()->qimage();
    EXPECT_TRUE(isColor(pixelUp(img, 5, 5), 255, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(img, 15, 5), 0, 0, 255));
}

class CrossfadeTest : public VirtualTimeTest {};

TEST_F(CrossfadeTest, OldContentsFadeOutOverTheNew) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    QColor color = Qt::red;
    v->setDrawingClosure(
        [&](View &, DrawingContext &ctx, const Rect &) { ctx.fillRect(Rect(0, 0, 10, 10), color); });
    v->displayIfNeeded();
    const ImageRef old = v->layer().contents();
    color = Qt::blue;
    v->redrawWithCrossfade(0.2);
    EXPECT_EQ(v->layer().crossfadeFrom(), old);
    EXPECT_NE(v->layer().contents(), old);
    advance(0.1);
    EXPECT_NEAR(v->layer().crossfadeProgress(), 0.5, 1e-3);
    const QImage mid = v->renderToImage();
    EXPECT_GT(pixelUp(mid, 5, 5).red(), 40);
    EXPECT_GT(pixelUp(mid, 5, 5).blue(), 40);
    advance(0.1);
    EXPECT_EQ(v->layer().crossfadeFrom(), nullptr);
}

class GestureView : public View {
public:
    using View::View;
    double magnification = 0;
    void magnifyWithEvent(const Event &e) override { magnification += e.magnification(); }
};

TEST(GestureRoutingTest, MagnifyGoesToTheViewUnderThePointerAndUpTheChain) {
    HostView host;
    host.resize(100, 100);
    auto outer = std::make_shared<GestureView>(Rect(0, 0, 100, 100));
    auto inner = std::make_shared<View>(Rect(10, 10, 20, 20));
    host.rootView()->addSubview(outer);
    outer->addSubview(inner);
    auto e = std::make_shared<Event>(EventType::Magnify);
    e->setLocationInWindow(foundation::Point(15, 15));
    e->setMagnification(0.25);
    host.dispatchGesture(e); // the inner view passes it to its superview
    EXPECT_DOUBLE_EQ(outer->magnification, 0.25);
}

} // namespace
