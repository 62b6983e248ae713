/*
 * Shows pictures one at a time in a borderless window that resizes to fit each of them. Zone
 * clicks, arrow keys, menu items and pans change index_, and startPictureLoading then sends the
 * address through downloadImageWithURL and loadImage to the image manager; the answer comes back
 * through setImage, which sizes the window and fades the picture in. currentImageOperation_
 * identifies the request in progress, and an answer belonging to another one is dropped. Switching
 * waits while a picture loads. Viewers must be made through create, because their closures and
 * delegates need a shared owner. closeViewer ends the timer, the request and the registry entry
 * before the window closes.
 */
#include "KQImageViewer.h"

#include "Button.h"
#include "Clock.h"
#include "Control.h"
#include "DrawingContext.h"
#include "Error.h"
#include "GIFEncoder.h"
#include "GIFImage.h"
#include "HostView.h"
#include "KQEventHandler.h"
#include "KQLargeImageCache.h"
#include "KQProgressBar.h"
#include "KQWebLargeImageManager.h"
#include "LayerTransaction.h"
#include "LocalizedStrings.h"
#include "Log.h"
#include "PMCursors.h"
#include "PUIFontAdditions.h"
#include "PUIImageView.h"
#include "PUIPanGestureRecognizer.h"
#include "PUIProgressHUD.h"
#include "PUIView.h"
#include "Path.h"
#include "PliroPicture.h"
#include "PliroPictureViewerAdditions.h"
#include "QtGeometry.h"
#include "ScrollView.h"
#include "StringDrawing.h"
#include "Timer.h"
#include "ViewAnimation.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cmath>

using foundation::Point;
using foundation::Rect;
using foundation::Size;
using toolkit::ViewAnimation;

