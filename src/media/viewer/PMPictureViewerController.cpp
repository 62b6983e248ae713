/*
 * Opens pictures in viewer windows and holds the controllers in a process-wide registry until they
 * close. controllerForMediaItems first searches the open windows for the same picture, and
 * otherwise builds and registers a controller and makes its window; the caller then calls
 * startMediaLoading. With a live source view the picture is downloaded first, a pie on that view
 * follows the progress, and the window comes up once the image has arrived. Without one the window
 * opens at once and does its own loading. close drops the window and then the registry entry,
 * which may be the last reference.
 */
#include "PMPictureViewerController.h"

#include "Clock.h"
#include "Dispatch.h"
#include "GIFImage.h"
#include "KQWebImageManager.h"
#include "PMMediaLoaderSourceView.h"
#include "PMMediaLoaderView.h"
#include "PMMediaViewerWindow.h"
#include "PliroPicture.h"
#include "PliroPictureViewerAdditions.h"
#include "View.h"

#include <algorithm>

namespace {

PMPictureViewerController::Factory &factory() {
    static auto &f = *new PMPictureViewerController::Factory();
    return f;
}

// Allocated once and never freed, so controllers still registered at exit are not destroyed during
// static teardown.
std::vector<std::shared_ptr<PMPictureViewerController>> &registry() {
    static auto &r = *new std::vector<std::shared_ptr<PMPictureViewerController>>();
    return r;
}

// A null on either side never matches, so a viewer with no picture is not taken for the one
// wanted.
bool samePicture(const std::shared_ptr<PliroPicture> &a, const std::shared_ptr<PliroPicture> &b) {
    return a && b && (a == b || a->isEqual(b.get()));
}

// With three pictures, -1 becomes 0 and 9 becomes 2. Zero pictures must return early: std::clamp
// with an upper bound of -1 below the lower bound of 0 is undefined.
int64_t clampIndex(int64_t index, size_t count) {
    if (count == 0) return 0;
    return std::clamp<int64_t>(index, 0, int64_t(count) - 1);
}

} // namespace

// targetIndex_ is worked out from items_ after the parameter has been moved into it, so items_
// must stay declared before targetIndex_ in the class.
PMPictureViewerController::PMPictureViewerController(Pictures items, int64_t targetMediaIndex,
                                                     std::weak_ptr<toolkit::View> sourceView,
                                                     foundation::Point sourcePoint, QScreen *screen)
    : items_(std::move(items)), targetIndex_(clampIndex(targetMediaIndex, items_.size())),
      sourceView_(std::move(sourceView)), sourcePoint_(sourcePoint), screen_(screen),
      loaderView_(std::make_shared<PMMediaLoaderView>()) {
    // Decided once, here. The mode stays on if the view dies later; updateLoaderVisibility deals
    // with that case.
    sourceViewMode_ = !sourceView_.expired();
}

PMPictureViewerController::~PMPictureViewerController() {
    // Takes the pie off the thumbnail, which can outlive this controller.
    loaderView_->removeFromSuperview();
}

// --- Class operations

std::shared_ptr<PMPictureViewerController>
PMPictureViewerController::controllerForMediaItems(const Pictures &items, int64_t targetMediaIndex,
                                                   const std::shared_ptr<toolkit::View> &sourceView,
                                                   foundation::Point sourcePoint, QScreen *screen) {
    if (items.empty()) return nullptr;
    // An installed factory takes over completely: no open viewer is looked for, and its result is
    // returned without being registered here.
    if (factory()) return factory()(items, targetMediaIndex, sourceView, sourcePoint, screen);
    const auto target = targetMediaIndex > 0 && targetMediaIndex < int64_t(items.size())
                            ? items[size_t(targetMediaIndex)]
                            : items.front();
    for (const auto &controller : existingViewerControllers()) {
        auto shown = controller->window_ ? controller->window_->currentMedia() : nullptr;
        // A viewer still downloading for a thumbnail has a window without pictures, so its target
        // stands in for the current one.
        if (!shown) shown = controller->targetMedia();
        if (samePicture(shown, target)) return controller;
    }
    auto controller =
        std::make_shared<PMPictureViewerController>(items, targetMediaIndex, sourceView, sourcePoint, screen);
    registerViewerController(controller);
    controller->viewerWindow(); // found again by a click while it loads
    return controller;
}

