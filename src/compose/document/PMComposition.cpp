/*
 * Holds the state of one message being composed: its pictures, its coordinates, and whether it is
 * dirty or being sent. Closing, sending and locating all finish later through a callback or
 * notification, so each keeps a flag or stored callback that is cleared before the outcome is
 * passed on. A location attempt is a claim on the shared manager, tracked by isWaitingForLocation_
 * so that it is given back at most once.
 */
#include "PMComposition.h"

#include "Alert.h"
#include "DocumentController.h"
#include "KQComposeWindowController.h"
#include "LocalizedStrings.h"
#include "PMLocationManager.h"
#include "PliroAccount.h"
#include "PliroUploadImage.h"
#include "Window.h"

#include <algorithm>

const QString PMCompositionDidFinishLocatingNotification =
    QStringLiteral("PMCompositionDidFinishLocatingNotification");

PMComposition::~PMComposition() {
    // An attempt still running loses this client's claim.
    if (isWaitingForLocation_) PMLocationManager::sharedManager()->stopUpdatingLocation();
}

void PMComposition::registerAsDefaultDocumentClass() {
    toolkit::DocumentController::sharedDocumentController().setDefaultDocumentFactory(
        [] { return PMComposition::create(); });
}

void PMComposition::makeWindowControllers() {
    addWindowController(KQComposeWindowController::create());
}

// The newest controller counts; the result is null if there is none or it is of another type.
std::shared_ptr<KQComposeWindowController> PMComposition::controller() const {
    const auto &controllers = windowControllers();
    return controllers.empty() ? nullptr
                               : std::dynamic_pointer_cast<KQComposeWindowController>(controllers.back());
}

// Answers at once with true when nothing is dirty, a send is running or there is no window to ask
// in. Otherwise the answer comes when the sheet ends.
void PMComposition::canClose(std::function<void(bool)> done) {
    if (!done) return;
    auto c = controller();
    auto window = c ? c->window() : nullptr;
    if (!dirty_ || isSending_ || !window) {
        done(true);
        return;
    }
    // One question at a time: a second asker (Quit while the close asks) hears its answer too.
    if (discardAlert_ && discardAlert_->isShowing()) {
        // The earlier callback is moved into the new one before being replaced, so both askers
        // hear the same answer, the first one first.
        discardDone_ = [first = std::move(discardDone_), done = std::move(done)](bool shouldClose) {
            if (first) first(shouldClose);
            done(shouldClose);
        };
        return;
    }
    discardDone_ = std::move(done);
    discardAlert_ = toolkit::Alert::create(
        foundation::localized("Are you sure you want to discard this unsaved message?"),
        foundation::localized("Discard"), foundation::localized("Cancel"),
        foundation::localized("Your message will be lost."));
    // Just above the window's bottom bar.
    const foundation::Rect rect(0, 46, window->frame().width(), 0);
    discardAlert_->window()->setAttachment(toolkit::kWindowSheetPositionRect,
                                           foundation::Box<foundation::Rect>::make(rect));
    std::weak_ptr<PMComposition> weak = std::static_pointer_cast<PMComposition>(shared_from_this());
    discardAlert_->beginSheetModalForWindow(window, rect, [weak](int code) {
        if (auto self = weak.lock()) self->dismissSheetDidEnd(code);
    });
}

void PMComposition::dismissSheetDidEnd(int returnCode) {
    // Emptied before the call, so a callback that asks again finds no old one waiting.
    auto done = std::move(discardDone_);
    discardDone_ = nullptr;
    if (done) done(returnCode == toolkit::Alert::DefaultReturn);
}

void PMComposition::sendFromAccount(const std::shared_ptr<PliroAccount> &account) {
    didBeginSend_ = true;
    isSending_ = true;
    if (account)
        account->sendCompletedComposition(std::static_pointer_cast<PMComposition>(shared_from_this()));
}

void PMComposition::didSend(const foundation::ObjectRef &result) {
    isSending_ = false;
    // Taken out first, so it runs at most once and may set a new callback while running.
    auto callback = std::move(didSendCallback_);
    didSendCallback_.reset();
    if (callback) callback->invoke(result);
}

void PMComposition::errorSending() {
    hadFailedSend_ = true;
}

void PMComposition::addUploadImage(const std::shared_ptr<PliroUploadImage> &image) {
    // A picture over the limit is dropped without telling the caller.
    if (!image || int64_t(images_.size()) >= uploadImageCountLimit()) return;
    images_.push_back(image);
}

void PMComposition::removeUploadImage(const std::shared_ptr<PliroUploadImage> &image) {
    auto it = std::find(images_.begin(), images_.end(), image);
    if (it == images_.end()) return;
    // Keeps the picture alive through the cancel and the erase, even if the list held the last
    // reference.
    auto kept = *it;
    kept->cancelImageUpload();
    images_.erase(it);
}

// The index counts places after the picture has been taken out: moving A to 2 in A, B, C gives B,
// C, A. Larger values mean the end.
void PMComposition::moveUploadImage(const std::shared_ptr<PliroUploadImage> &image, size_t index) {
    auto it = std::find(images_.begin(), images_.end(), image);
    if (it == images_.end()) return;
    auto kept = *it;
    images_.erase(it);
    images_.insert(images_.begin() + std::ptrdiff_t(std::min(index, images_.size())), kept);
}

void PMComposition::refreshLocation() {
    auto &center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<PMComposition> weak = std::static_pointer_cast<PMComposition>(shared_from_this());
    // Observers and the flag are set before the manager starts, so even an immediate answer is
    // heard and isn't overwritten by a late flag. Asking again replaces the observers.
    foundObserver_ = center.addObserver(
        PMLocationManagerDidFinishUpdatingNotification, nullptr, [weak](const foundation::Notification &n) {
            auto self = weak.lock();
            if (!self) return;
            // An answer without a location keeps the old coordinates but still ends the wait.
            if (auto loc = foundation::fromVariantAs<PMLocation>(
                    n.userInfo.value(PMLocationManagerNotificationLocationKey))) {
                self->longitude_ = loc->longitude();
                self->latitude_ = loc->latitude();
            }
            self->doneRefreshingLocation();
        });
    failedObserver_ = center.addObserver(PMLocationManagerDidFailedToUpdateNotification, nullptr,
                                         [weak](const foundation::Notification &) {
                                             if (auto self = weak.lock()) self->doneRefreshingLocation();
                                         });
    const bool wasWaiting = isWaitingForLocation_;
    isWaitingForLocation_ = true;
    // One claim per composition, however often it asks.
    if (!wasWaiting) PMLocationManager::sharedManager()->startUpdatingLocation();
}

void PMComposition::stopRefreshLocation() {
    // Observers go first, so stopping the manager can't report back here.
    foundObserver_.reset();
    failedObserver_.reset();
    if (isWaitingForLocation_) PMLocationManager::sharedManager()->stopUpdatingLocation();
    isWaitingForLocation_ = false;
}

void PMComposition::removeLocation() {
    // Stopping comes before the zeroing, or a late answer could fill the coordinates in again.
    stopRefreshLocation();
    latitude_ = 0;
    longitude_ = 0;
}

void PMComposition::doneRefreshingLocation() {
    // Cleared before the post, so an observer that calls refreshLocation again makes a fresh
    // claim. It also keeps the destructor from giving back a claim that has already ended.
    isWaitingForLocation_ = false;
    foundObserver_.reset();
    failedObserver_.reset();
    foundation::NotificationCenter::defaultCenter().post(PMCompositionDidFinishLocatingNotification,
                                                         shared_from_this());
}