namespace {

// Entries are weak, so being listed does not keep a viewer alive. Dead entries stay until
// imageViewers or closeViewer sweeps them out.
std::vector<std::weak_ptr<KQImageViewer>> &registry() {
    static auto &r = *new std::vector<std::weak_ptr<KQImageViewer>>();
    return r;
}

// Empty until setImageManager fills it; imageManager then falls back to the shared large-image
// manager.
std::shared_ptr<KQWebImageManager> &managerSlot() {
    static auto &m = *new std::shared_ptr<KQWebImageManager>();
    return m;
}

// While this is empty, the save commands use Qt's own file dialog.
KQImageViewer::SavePanel &savePanelSlot() {
    static auto &p = *new KQImageViewer::SavePanel();
    return p;
}

// A presenter placed here picks the menu action itself; while it is empty the host view shows the
// menu.
KQImageViewer::MenuPresenter &menuPresenterSlot() {
    static auto &p = *new KQImageViewer::MenuPresenter();
    return p;
}

QString tr(const char *english) {
    return foundation::localized(QString::fromUtf8(english));
}

// The root view hands its keys to its window.
class ViewerRootView : public PUIView {
public:
    using PUIView::PUIView;
    // Weak because the viewer owns this view through rootView_; a strong pointer would make a
    // cycle.
    std::weak_ptr<KQImageViewer> viewer;
    bool acceptsFirstResponder() const override { return true; }
    // The viewer hands unused keys back through a qualified PUIView::keyDown call. A plain virtual
    // call there would land here again and recurse without end.
    void keyDown(const toolkit::Event &e) override {
        if (auto v = viewer.lock())
            v->keyDown(e);
        else
            PUIView::keyDown(e);
    }
    void layoutSubviews() override {
        PUIView::layoutSubviews();
        if (layoutHook) layoutHook();
    }
    // Runs after the base layout, so the zones and the badge are placed against the new bounds.
    std::function<void()> layoutHook;
};

// The side zones and the close button are controls; the zones draw nothing.
class ZoneControl : public toolkit::Control {
public:
    using toolkit::Control::Control;
};

// Made once and then shared by the viewers. The drawn cross on a dark disc stands in when no image
// named x.png is found.
toolkit::ImageRef closeImage() {
    static toolkit::ImageRef image = [] {
        if (auto named = toolkit::Image::named(QStringLiteral("x.png"))) return named;
        return toolkit::Image::draw(Size(9, 9), 2, [](toolkit::DrawingContext &ctx, const Rect &r) {
            ctx.setFillColor(QColor(0, 0, 0, 150));
            ctx.fillEllipse(r);
            QPainter &p = ctx.painter();
            p.setPen(QPen(Qt::white, 1.2));
            p.drawLine(QPointF(2.8, 2.8), QPointF(6.2, 6.2));
            p.drawLine(QPointF(2.8, 6.2), QPointF(6.2, 2.8));
        });
    }();
    return image;
}

// Uses the available area, without docks and menu bars, converted from Qt's coordinates to the
// toolkit's, where y grows upward.
std::vector<Rect> screenVisibleFrames() {
    std::vector<Rect> out;
    for (QScreen *s : QGuiApplication::screens())
        out.push_back(toolkit::QtGeometry::screenFromQt(QRectF(s->availableGeometry())));
    return out;
}

// A dot in first place does not start an extension: ".png" gives an empty string, "a.tar.gz" gives
// "gz".
QString extensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// The folder a file went to as a person reads it: home as "~".
QString folderShownFor(const QString &file) {
    // The slash in the prefix test matters: with home "/home/u", the folder "/home/u/Pictures"
    // becomes "~/Pictures", but "/home/u2" is not taken for a folder inside home.
    const QString folder = QFileInfo(file).absolutePath();
    const QString home = QDir::homePath();
    if (folder == home) return QStringLiteral("~");
    if (folder.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + folder.mid(home.size());
    return QDir::toNativeSeparators(folder);
}

} // namespace

// --- Registry and class-wide settings

std::vector<std::shared_ptr<KQImageViewer>> KQImageViewer::imageViewers() {
    // Hands out strong pointers, so the viewers in the result stay alive while the caller goes
    // through it. Hidden viewers are included; setWindowProposedFrame filters them itself.
    std::vector<std::shared_ptr<KQImageViewer>> out;
    auto &r = registry();
    std::erase_if(r, [](const auto &w) { return w.expired(); });
    for (const auto &w : r)
        if (auto v = w.lock()) out.push_back(v);
    return out;
}

std::shared_ptr<KQWebImageManager> KQImageViewer::imageManager() {
    if (auto &m = managerSlot()) return m;
    return KQWebLargeImageManager::sharedManager();
}

void KQImageViewer::setImageManager(std::shared_ptr<KQWebImageManager> manager) {
    managerSlot() = std::move(manager);
}

void KQImageViewer::setSavePanel(SavePanel panel) {
    savePanelSlot() = std::move(panel);
}

void KQImageViewer::setMenuPresenter(MenuPresenter presenter) {
    menuPresenterSlot() = std::move(presenter);
}

// --- Creation

KQImageViewer::KQImageViewer() = default;

// A viewer can go away without closeViewer, so the request and the badge timer are stopped here
// too.
KQImageViewer::~KQImageViewer() {
    if (currentImageOperation_) currentImageOperation_->cancel();
    if (badgeFadeOut_) badgeFadeOut_->invalidate();
}

// Setting up is a second step because sharedViewer() needs an existing shared owner, which an
// object lacks during its own constructor.
std::shared_ptr<KQImageViewer> KQImageViewer::create(QScreen *screen) {
    std::shared_ptr<KQImageViewer> viewer(new KQImageViewer);
    viewer->setUpViewer(screen);
    return viewer;
}

// Shows a single address without a list, so there are no zones and no badge. The address is loaded
// with memory caching only.
std::shared_ptr<KQImageViewer> KQImageViewer::viewImageWithImageURL(const QString &url, QScreen *screen) {
    auto viewer = create(screen);
    viewer->makeKeyAndOrderFront();
    viewer->downloadImageWithURL(url, false);
    return viewer;
}

void KQImageViewer::setUpViewer(QScreen *screen) {
    // With no screen at all, a frame of 1280 by 800 at the origin is assumed.
    screen_ = screen ? screen : QGuiApplication::primaryScreen();
    const Rect screenFrame =
        screen_ ? toolkit::QtGeometry::screenFromQt(QRectF(screen_->geometry())) : Rect(0, 0, 1280, 800);
    setUp(Rect(screenFrame.origin, Size(200, 200)), Borderless);
    setHasShadow(true);
    setMovableByWindowBackground(true);
    registry().push_back(sharedViewer());

    auto root = std::make_shared<ViewerRootView>(Rect(0, 0, 200, 200));
    root->viewer = sharedViewer();
    root->setBackgroundColor(Qt::white);
    root->setMovesWindowWhenDragged(true);
    rootView_ = root;
    setRootView(rootView_);
    if (hostView()) hostView()->setDelegate(sharedViewer());

    scrollView_ = std::make_shared<toolkit::ScrollView>(rootView_->bounds());
    scrollView_->setBackgroundColor(Qt::white);
    scrollView_->setAutoresizingMask(toolkit::FlexibleSize);
    scrollView_->setMovesWindowWhenDragged(true);
    rootView_->addSubview(scrollView_);

    imageView_ = std::make_shared<PUIImageView>();
    imageView_->setMovesWindowWhenDragged(true);
    scrollView_->contentView()->addSubview(imageView_);

    // The bar is made here but not added to the window. Whether it has a superview later tells
    // putZone and hideProgressBar if it is showing.
    progressBar_ = KQProgressBar::create(scrollView_->bounds());
    progressBar_->setAutoresizingMask(toolkit::FlexibleSize);
    progressBar_->setAlpha(0.5);
    progressBar_->setMovesWindowWhenDragged(true);

    successView_ = std::make_shared<PUIProgressHUD>(Rect(0, 0, 100, 100));
    rootView_->addSubview(successView_);

    // In a root view 200 high the button's y is 184 and its top edge 193, which leaves 7 points
    // above it. The flexible bottom margin keeps that gap as the window grows.
    closeButton_ = std::make_shared<toolkit::Button>(Rect(7, rootView_->bounds().height() - 16, 9, 9));
    closeButton_->setImage(closeImage());
    closeButton_->setAutoresizingMask(toolkit::FlexibleBottomMargin);
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    closeButton_->addAction([weak](toolkit::Control &) {
        if (auto v = weak.lock()) v->performClose();
    });
    rootView_->addSubview(closeButton_);

    // The root view belongs to the viewer, so a strong capture in its hook would keep both alive
    // for good.
    root->layoutHook = [weak] {
        if (auto v = weak.lock()) {
            v->layoutZones();
            v->layoutBadge();
        }
    };

    pan_ = std::make_shared<PUIPanGestureRecognizer>(std::weak_ptr<KQImageViewer>(sharedViewer()),
                                                     &KQImageViewer::panGesture);
    pan_->setDirection(3);
    pan_->setDelegate(sharedViewer());
    rootView_->addGestureRecognizer(pan_);

    // The first frame: 260 by 260 centred on the whole screen frame, cascaded.
    setWindowProposedFrame(Rect(screenFrame.midX() - 130, screenFrame.midY() - 130, 260, 260), false);
}

// --- Geometry

Rect KQImageViewer::fittedFrame(const FitInput &in) {
    // Computes the window frame for a picture from plain values, without touching the window.
    // Picture size plus margins gives W and H, which are limited to the screen first; the position
    // follows from them.
    const Rect &vf = in.visibleFrame;
    const Rect &F = in.windowFrame;
    double W = in.picture.width + 2 * kMargin;
    double H = in.picture.height + 2 * kMargin;
    // A window too tall for the screen gets two thirds of its height, or keeps its present height
    // if that is more. With 900 visible and a present height of 260, H becomes 600 and the picture
    // scrolls.
    if (H >= vf.height()) H = std::max(F.height(), vf.height() * 2 / 3);
    // Too wide a window ends 15 short of the visible width, counted from its present left edge:
    // 1440 visible and x at 100 give 1325.
    if (W > vf.width()) W = vf.width() - F.x() - 15;
    // The first picture is centred and returns before the clamping below. H can still exceed the
    // visible height if the window was already taller; then the top is aligned and the bottom
    // hangs over, as 900 visible and H 1000 give y -100.
    if (in.firstTime) {
        const double x = (vf.width() - W) / 2;
        const double y = H <= vf.height() ? (vf.height() - H) / 2 : vf.height() - H;
        return Rect(x + in.screenFrame.x(), y + in.screenFrame.y(), W, H);
    }
    // Keeps the vertical centre. A window from 100 to 360 that becomes 400 high gets its top at
    // 430 and its bottom at 30, so the centre stays at 230.
    const double top = F.maxY() + (H - F.height()) / 2;
    // After a click on a side zone the edge on that side stays put, so the zone remains near the
    // pointer for the next click. Other switches keep the horizontal centre.
    double x;
    if (in.keepLeft)
        x = F.minX();
    else if (in.keepRight)
        x = F.maxX() - W;
    else
        x = std::round(F.midX() - W / 2);
    double y = in.keepLeft || in.keepRight ? top - H : std::round(top - H);
    const Point centre(x + W / 2, y + H / 2);
    // Takes the screen that holds the centre of the new frame. If none does, the first screen in
    // the list is used, and without a list the visible frame.
    Rect V = in.screens.empty() ? vf : in.screens.front();
    for (const Rect &s : in.screens)
        if (s.contains(centre)) V = s;
    // The left edge wins when the window is wider than the screen, because the maximum is applied
    // last.
    x = std::max(V.minX(), std::min(x, V.maxX() - W));
    const double y1 = std::max(V.minY(), y);
    // Vertically the top edge wins, which keeps the close button in view. On a screen from 0 to
    // 900, H 1000 first gives y1 as 0 and then y as -100.
    y = y1 + H > V.maxY() ? V.maxY() - H : y1;
    return Rect(x, y, W, H);
}

Rect KQImageViewer::cascadedFrame(const Rect &R, bool visible, const Rect &current,
                                  const std::vector<Rect> &others, const Rect &vf) {
    // Alone on the screen, a viewer takes the proposed frame unchanged.
    if (others.empty()) return R;
    // A window already on screen beside others keeps its left edge and top and takes just the new
    // size. With its top at 700 and a new height of 300, y becomes 400.
    if (visible) return Rect(current.x(), current.maxY() - R.height(), R.width(), R.height());
    // A new window goes 40 right of the rightmost left edge and 40 below the lowest top. Others at
    // x 100 with top 800 and x 140 with top 760 give x 180 and top 720.
    double x = 0;
    double top = vf.height();
    for (const Rect &o : others) {
        x = std::max(x, o.x());
        top = std::min(top, o.maxY());
    }
    // The limits leave at least 40 points between the left edge and the right end of the visible
    // width, and hold the top at 40 or higher.
    x = std::min(x + 40, vf.width() - 40);
    top = std::max(top - 40, 40.0);
    return Rect(x, top - R.height(), R.width(), R.height());
}

// Builds a name from the last part of the URL's path and makes its extension fit the type. With
// type "png", "a.jpg" becomes "a.png" and "a" becomes "a.png"; "a.PNG" stays because case is
// ignored.
QString KQImageViewer::proposedFileName(const QString &url, const QString &type) {
    QString name = QUrl(url).path().section(QLatin1Char('/'), -1);
    // Backslashes and leading dots go, so the name holds no Windows path separator and does not
    // make a hidden file. If nothing is left, "picture" is used.
    name.remove(QLatin1Char('\\'));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("picture");
    const QString ext = extensionOf(name);
    if (ext.compare(type, Qt::CaseInsensitive) == 0) return name;
    if (ext.isEmpty()) return name + QLatin1Char('.') + type;
    return name.left(name.size() - ext.size()) + type;
}

void KQImageViewer::sizeWindowToFit(Size size, bool firstTime) {
    FitInput in;
    in.picture = size;
    in.windowFrame = frame();
    in.visibleFrame = screenVisibleFrame();
    in.screenFrame = screenFrame();
    in.firstTime = firstTime;
    // These flags come from the last zone click and must still be set here; downloadImageWithURL
    // clears them after setImage has run.
    in.keepLeft = switchingToPreviousByButton_;
    in.keepRight = switchingToNextByButton_;
    in.screens = screenVisibleFrames();
    setWindowProposedFrame(fittedFrame(in), true);
    // The window may have moved under a resting pointer, so the cursor is worked out afresh.
    updateCursorWithHoveringView();
}

void KQImageViewer::setWindowProposedFrame(const Rect &proposed, bool display) {
    std::vector<Rect> others;
    for (const auto &v : imageViewers())
        if (v.get() != this && v->isVisible()) others.push_back(v->frame());
    setFrame(cascadedFrame(proposed, isVisible(), frame(), others, screenVisibleFrame()), display);
}

// --- The list

void KQImageViewer::setPictures(const Pictures &pictures) {
    if (pictures != pictures_) pictures_ = pictures;
    // The index is kept but limited to the new list: index 5 with three pictures becomes 2. No
    // load starts here; that is left to startPictureLoading.
    setCurrentPictureIndex(index_);
}

void KQImageViewer::setCurrentPictureIndex(int64_t index) {
    // The order of min and max matters for an empty list: the upper end is then -1, and the outer
    // max brings the index back to 0. currentPicture checks the range again and returns null in
    // that case.
    index_ = std::max<int64_t>(0, std::min<int64_t>(index, int64_t(pictures_.size()) - 1));
    updateSwitchControls();
    updateCurrentIndexView();
}

std::shared_ptr<PliroPicture> KQImageViewer::currentPicture() const {
    if (index_ < 0 || index_ >= int64_t(pictures_.size())) return nullptr;
    return pictures_[size_t(index_)];
}

// --- Loading

void KQImageViewer::startPictureLoading() {
    auto picture = currentPicture();
    downloadImageWithURL(picture ? PliroPictureViewerAdditions::preferredLoadURL(*picture) : QString(), true);
}

// Starts one request and calls `completed` with its result, unless another load or a close has
// come in between. The caller decides what happens to the picture; this method handles the bar,
// the current operation and the switch controls.
void KQImageViewer::loadImage(const QString &url, bool cache, Loaded completed) {
    auto manager = imageManager();
    const QUrl u = KQWebImageManager::URLFromString(url);
    currentImageURL_ = url;
    // A picture already on disk is expected soon, so the bar is neither reset nor shown for it.
    const bool onDisk = u.isValid() && manager->diskImageExistsForURL(u);
    if (!onDisk) {
        progressBar_->setProgress(0, false);
    }
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    // Without `cache` the manager is told to keep the picture in memory only, so writePicture may
    // later find no file for it.
    const unsigned options = KQWebImageRetryFailed | (cache ? 0u : unsigned(KQWebImageCacheMemoryOnly));
    // Progress hops to the main thread before it touches the bar. By then the load may have ended,
    // hence the second check inside. An unknown length, 0 or less, shows as no progress rather
    // than dividing by it.
    auto progress = [weak](qint64 received, qint64 expected) {
        foundation::dispatch::mainAsync([weak, received, expected] {
            auto self = weak.lock();
            if (!self || !self->loadingImage()) return;
            self->progressBar_->setProgress(expected > 0 ? float(double(received) / double(expected)) : 0.f,
                                            true);
        });
    };
    // Set before the request: a disk hit may answer later, never at once, but an
    // unusable URL answers at once.
    auto operation = std::make_shared<KQWebImageCombinedOperation>();
    currentImageOperation_ = operation;
    auto done = [weak, operation,
                 completed](const QImage &image, const pictures::AnimatedImageRepresentationRef &animation,
                            const foundation::ErrorRef &error, KQWebImageManager::CacheType, bool finished) {
        if (!finished) return;
        auto self = weak.lock();
        // A later loadImage puts its own operation in the member and closeViewer empties it; in
        // both cases the late answer stops here and its completion does not run.
        if (!self || self->currentImageOperation_ != operation) return;
        self->progressBar_->setProgress(1.0f, true);
        // Cleared before `completed` runs, so that the completion finds the viewer idle and can
        // start another load.
        self->currentImageOperation_.reset();
        toolkit::ImageRef picture = image.isNull() ? nullptr : GIFImage::imageWithAnimation(image, animation);
        // A missing picture without an error gets one made up, so the completion does not receive
        // two nulls.
        if (!picture && !error)
            completed(nullptr, foundation::Error::make(QStringLiteral("KQImageViewer"), -1,
                                                       QStringLiteral("no picture")));
        else
            completed(picture, error);
        // updateSwitchControls does nothing during a load, so the zones are brought up to date
        // now.
        self->updateSwitchControls();
    };
    auto request = manager->downloadAnimatedWithURL(u, options, progress, done);
    // The operation exists before the request does, so cancelling is wired up afterwards:
    // cancelling the operation passes on to the request.
    operation->setCancelBlock([request] {
        if (request) request->cancel();
    });
    // If the answer has already come during the call, the member no longer holds this operation
    // and the bar must stay away, since nothing would take it down again.
    if (currentImageOperation_ == operation && !onDisk) showProgressBar();
}

// Loads an address and swaps the picture: the old one fades out in 0.15 s, then setImage brings in
// the new one. If the view is already transparent, as before the first picture, the swap happens
// at once.
void KQImageViewer::downloadImageWithURL(const QString &url, bool cache) {
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    loadImage(url, cache, [weak](const toolkit::ImageRef &image, const foundation::ErrorRef &) {
        auto self = weak.lock();
        if (!self) return;
        auto next = [weak, image] {
            auto self = weak.lock();
            if (!self) return;
            if (image) self->setImage(image, true, true);
            // Cleared after setImage, because sizeWindowToFit reads them to choose the fixed edge.
            // They are cleared without a picture as well, so that the next load does not inherit
            // them.
            self->switchingToPreviousByButton_ = false;
            self->switchingToNextByButton_ = false;
        };
        if (self->imageView_->alpha() != 0)
            ViewAnimation::animate(
                0.15, [self] { self->imageView_->setAlpha(0); }, [next](bool) { next(); });
        else
            next();
    });
}

void KQImageViewer::setImage(const toolkit::ImageRef &image, bool animated, bool fit) {
    // Comes before the null test, so a call without an image still takes the bar down.
    hideProgressBar();
    if (!image) return;
    // One point per pixel.
    const Size pixels(image->qimage().width(), image->qimage().height());
    // An image with another scale is rebuilt from its pixels, and its animation is carried over.
    const toolkit::ImageRef shown =
        image->scale() == 1.0
            ? image
            : GIFImage::imageWithAnimation(image->qimage(), GIFImage::animatedRepresentation(*image));
    // Must be read before the image view gets the new image. It decides between centring and
    // adjusting the window, and between the growing and the plain fade.
    const bool first = imageView_->image() == nullptr;
    // With `fit` the picture keeps its full pixel size even if the window was limited, and the
    // rest is reached by scrolling. Without it the picture is made to fill the present window.
    Size size = pixels;
    if (fit)
        sizeWindowToFit(pixels, first);
    else
        size = Size(frame().width() - 40, frame().height() - 40);
    imageView_->setImage(shown);
    const Rect target(kMargin, kMargin, size.width, size.height);
    auto view = imageView_;
    if (animated) {
        view->setAlpha(0);
        // The first picture grows out of a 10 by 10 square in the middle; in a root view 260 wide
        // its x is 125. The root view's size is read after the window has been resized, so the
        // middle is the new one.
        if (first) {
            const Rect b = rootView_->bounds();
            toolkit::LayerTransaction::perform(
                [&] { view->setFrame(Rect((b.width() - 10) * 0.5, (b.height() - 10) * 0.5, 10, 10)); });
        } else {
            view->setFrame(target);
        }
        ViewAnimation::animate(first ? 0.3 : 0.15, [view, first, target] {
            view->setAlpha(1);
            if (first) view->setFrame(target);
            if (view->animatable()) view->startAnimation();
        });
    } else {
        view->setAlpha(1);
        view->setFrame(target);
        if (view->animatable()) view->startAnimation();
    }
    // The margins are part of the content, so scrolling to an end shows the border as well as the
    // picture's edge.
    scrollView_->setContentSize(Size(size.width + 2 * kMargin, size.height + 2 * kMargin));
    scrollView_->scrollToTop(false);
}

// Lays the bar over the scroll view and dims the picture to 0.3. The picture's opacity is not
// restored by hideProgressBar; setImage and downloadBigPhoto do that.
void KQImageViewer::showProgressBar() {
    progressBar_->setAlpha(0);
    progressBar_->setFrame(scrollView_->frame());
    if (!progressBar_->superview()) rootView_->addSubview(progressBar_);
    auto bar = progressBar_;
    auto image = imageView_;
    ViewAnimation::animate(0.3, [bar, image] {
        image->setAlpha(0.3);
        bar->setAlpha(0.5);
    });
    // The order counts: the bar goes above the zones, then the close button above the bar, so the
    // window can be closed during a load.
    rootView_->bringSubviewToFront(*progressBar_);
    rootView_->bringSubviewToFront(*closeButton_);
}

void KQImageViewer::hideProgressBar() {
    auto bar = progressBar_;
    // A visible bar fades first and is reset and removed when the fade ends, so its drop to zero
    // is not seen. Calling this with no bar showing does no harm.
    if (bar->superview()) {
        ViewAnimation::animate(
            0.3, [bar] { bar->setAlpha(0); },
            [bar](bool) {
                bar->setProgress(0, false);
                bar->removeFromSuperview();
            });
    } else {
        bar->setProgress(0, false);
        bar->removeFromSuperview();
    }
}

// --- Navigation

bool KQImageViewer::canSwitchToNextImage() const {
    // The size is cast to a signed type first: an empty list then gives -1 instead of a huge
    // number, and the comparison fails as it should.
    return !loadingImage() && index_ < int64_t(pictures_.size()) - 1;
}

bool KQImageViewer::canSwitchToPreviousImage() const {
    return !loadingImage() && index_ > 0;
}

// `sender` tells a zone click from a key, menu or pan, which pass null. Only a click holds the
// window's right edge; the others leave the window centred where it was.
void KQImageViewer::nextImage(toolkit::Control *sender) {
    if (canSwitchToNextImage()) {
        index_ += 1;
        switchingToNextByButton_ = sender != nullptr;
        switchingToPreviousByButton_ = false;
        // The badge shows the new number at once, before the picture arrives.
        updateCurrentIndexView();
        startPictureLoading();
    }
    updateSwitchControls();
}

// The mirror of nextImage: a zone click holds the left edge, since the previous zone lies on the
// left.
void KQImageViewer::previousImage(toolkit::Control *sender) {
    if (canSwitchToPreviousImage()) {
        index_ -= 1;
        switchingToPreviousByButton_ = sender != nullptr;
        switchingToNextByButton_ = false;
        updateCurrentIndexView();
        startPictureLoading();
    }
    updateSwitchControls();
}

// The viewer becomes the zone's view delegate, which is how viewMouseEntered and viewMouseExited
// learn of the pointer. The action holds it weakly because the viewer owns the zone.
std::shared_ptr<toolkit::Control> KQImageViewer::makeZone(bool next) {
    auto zone = std::make_shared<ZoneControl>();
    zone->setBackgroundColor(Qt::transparent);
    zone->setMovesWindowWhenDragged(true);
    zone->setViewDelegate(std::weak_ptr<toolkit::ViewDelegate>(sharedViewer()));
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    zone->addAction([weak, next](toolkit::Control &sender) {
        if (auto v = weak.lock()) next ? v->nextImage(&sender) : v->previousImage(&sender);
    });
    return zone;
}

void KQImageViewer::putZone(const std::shared_ptr<toolkit::Control> &zone) {
    // While the bar shows, the zone is placed right under it; otherwise it is added or brought to
    // the front. The close button then goes back on top, and the layout gives a new zone its
    // frame.
    if (progressBar_->superview())
        rootView_->insertSubviewBelow(zone, progressBar_.get());
    else if (zone->superview() != rootView_)
        rootView_->addSubview(zone);
    else
        rootView_->bringSubviewToFront(*zone);
    rootView_->bringSubviewToFront(*closeButton_);
    layoutZones();
}

// More than a getter: it makes the zone on first use and reorders the views on each call. Code
// that must not do so, such as layoutZones, uses previousButton_ directly; calling this from
// layoutZones would recurse through putZone.
std::shared_ptr<toolkit::Control> KQImageViewer::previousImageButton() {
    if (!previousButton_) previousButton_ = makeZone(false);
    putZone(previousButton_);
    return previousButton_;
}

std::shared_ptr<toolkit::Control> KQImageViewer::nextImageButton() {
    if (!nextButton_) nextButton_ = makeZone(true);
    putZone(nextButton_);
    return nextButton_;
}

void KQImageViewer::layoutZones() {
    const Rect I = rootView_->bounds().insetBy(kMargin, kMargin);
    // Half the inner width is the limit, so the zones do not overlap: an inner width of 200 gives
    // two zones of 100, one of 600 gives 150 each.
    const double w = std::min(150.0, I.width() / 2);
    if (previousButton_) previousButton_->setFrame(Rect(I.x(), I.y(), w, I.height()));
    if (nextButton_) nextButton_->setFrame(Rect(I.maxX() - w, I.y(), w, I.height()));
}

void KQImageViewer::updateSwitchControls() {
    // The zones keep their state during a load; loadImage calls this again when the answer is in.
    if (loadingImage()) return;
    // With fewer than two pictures, existing zones are switched off and no new ones are made.
    if (pictures_.size() < 2) {
        if (previousButton_) previousButton_->setUserInteractionEnabled(false);
        if (nextButton_) nextButton_->setUserInteractionEnabled(false);
        return;
    }
    previousImageButton()->setUserInteractionEnabled(index_ > 0);
    nextImageButton()->setUserInteractionEnabled(index_ < int64_t(pictures_.size()) - 1);
}

void KQImageViewer::viewMouseEntered(toolkit::View &view, const toolkit::Event &) {
    if (!hostView()) return;
    // The cursor change runs later on the main queue, when the host may be gone; the QPointer is
    // null in that case.
    QPointer<toolkit::HostView> host = hostView();
    const bool prev = &view == previousButton_.get();
    const bool next = &view == nextButton_.get();
    if (!prev && !next) return;
    // Queued so that it takes effect after an arrow set by viewMouseExited in the same pass, as
    // when the pointer goes straight from one zone to the other.
    foundation::dispatch::mainAsync([host, prev] {
        if (host) host->setCursor(prev ? PMCursors::previousItemCursor() : PMCursors::nextItemCursor());
    });
}

void KQImageViewer::viewMouseExited(toolkit::View &, const toolkit::Event &) {
    if (hostView()) hostView()->setCursor(Qt::ArrowCursor);
}

// Finds the view under the pointer without waiting for a mouse event, and sets the cursor as if
// the pointer had just entered it. The event passed on is a bare placeholder, which
// viewMouseEntered does not read.
void KQImageViewer::updateCursorWithHoveringView() {
    auto host = hostView();
    if (!host) return;
    const QPoint local = host->mapFromGlobal(QCursor::pos());
    const Point at = toolkit::QtGeometry::fromQt(QPointF(local), host->height());
    auto hovered = host->rect().contains(local) ? host->viewAtPoint(at) : nullptr;
    toolkit::Event none(toolkit::EventType::MouseMoved);
    if (hovered && (hovered == previousButton_ || hovered == nextButton_))
        viewMouseEntered(*hovered, none);
    else
        host->setCursor(Qt::ArrowCursor);
}

void KQImageViewer::panGesture(PUIPanGestureRecognizer &recognizer, const toolkit::Event &) {
    // Acts once per pan, at its end. A last movement to the left means the next picture; one to
    // the right, or none sideways, means the previous one.
    if (recognizer.state() != PUIGestureRecognizer::Ended) return;
    if (recognizer.lastDeltaOffset().x < 0)
        nextImage(nullptr);
    else
        previousImage(nullptr);
}

// Decides whether a sideways pan switches pictures or is left to scrolling. Recognizers other than
// pans may begin.
bool KQImageViewer::gestureRecognizerShouldBegin(PUIGestureRecognizer &recognizer) {
    if (auto *pan = dynamic_cast<PUIPanGestureRecognizer *>(&recognizer)) {
        if (pictures_.size() < 2) return false;
        const double width = scrollView_->bounds().width();
        const double contentWidth = scrollView_->contentSize().width;
        // The picture fits across the window, so there is nothing to scroll sideways.
        if (contentWidth <= width) return true;
        const double offset = scrollView_->contentOffset().x;
        // Direction 2 leads to the next picture and starts only at the right end: with 600 visible
        // of 1000, the offset must have reached 400. On the last picture it does not start.
        if (pan->estimatedDirection() == 2) {
            if (index_ >= int64_t(pictures_.size()) - 1) return false;
            return width + offset >= contentWidth;
        }
        // Direction 1 leads to the previous picture and starts only at the left end, and not on
        // the first picture.
        if (pan->estimatedDirection() == 1) {
            if (index_ <= 0) return false;
            return offset <= 0;
        }
        return true;
    }
    return true;
}

// --- The badge

QString KQImageViewer::currentIndexText() const {
    // The index counts from 0 and the text from 1: index 2 of 12 pictures reads "3 / 12".
    return QStringLiteral("%1 / %2").arg(index_ + 1).arg(pictures_.size());
}

void KQImageViewer::layoutBadge() {
    if (!currentIndexView_) return;
    const Rect b = rootView_->bounds();
    // The badge needs 40 points of room on each side, so in a window under 160 wide or 110 high it
    // gets an empty frame and vanishes. At 260 wide its x is 90.
    const Rect inner = b.insetBy(40, 40);
    if (inner.width() < 80 || inner.height() < 30)
        currentIndexView_->setFrame(Rect());
    else
        currentIndexView_->setFrame(Rect(std::round((b.width() - 80) / 2), 32, 80, 30));
}

// The badge exists only while the list has more than one picture. It is made transparent, and the
// mouse handling fades it in and out.
void KQImageViewer::updateCurrentIndexView() {
    if (pictures_.size() > 1) {
        if (!currentIndexView_) {
            auto badge = std::make_shared<toolkit::View>(Rect(0, 0, 80, 30));
            // Clicks go through the badge to whatever lies under it.
            badge->setUserInteractionEnabled(false);
            badge->setOpaque(false);
            badge->setAlpha(0);
            badge->layer().setCornerRadius(6);
            badge->setClipsToBounds(true);
            std::weak_ptr<KQImageViewer> weak = sharedViewer();
            // The text is fetched at drawing time, so setNeedsDisplay is enough after an index
            // change. The weak capture avoids a cycle, since the viewer owns the badge.
            badge->setDrawingClosure([weak](toolkit::View &v, toolkit::DrawingContext &ctx, const Rect &) {
                auto self = weak.lock();
                ctx.fillRect(v.bounds(), QColor(0, 0, 0, int(0.7 * 255)));
                if (!self) return;
                toolkit::TextStyle style;
                style.font = PUIFontAdditions::defaultFontWithSize(13);
                style.color = Qt::white;
                const QString text = self->currentIndexText();
                const Size s = toolkit::StringDrawing::size(text, style);
                toolkit::StringDrawing::draw(ctx, text,
                                             Rect(std::round((v.bounds().width() - s.width) / 2),
                                                  std::round((v.bounds().height() - s.height) / 2), s.width,
                                                  s.height),
                                             style);
            });
            currentIndexView_ = badge;
        }
        if (currentIndexView_->superview() != rootView_)
            rootView_->insertSubviewAbove(currentIndexView_, scrollView_.get());
        currentIndexView_->setNeedsDisplay();
        layoutBadge();
        // An event without a window and at the zero point passes as synthetic there, so the badge
        // appears and its timer starts although the mouse has not moved.
        hostViewMouseMoved(*hostView(), toolkit::Event(toolkit::EventType::MouseMoved));
    } else if (currentIndexView_) {
        currentIndexView_->removeFromSuperview();
        currentIndexView_.reset();
    }
}

void KQImageViewer::cancelDelayedOperations() {
    if (badgeFadeOut_) badgeFadeOut_->invalidate();
    badgeFadeOut_.reset();
}

void KQImageViewer::fadeInCurrentIndexView() {
    auto badge = currentIndexView_;
    // Mouse moves call this again and again; a badge already at full opacity starts no new
    // animation.
    if (!badge || badge->alpha() == 1) return;
    ViewAnimation::animate(0.2, [badge] { badge->setAlpha(1); });
}

void KQImageViewer::fadeOutCurrentIndexView() {
    auto badge = currentIndexView_;
    if (!badge || badge->alpha() == 0) return;
    ViewAnimation::animate(0.2, [badge] { badge->setAlpha(0); });
}

void KQImageViewer::hostViewMouseMoved(toolkit::HostView &, const toolkit::Event &event) {
    const Rect inWindow(0, 0, frame().width(), frame().height());
    // Synthetic events skip the bounds test; real ones from outside the window are ignored.
    const bool synthetic = event.window() == nullptr && event.locationInWindow() == Point();
    if (!synthetic && !inWindow.contains(event.locationInWindow())) return;
    // Each move drops the old timer and starts a new one, so the badge stays while the pointer
    // moves and fades kBadgeFadeOutDelay after the last move. Without the cancel an older timer
    // would hide it early.
    cancelDelayedOperations();
    fadeInCurrentIndexView();
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    badgeFadeOut_ = foundation::Timer::scheduled(kBadgeFadeOutDelay, false, [weak](foundation::Timer &) {
        if (auto self = weak.lock()) self->fadeOutCurrentIndexView();
    });
}

void KQImageViewer::hostViewMouseExited(toolkit::HostView &, const toolkit::Event &) {
    // The timer goes first because the badge now fades at once.
    cancelDelayedOperations();
    fadeOutCurrentIndexView();
}

bool KQImageViewer::hostViewScrollWheel(toolkit::HostView &host, const toolkit::Event &event) {
    // Over a control the picture still scrolls.
    auto hit = host.viewAtPoint(event.locationInWindow());
    if (hit && dynamic_cast<toolkit::Control *>(hit.get())) {
        scrollView_->scrollWheel(event);
        return true;
    }
    return false;
}

// --- Keys and the menu

void KQImageViewer::keyDown(const toolkit::Event &e) {
    const QString chars = e.charactersIgnoringModifiers();
    // An event without characters gives 0, which matches none of the keys below.
    const char16_t c = chars.isEmpty() ? 0 : chars.at(0).unicode();
    // An arrow that cannot switch, at the end of the list or during a load, is not swallowed but
    // goes on to the base class.
    if (c == toolkit::Event::LeftArrowFunctionKey && canSwitchToPreviousImage()) {
        previousImage(nullptr);
        return;
    }
    if (c == toolkit::Event::RightArrowFunctionKey && canSwitchToNextImage()) {
        nextImage(nullptr);
        return;
    }
    if (c == u's' && (e.modifierFlags() & toolkit::Event::CommandKeyMask)) {
        savePhoto();
        return;
    }
    // The menu's "Copy" key, with the menu closed, as far as the menu would enable it.
    const uint64_t mods =
        e.modifierFlags() & (toolkit::Event::CommandKeyMask | toolkit::Event::ControlKeyMask |
                             toolkit::Event::AlternateKeyMask | toolkit::Event::ShiftKeyMask);
    // Command must be the only one of the four modifiers, so Command-Shift-C passes on. The
    // capital letter is accepted for Caps Lock. The key counts as handled even when there is
    // nothing to copy.
    if ((c == u'c' || c == u'C') && mods == toolkit::Event::CommandKeyMask) {
        auto picture = currentPicture();
        if (!loadingImage() && picture && !picture->originalImage().isEmpty()) copy();
        return;
    }
    // The qualified call skips ViewerRootView::keyDown, which would send the key straight back
    // here.
    rootView_->PUIView::keyDown(e);
}

// Builds a new menu on each call from the present state, so enabled items and the choice of
// entries match the picture showing. During a load there is no menu.
std::shared_ptr<QMenu> KQImageViewer::contextMenu() {
    if (loadingImage()) return nullptr;
    auto menu = std::make_shared<QMenu>();
    // The menu can outlive the viewer, so each action looks the viewer up when triggered and does
    // nothing if it is gone.
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    auto add = [&](const char *title, std::function<void(KQImageViewer &)> run, QKeySequence key = {}) {
        QAction *a = menu->addAction(tr(title));
        if (!key.isEmpty()) a->setShortcut(key);
        QObject::connect(a, &QAction::triggered, [weak, run] {
            if (auto v = weak.lock()) run(*v);
        });
        return a;
    };
    if (pictures_.size() > 1) {
        add(
            "Previous Picture", [](KQImageViewer &v) { v.previousImage(nullptr); },
            QKeySequence(Qt::Key_Left))
            ->setEnabled(canSwitchToPreviousImage());
        add(
            "Next Picture", [](KQImageViewer &v) { v.nextImage(nullptr); }, QKeySequence(Qt::Key_Right))
            ->setEnabled(canSwitchToNextImage());
        menu->addSeparator();
    }
    add("Save", [](KQImageViewer &v) { v.savePhoto(); });
    auto picture = currentPicture();
    const QString original = picture ? picture->originalImage() : QString();
    add(
        "Copy", [](KQImageViewer &v) { v.copy(); }, QKeySequence(Qt::CTRL | Qt::Key_C))
        ->setEnabled(!original.isEmpty());
    menu->addSeparator();
    // The two entries for the original appear only if there is one and the address loaded last is
    // a different one.
    if (!original.isEmpty() && currentImageURL_ != original) {
        add("View Original Image", [](KQImageViewer &v) { v.viewBigOne(); });
        add("Download Original Image", [](KQImageViewer &v) { v.downloadBigPhoto(); });
        menu->addSeparator();
    }
    add("Open in Browser", [](KQImageViewer &v) { v.viewInBrowser(); });
    return menu;
}

bool KQImageViewer::hostViewRightMouseDown(toolkit::HostView &host, const toolkit::Event &event) {
    auto menu = contextMenu();
    if (!menu) return true; // nothing while a picture loads
    // The menu opens 6 to the right of the click and 2 below it.
    const Point at(event.locationInWindow().x + 6, event.locationInWindow().y - 2);
    // Holds the viewer to the end of the handler, even if the presenter or the chosen action drops
    // the last other reference.
    auto keep = sharedViewer();
    if (auto &presenter = menuPresenterSlot()) {
        // A null result means that nothing was chosen.
        if (QAction *chosen = presenter(*menu, host, at)) chosen->trigger();
    } else {
        host.showContextMenu(menu, at);
    }
    return true;
}

// --- Commands

void KQImageViewer::savePhoto() {
    auto image = imageView_->image();
    if (!image) return;
    // An animated picture is offered as GIF to keep its frames, anything else as PNG. The user can
    // still type another extension, which writePicture follows.
    const bool gif = GIFImage::isAnimatedGIF(*image);
    const QString type = gif ? QStringLiteral("gif") : QStringLiteral("png");
    QString url = currentImageURL_;
    if (url.isEmpty())
        if (auto p = currentPicture()) url = PliroPictureViewerAdditions::preferredLoadURL(*p);
    const QString path = savePanelSlot()
                             ? savePanelSlot()(proposedFileName(url, type), {type})
                             : QFileDialog::getSaveFileName(nullptr, QString(), proposedFileName(url, type),
                                                            QStringLiteral("*.%1").arg(type));
    // An empty path means the panel was cancelled.
    if (path.isEmpty()) return;
    writePicture(image, url, path);
}

namespace {

// The format Qt writes for a file name's extension; "gif" is written by our encoder.
QByteArray formatForExtension(const QString &extension) {
    // Ignores case and treats "jpg" and "jpeg" as one format. An empty result marks an extension
    // that cannot be written, which makes writePicture append a known one.
    const QString e = extension.toLower();
    if (e == QLatin1String("png")) return "png";
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg")) return "jpeg";
    if (e == QLatin1String("bmp")) return "bmp";
    if (e == QLatin1String("gif")) return "gif";
    return {};
}

// Turns Qt's "jpeg" into the usual "jpg"; the other format names serve as extensions unchanged.
QString extensionForFormat(const QByteArray &format) {
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

} // namespace

// Writes the picture to disk and returns the path really used, which can differ from `path` by an
// added extension, or an empty string on failure. It reads the image's original bytes if it can
// find them and otherwise encodes the pixels.
QString KQImageViewer::writePicture(const toolkit::ImageRef &image, const QString &url, const QString &path) {
    // The original's bytes: the animation's own, else the cached file of the URL.
    QByteArray bytes;
    if (auto animation = GIFImage::animatedRepresentation(*image)) bytes = animation->data();
    if (bytes.isEmpty() && !url.isEmpty()) {
        auto manager = imageManager();
        const QString key = manager->cacheKeyForURL(KQWebImageManager::URLFromString(url));
        // The cache may still be writing this very picture; reading before it has finished could
        // miss the file.
        manager->imageCache()->waitForDiskWork();
        QFile file(manager->imageCache()->cachePathForKey(key));
        // A file that cannot be opened leaves the bytes empty, and the picture is encoded from its
        // pixels.
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    QByteArray own;
    if (!bytes.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The format is read from the content, since the extension in an address need not match
        // it.
        own = QImageReader::imageFormat(&buffer);
    }
    if (formatForExtension(extensionForFormat(own)).isEmpty())
        own = GIFImage::isAnimatedGIF(*image) ? QByteArray("gif") : QByteArray("png");
    // The name decides the format; a name without a known one gets the picture's own.
    QString target = path;
    // With JPEG as the picture's own format, "photo" becomes "photo.jpg" and "photo.webp" becomes
    // "photo.webp.jpg"; "photo.bmp" stays and is converted.
    QByteArray wanted = formatForExtension(extensionOf(QFileInfo(path).fileName()));
    if (wanted.isEmpty()) {
        wanted = own;
        target += QLatin1Char('.') + extensionForFormat(own);
    }
    if (own == wanted && !bytes.isEmpty()) return GIFEncoder::writeBytes(bytes, target) ? target : QString();
    if (wanted == "gif") return GIFImage::saveAnimatedGIFToFile(*image, target) ? target : QString();
    // Encoded in memory first, so a failed conversion leaves no half-written file behind.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, wanted);
    if (!writer.write(image->qimage())) {
        foundation::log(QStringLiteral("picture not written as %1: %2")
                            .arg(QString::fromLatin1(wanted), writer.errorString()));
        return QString();
    }
    return GIFEncoder::writeBytes(out, target) ? target : QString();
}

// Fetches the original and saves it without replacing the picture on screen. The path is asked for
// first, so cancelling the panel costs no download.
void KQImageViewer::downloadBigPhoto() {
    auto picture = currentPicture();
    const QString original = picture ? picture->originalImage() : QString();
    if (original.isEmpty()) return;
    // The picture is not loaded yet, so its type has to be guessed from the address.
    const bool gif = QFileInfo(QUrl(original).path()).suffix().toLower() == QLatin1String("gif");
    const QStringList types =
        gif ? QStringList{QStringLiteral("gif")}
            : QStringList{QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("jpg")};
    QString name = proposedFileName(original, types.front());
    const QString ext = extensionOf(QUrl(original).path().section(QLatin1Char('/'), -1)).toLower();
    // Keeps an extension from the list: "a.jpg" would have become "a.png" by the first proposal
    // and is "a.jpg" again here. "a.webp" stays "a.png".
    if (types.contains(ext)) name = proposedFileName(original, ext);
    QStringList patterns;
    for (const QString &t : types)
        patterns << QStringLiteral("*.") + t;
    const QString path = savePanelSlot() ? savePanelSlot()(name, types)
                                         : QFileDialog::getSaveFileName(nullptr, QString(), name,
                                                                        patterns.join(QLatin1Char(' ')));
    if (path.isEmpty()) return;
    std::weak_ptr<KQImageViewer> weak = sharedViewer();
    // Loaded with disk caching on, so that writePicture can find the original's bytes in the
    // cache.
    loadImage(
        original, true, [weak, original, path](const toolkit::ImageRef &image, const foundation::ErrorRef &) {
            auto self = weak.lock();
            if (!self) return;
            const QString written = image ? self->writePicture(image, original, path) : QString();
            // Runs for success and failure alike, because loadImage may have shown the bar in both
            // cases.
            self->hideProgressBar();
            if (!written.isEmpty()) {
                auto hud = self->successView_;
                hud->setCenter(Point(self->rootView_->bounds().midX(), self->rootView_->bounds().midY()));
                hud->showInView(self->rootView_,
                                foundation::localized(QStringLiteral("imageviewer_download_success_key"))
                                    .arg(folderShownFor(written)));
                // The timer holds the HUD and not the viewer. Keeping it in the member keeps it
                // running after this closure returns.
                self->hudTimer_ =
                    foundation::Timer::scheduled(2.0, false, [hud](foundation::Timer &) { hud->dismiss(); });
            }
            // showProgressBar dimmed the picture, and no setImage follows here to restore it.
            auto view = self->imageView_;
            ViewAnimation::animate(
                0.3, [view] { view->setAlpha(1); }, {}, 2.0);
        });
}

void KQImageViewer::viewBigOne() {
    auto picture = currentPicture();
    if (!picture || picture->originalImage().isEmpty()) return;
    // Replaces the picture on screen but keeps the index, so switching goes on from the same
    // place.
    downloadImageWithURL(picture->originalImage(), false);
}

void KQImageViewer::viewInBrowser() {
    auto picture = currentPicture();
    const QString original = picture ? picture->originalImage() : QString();
    // Without an original the address loaded last is opened.
    KQEventHandler::openURL(!original.isEmpty() ? original : currentImageURL_);
}

// Puts several forms on the clipboard at once, so the receiving program can take the address as
// text or the picture itself.
void KQImageViewer::copy() {
    auto picture = currentPicture();
    auto data = new QMimeData;
    if (picture) {
        const QString text =
            !picture->originalImage().isEmpty() ? picture->originalImage() : picture->middleImage();
        if (!text.isEmpty()) data->setText(text);
    }
    auto image = imageView_->image();
    // A still picture goes as PNG data. PNG would keep just one frame of an animation, so that one
    // goes as a link to its cached file, if the file exists.
    if (image && !GIFImage::isAnimatedGIF(*image)) {
        data->setData(QStringLiteral("image/png"), image->pngData());
    } else if (picture) {
        auto manager = imageManager();
        const QString key = manager->cacheKeyForURL(
            KQWebImageManager::URLFromString(PliroPictureViewerAdditions::preferredLoadURL(*picture)));
        if (manager->imageCache()->diskImageExists(key))
            data->setUrls({QUrl::fromLocalFile(manager->imageCache()->cachePathForKey(key))});
    }
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void KQImageViewer::copyOriginalImageURL() {
    auto picture = currentPicture();
    if (!picture || picture->originalImage().isEmpty()) return;
    QGuiApplication::clipboard()->setText(picture->originalImage());
}

void KQImageViewer::performClose() {
    closeViewer();
}

// Must name the same actions as performAction, which ignores the ones it does not know.
bool KQImageViewer::respondsToAction(const QString &action) const {
    return action == QLatin1String("performClose");
}

void KQImageViewer::performAction(const QString &action, QAction *) {
    if (action == QLatin1String("performClose")) performClose();
}

// Stops what could still call back before the window closes. Emptying currentImageOperation_ also
// makes loadImage's closure drop an answer that was already on its way.
void KQImageViewer::closeViewer() {
    cancelDelayedOperations();
    if (currentImageOperation_) currentImageOperation_->cancel();
    currentImageOperation_.reset();
    imageView_->stopAnimation();
    auto &r = registry();
    // Leaves the registry now and not when the last reference goes, so other viewers no longer
    // count this one in their cascade.
    std::erase_if(r, [this](const auto &w) {
        auto v = w.lock();
        return !v || v.get() == this;
    });
    close();
}