std::shared_ptr<PMPictureViewerController>
PMPictureViewerController::controllerForImageURL(const QString &url, QScreen *screen) {
    auto picture = std::make_shared<PliroPicture>();
    picture->setThumbnailImage(url);
    picture->setMiddleImage(url);
    return controllerForMediaItems({picture}, 0, nullptr, foundation::Point(), screen);
}

std::vector<std::shared_ptr<PMPictureViewerController>>
PMPictureViewerController::existingViewerControllers() {
    // A window holds its controller weakly, so one whose controller is gone is passed over.
    std::vector<std::shared_ptr<PMPictureViewerController>> out;
    for (const auto &window : PMMediaViewerWindow::mediaViewerWindows())
        if (!window->orderingOut())
            if (auto c = window->viewerController()) out.push_back(c);
    return out;
}

void PMPictureViewerController::registerViewerController(
    const std::shared_ptr<PMPictureViewerController> &c) {
    if (c && std::find(registry().begin(), registry().end(), c) == registry().end()) registry().push_back(c);
}

void PMPictureViewerController::unregisterViewerController(const PMPictureViewerController *c) {
    // Released after the walk: the last reference may be this very entry.
    std::vector<std::shared_ptr<PMPictureViewerController>> gone;
    auto &r = registry();
    for (auto it = r.begin(); it != r.end();)
        if (it->get() == c) {
            gone.push_back(std::move(*it));
            it = r.erase(it);
        } else {
            ++it;
        }
    // The block's copy carries the reference to a later turn of the main queue, so a controller
    // that unregisters itself is not destroyed inside its own running method.
    if (!gone.empty()) foundation::dispatch::mainAsync([gone] {});
}

std::vector<std::shared_ptr<PMPictureViewerController>> PMPictureViewerController::registeredControllers() {
    return registry();
}

void PMPictureViewerController::setFactory(Factory f) {
    factory() = std::move(f);
}

// --- Instance

std::shared_ptr<PliroPicture> PMPictureViewerController::targetMedia() const {
    // The constructor's clamp still leaves index 0 for an empty list, which this test turns into
    // null.
    if (targetIndex_ < 0 || targetIndex_ >= int64_t(items_.size())) return nullptr;
    return items_[size_t(targetIndex_)];
}

// Needs a controller already owned by a shared_ptr, because the window is given a reference from
// shared_from_this; it can't be called from the constructor.
std::shared_ptr<PMMediaViewerWindow> PMPictureViewerController::viewerWindow() {
    if (!window_) {
        window_ = PMMediaViewerWindow::create(screen_);
        window_->setViewerController(std::static_pointer_cast<PMPictureViewerController>(shared_from_this()));
    }
    return window_;
}

void PMPictureViewerController::showWindow() {
    auto window = viewerWindow();
    window->setAlphaValue(1);
    window->makeKeyAndOrderFront();
}

void PMPictureViewerController::startMediaLoading() {
    if (!loadingStarted_) {
        // In source view mode the window stays back until loadImage's completion shows it. A
        // further call before then matches neither branch and starts no second download.
        if (sourceViewMode_) {
            loadingFinishTime_ = 0;
            loadImage();
            updateLoaderWithProgress(0);
        } else {
            loadingStarted_ = true;
            // Counts as finished from the start because the window shows its own loading; a later
            // call then just brings it forward.
            loadingFinished_ = true;
            auto window = viewerWindow();
            window->setPictures(items_);
            window->setCurrentPictureIndex(targetIndex_);
            window->startPictureLoading();
            showWindow();
            loadingFinishTime_ = foundation::Clock::current().sinceReferenceDate();
        }
    } else if (loadingFinished_) {
        showWindow();
    }
}

