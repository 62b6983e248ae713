// The compose window controller's hand-offs: the screen capture, the emoticon
// popover, mention completion and the direct message's recipient picker.

#include "KQComposeWindowController.h"

#include "Alert.h"
#include "Dispatch.h"
#include "KQAutoCompleteWindow.h"
#include "KQComposeEmoticonPopover.h"
#include "KQComposeTextView.h"
#include "KQComposeWindow.h"
#include "KQMentionCompletion.h"
#include "KQScreenCapturer.h"
#include "LocalizedStrings.h"
#include "PMComposition.h"
#include "PMUserPickerSheet.h"
#include "PliroUser.h"
#include "Timer.h"
#include "TextUtils.h"

#include <QApplication>

namespace {
// How long the recipient sheet waits after a document is set. A recipient may still arrive in that
// time, which is why the timer checks again before showing anything.
constexpr double kPickerDelay = 0.2;
}

// Runs as the last step of init, because the helpers need the compose window already set and a
// controller that shared_from_this can hand out.
void KQComposeWindowController::prepareHandOffs() {
    auto self = std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    std::weak_ptr<KQComposeWindowController> weak = self;
    capturer_ = std::make_shared<KQScreenCapturer>();
    capturer_->setDelegate(std::static_pointer_cast<KQScreenCapturerDelegate>(self));
    // The block reads the selected account when it is called, so completion follows a switch of
    // account. The weak pointer keeps the controller from being held alive by its own helper, and
    // a controller that is gone gives a null account.
    mentionCompletion_ = KQMentionCompletion::create(composeWindow(), [weak] {
        auto c = weak.lock();
        return c ? c->selectedAccount() : nullptr;
    });
    emoticonPopover_ = KQComposeEmoticonPopover::create(composeWindow());
}

// --- the screen capture -------------------------------------------------------------------------

void KQComposeWindowController::captureImage() {
    // Starts the capture and returns no picture. The result comes back later through
    // screenCapturerDidFinishWithImageData, which is why the controller is the capturer's
    // delegate.
    if (capturer_) capturer_->startCapture();
}

// Half of the rule for the capture command: validateAction also asks canSendImage.
bool KQComposeWindowController::canCaptureScreen() const {
    return capturer_ && capturer_->canCapture();
}

// Empty while capturing is possible, so text appears only when there is something to install. With
// tool names "a, b" the English text reads "Install one of a, b to capture the screen".
QString KQComposeWindowController::captureScreenToolTip() const {
    if (!capturer_ || capturer_->canCapture()) return QString();
    return foundation::localized("Install one of %@ to capture the screen")
        .replace(QStringLiteral("%@"), capturer_->toolNames());
}

void KQComposeWindowController::screenCapturerDidFinishWithImageData(KQScreenCapturer &,
                                                                     const QByteArray &png) {
    // A capture meets the same limits and alerts as a picture from a file. The returned flag
    // matters only to callers with several pictures, so it is dropped here.
    addImageDataToUpload(png);
}

// --- the emoticon popover -----------------------------------------------------------------------

void KQComposeWindowController::toggleEmotionPopover() {
    if (emoticonPopover_) emoticonPopover_->toggle();
}

// --- mention completion -------------------------------------------------------------------------

void KQComposeWindowController::updateAutoCompleteItems() {
    if (mentionCompletion_) mentionCompletion_->updateAutoCompleteItems();
}

void KQComposeWindowController::cancelAutocomplete() {
    if (mentionCompletion_) mentionCompletion_->cancelAutocomplete();
}

void KQComposeWindowController::backgroundMouseDown(const toolkit::Event &) {
    cancelAutocomplete();
}

void KQComposeWindowController::windowDidResignKey() {
    // Looked at on the next turn, when the window that took the focus is known.
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    foundation::dispatch::mainAsync([weak] {
        auto self = weak.lock();
        auto w = self ? self->composeWindow() : nullptr;
        // The window may have become key again before this turn came, and completion then goes on.
        if (!w || w->isKeyWindow() || !self->mentionCompletion_) return;
        // The completion list is a window of its own. When it is the one that took the focus,
        // cancelling would remove the list the person is about to choose from.
        const auto &completion = self->mentionCompletion_;
        if (completion->hasAutocompleteWindow() &&
            QApplication::activeWindow() == completion->autocompleteWindow()->widget())
            return;
        self->cancelAutocomplete();
    });
}