void PMPictureViewerController::loadImage() {
    auto target = targetMedia();
    const QString url = target ? PliroPictureViewerAdditions::preferredLoadURL(*target) : QString();
    // Leaves loadingStarted_ false, so the next startMediaLoading tries again.
    if (url.isEmpty()) return;
    updateLoaderWithProgress(0);
    // The download's blocks hold the controller weakly, so closing the viewer lets it go even
    // while data still arrives.
    std::weak_ptr<PMPictureViewerController> weak =
        std::static_pointer_cast<PMPictureViewerController>(shared_from_this());
    auto progress = [weak](qint64 received, qint64 expected) {
        foundation::dispatch::mainAsync([weak, received, expected] {
            // 512 of 2048 bytes gives 0.25. An unknown length, reported as zero or less, keeps the
            // pie at 0 instead of dividing by it.
            if (auto self = weak.lock())
                self->updateLoaderWithProgress(expected > 0 ? double(received) / double(expected) : 0);
        });
    };
    auto done = [weak, url](const QImage &image, const pictures::AnimatedImageRepresentationRef &animation,
                            const foundation::ErrorRef &error, KQWebImageManager::CacheType, bool finished) {
        // Calls that are not the final one are ignored; the window gets the finished image.
        if (!finished) return;
        auto self = weak.lock();
        if (!self) return;
        if (error || image.isNull()) {
            // Never shown: the viewer goes without a word.
            self->dissociateSourceView();
            self->close();
            return;
        }
        // Must come before loadingFinished_ is set: after that, updateLoaderVisibility takes the
        // pie away instead of filling it.
        self->updateLoaderWithProgress(1);
        auto window = self->viewerWindow();
        // The list and index go in first, so the window stands on the target picture when it is
        // handed the image.
        window->setPictures(self->items_);
        window->setCurrentPictureIndex(self->targetIndex_);
        window->setImage(GIFImage::imageWithAnimation(image, animation), false, true);
        window->setCurrentImageURL(url);
        self->loadingFinishTime_ = foundation::Clock::current().sinceReferenceDate();
        self->loadingFinished_ = true;
        // Left to a later turn of the main queue, so the full pie has a chance to be drawn before
        // it is removed.
        foundation::dispatch::mainAsync([weak] {
            if (auto s = weak.lock()) s->updateLoaderVisibility();
        });
        self->showWindow();
    };
    KQImageViewer::imageManager()->downloadAnimatedWithURL(KQWebImageManager::URLFromString(url),
                                                           KQWebImageRetryFailed, progress, done);
    loadingStarted_ = true;
}

void PMPictureViewerController::dissociateSourceView() {
    loaderView_->removeFromSuperview();
    sourceView_.reset();
    sourcePoint_ = foundation::Point();
}

// Returns true just when the pie is on the source view. That view must still show the target
// picture and sit in a superview, as a row's view can be given another picture while the download
// runs. Otherwise, or once loading has finished, the view is let go for good and later progress
// has nowhere to go.
bool PMPictureViewerController::updateLoaderVisibility() {
    auto source = sourceView_.lock();
    if (!source) {
        loaderView_->removeFromSuperview();
        return false;
    }
    auto *media = dynamic_cast<PMMediaLoaderSourceView *>(source.get());
    if (media && samePicture(media->mediaObject(), targetMedia()) && source->superview() &&
        !loadingFinished_) {
        if (loaderView_->superview() != source) {
            source->addSubview(loaderView_);
            // The pie is a subview of the source, so the point is in the source view's
            // coordinates.
            loaderView_->setCenter(sourcePoint_);
        }
        return true;
    }
    dissociateSourceView();
    return false;
}

void PMPictureViewerController::updateLoaderWithProgress(double progress) {
    if (updateLoaderVisibility()) loaderView_->setProgress(progress);
}

bool PMPictureViewerController::fadeOutViewerWindow() {
    if (!window_) return false;
    window_->fadeOutThenClose();
    return true;
}

void PMPictureViewerController::makeNextViewerKeyWindow() {
    auto controllers = existingViewerControllers();
    // Sorted oldest first and walked from the end: finish times 10, 30 and 20 are tried as 30, 20,
    // 10. The sort is stable, so on a tie the window opened later wins.
    std::stable_sort(controllers.begin(), controllers.end(), [](const auto &a, const auto &b) {
        return a->loadingFinishTime() < b->loadingFinishTime();
    });
    for (auto it = controllers.rbegin(); it != controllers.rend(); ++it)
        if (it->get() != this && (*it)->loadingFinished()) {
            (*it)->showWindow();
            break;
        }
}

void PMPictureViewerController::close() {
    // Unregistering may drop the last other reference, so this one holds the object until the
    // method ends.
    auto keep = shared_from_this();
    if (window_) {
        window_->closeViewer();
        window_.reset();
    }
    unregisterViewerController(this);
}