// The text view reports its completion keys through this and the next three methods. They change
// nothing in the controller and just pass the request on.
void KQComposeWindowController::textViewDidConfirmAutoComplete(KQComposeTextView &) {
    if (mentionCompletion_) mentionCompletion_->confirm();
}

void KQComposeWindowController::textViewDidHighlightNextAutoComplete(KQComposeTextView &) {
    if (mentionCompletion_) mentionCompletion_->highlightNext();
}

void KQComposeWindowController::textViewDidHighlightPreviousAutoComplete(KQComposeTextView &) {
    if (mentionCompletion_) mentionCompletion_->highlightPrevious();
}

void KQComposeWindowController::textViewDidCancelAutoComplete(KQComposeTextView &) {
    cancelAutocomplete();
}

// --- the recipient picker -----------------------------------------------------------------------

void KQComposeWindowController::scheduleUserPickerIfNeeded() {
    auto c = composition();
    // Type 3 is the direct message. One opened for a known user already has its recipient here, so
    // no sheet is planned.
    if (!c || c->type() != 3 || c->directMessageUser()) return;
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    // A one-shot timer, kept in a member. The weak pointer lets the controller go away during the
    // wait, and the block then does nothing.
    pickerTimer_ = foundation::Timer::scheduled(kPickerDelay, false, [weak](foundation::Timer &) {
        // A recipient set meanwhile needs no picker.
        auto self = weak.lock();
        if (!self) return;
        auto c = self->composition();
        if (c && c->type() == 3 && !c->directMessageUser()) self->showUserPickerSheet();
    });
}

void KQComposeWindowController::showUserPickerSheet() {
    auto window = composeWindow();
    if (!window) return;
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    // The sheet is made once and used again. Its blocks and account are set at each showing, since
    // the selected account may have changed in between.
    if (!userPickerSheet_) {
        userPickerSheet_ = PMUserPickerSheet::create();
        userPickerSheet_->setLabelText(foundation::localized("Send message to:"));
    }
    // Cancelling the picker takes the same path as Cancel in the window, including the discard
    // question for an edited text.
    userPickerSheet_->setCancelBlock([weak] {
        if (auto self = weak.lock()) self->performClose();
    });
    // The answer tells the sheet whether the user was accepted. A controller that is gone counts
    // as a refusal.
    userPickerSheet_->setContinueBlock(
        [weak](const std::shared_ptr<PliroUser> &user, PMUserPickerSheet &sheet) {
            auto self = weak.lock();
            return self && self->acceptDirectMessageUser(user, sheet);
        });
    userPickerSheet_->setAccount(selectedAccount());
    userPickerSheet_->showInWindow(window);
}

bool KQComposeWindowController::acceptDirectMessageUser(const std::shared_ptr<PliroUser> &user,
                                                        PMUserPickerSheet &sheet) {
    // No user chosen is refused without an alert.
    if (!user) return false;
    // Only a user who follows this account can receive the message. The composition gets the
    // recipient for sending and the window gets it for display, so both have to be set.
    if (user->followMe()) {
        if (auto c = composition()) c->setDirectMessageUser(user);
        if (auto w = composeWindow()) w->setDirectMessageUser(user);
        return true;
    }
    // The name comes from the service, so it is cut to a bounded single line before it goes into
    // the alert's texts.
    const QString name = foundation::boundedLine(user->screenName(), foundation::kMaximumQuotedLength);
    pickerAlert_ = toolkit::Alert::create(
        foundation::localized("Can not send message to %@").replace(QStringLiteral("%@"), name),
        foundation::localized("OK"), QString(),
        foundation::localized("You can only send message to user following you, %@ is not following you")
            .replace(QStringLiteral("%@"), name));
    // The alert hangs from the picker sheet, since the compose window below is already covered by
    // that sheet. The refusal leaves the recipient unset, so another user can be picked.
    pickerAlert_->beginSheetModalForWindow(
        std::static_pointer_cast<toolkit::Window>(sheet.shared_from_this()), std::nullopt, {});
    return false;
}
