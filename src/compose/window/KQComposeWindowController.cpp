/*
 * Ties a compose window to its composition: opens the two together, tracks the account, takes in
 * pictures and drives sending and closing. The creators show the window first, then set the
 * account and the position. Sending goes through sendComposition and its outcome returns to
 * compositionSent; sending_ bars a second send, while fading_ and pendingOutcome_ hold an early
 * outcome until the fade has ended. Success closes the composition on a later turn, failure puts
 * the window back where it stood. Pictures from the panel, a drop or a capture pass through
 * addImageDataToUpload, and menu commands through validateAction.
 */
#include "KQComposeWindowController.h"

#include "Alert.h"
#include "AnimatableProperty.h"
#include "Animator.h"
#include "BasicAnimation.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "KQComposeWindow.h"
#include "KQComposerButton.h"
#include "LocalizedStrings.h"
#include "PMComposition.h"
#include "PUIApplicationDelegate.h"
#include "PUIViewGeometry.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroUploadImage.h"
#include "PliroUser.h"
#include "TextUtils.h"

#include <QFile>
#include <cmath>

#include <QFileDialog>

using foundation::Rect;

// Two steps, because init needs shared_from_this, which works only once a shared pointer owns the
// object. The constructor could not do this work.
std::shared_ptr<KQComposeWindowController> KQComposeWindowController::create() {
    std::shared_ptr<KQComposeWindowController> c(new KQComposeWindowController());
    c->init();
    return c;
}

// The window learns its controller before it is handed to setWindow, and the helpers come last
// because they ask for composeWindow().
void KQComposeWindowController::init() {
    const auto size = defaultWindowSize();
    auto window = KQComposeWindow::create(Rect(0, 0, size.width, size.height));
    auto self = std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    window->setController(self);
    setWindow(window);
    // A sheet that names its rectangle hangs from it (the discard question sits
    // just above the bottom bar).
    window->setSheetPositioner([](toolkit::Window &, toolkit::Window &sheet, const Rect &proposed) {
        // A sheet without an attached rectangle keeps the place the toolkit proposed.
        if (auto r = sheet.attachmentAs<foundation::Box<Rect>>(toolkit::kWindowSheetPositionRect))
            return r->value();
        return proposed;
    });
    std::weak_ptr<KQComposeWindowController> weak = self;
    auto &center = foundation::NotificationCenter::defaultCenter();
    // The null sender means the notification is heard whoever posts it. Accounts may have moved in
    // the list, so the index shown by the window is worked out again from account_.
    accountSetObserver_ = center.addObserver(PliroAccountSetDidChangeNotification, nullptr,
                                             [weak](const foundation::Notification &) {
                                                 if (auto s = weak.lock()) s->accountChanged();
                                             });
    // A new authorization may let waiting pictures go up, so the upload is asked for again for the
    // pictures already in the composition.
    superpowerObserver_ = center.addObserver(PliroAccountSuperpowerAuthorizeStateChangedNotification, nullptr,
                                             [weak](const foundation::Notification &) {
                                                 if (auto s = weak.lock())
                                                     s->uploadImagesWithSelectedAccount();
                                             });
    prepareHandOffs();
}

KQComposeWindowController::~KQComposeWindowController() = default;

// Opens a composition of the given type and returns it even when it got no controller. The
// account, the origin and the initial text are applied after the window is up, since all three go
// through the controller.
std::shared_ptr<PMComposition>
KQComposeWindowController::composeWithType(int64_t type, const QString &initialContent,
                                           const std::shared_ptr<PliroAccount> &account,
                                           foundation::Point origin) {
    auto &documents = toolkit::DocumentController::sharedDocumentController();
    std::shared_ptr<PMComposition> composition;
    // A direct message (type 3) is not opened through the document factory, so its type can be set
    // before its window controllers exist. setDocument looks at the type to decide on the
    // recipient picker, and a type set later would be missed.
    if (type != 3 && documents.hasDefaultDocumentFactory()) {
        composition =
            std::dynamic_pointer_cast<PMComposition>(documents.openUntitledDocumentAndDisplay(true));
        if (composition) composition->setType(type);
    }
    // Reached for a direct message, without a default factory, or when the factory's document is
    // no PMComposition. The order matters: type, registration, controllers, then the windows.
    if (!composition) {
        composition = PMComposition::create();
        composition->setType(type);
        documents.addDocument(composition);
        composition->makeWindowControllers();
        composition->showWindows();
    }
    auto controller = composition->controller();
    if (!controller) return composition;
    controller->setAccount(account);
    if (auto window = controller->composeWindow()) {
        // On the factory's path the type was set after the window was displayed, so the window has
        // to read the composition once more.
        window->compositionDidChange(composition);
        window->setFrameOrigin(origin);
    }
    if (!initialContent.isEmpty())
        controller->setInitialText(initialContent, foundation::Range(initialContent.size(), 0));
    return composition;
}

// Null when there is no window or it is of another class, which is why callers test the result.
std::shared_ptr<KQComposeWindow> KQComposeWindowController::composeWindow() const {
    return std::dynamic_pointer_cast<KQComposeWindow>(window());
}

// Null before a document is set, or when the document is no composition. Callers treat that as
// nothing to do.
std::shared_ptr<PMComposition> KQComposeWindowController::composition() const {
    return std::dynamic_pointer_cast<PMComposition>(document());
}

// account_ remembers the account last set here. selectNextAccount and selectPreviousAccount move
// only the window's index, so account_ and selectedAccount() can differ.
void KQComposeWindowController::setAccount(const std::shared_ptr<PliroAccount> &account) {
    account_ = account;
    accountChanged();
}

void KQComposeWindowController::accountChanged() {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // Translates account_ into a position in the list. An account that is null or no longer listed
    // gives index 0, the first account.
    int64_t index = 0;
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i] == account_) index = int64_t(i);
    if (auto w = composeWindow()) w->setSelectedAccountIndex(index);
    uploadImagesWithSelectedAccount();
}

// Runs when the account is set, when the account list changes and when an authorization changes,
// so the same picture may be handed to beginImageUploadWithAccount several times.
void KQComposeWindowController::uploadImagesWithSelectedAccount() {
    auto c = composition();
    if (!c) return;
    const auto account = selectedAccount();
    for (const auto &image : c->images())
        image->beginImageUploadWithAccount(account);
}

// The window's index decides, not account_. Without a window the index is -1, and that or an index
// past the end of a shortened list falls back to the default account.
std::shared_ptr<PliroAccount> KQComposeWindowController::selectedAccount() const {
    const auto pliro = Pliro::sharedPliro();
    const auto &accounts = pliro->accounts();
    const auto w = composeWindow();
    const int64_t index = w ? w->selectedAccountIndex() : -1;
    if (index >= 0 && index < int64_t(accounts.size())) return accounts[size_t(index)];
    return pliro->defaultAccount();
}

void KQComposeWindowController::selectNextAccount() {
    const auto n = int64_t(Pliro::sharedPliro()->accounts().size());
    auto w = composeWindow();
    if (n == 0 || !w) return;
    // Wraps at the end: with three accounts, index 2 goes to (2 + 1) % 3 = 0. The test for n == 0
    // above keeps the remainder from dividing by zero.
    w->setSelectedAccountIndex((w->selectedAccountIndex() + 1) % n);
}

void KQComposeWindowController::selectPreviousAccount() {
    const auto n = int64_t(Pliro::sharedPliro()->accounts().size());
    auto w = composeWindow();
    if (n == 0 || !w) return;
    // Adding n before the remainder avoids a negative index: with three accounts, index 0 gives (3
    // + 0 - 1) % 3 = 2. The second addition and remainder do the same for an index that was
    // already far below zero.
    w->setSelectedAccountIndex(((n + w->selectedAccountIndex() - 1) % n + n) % n);
}

// Sets the text through the window, which does not count as a change by the person, so the
// composition is not marked dirty here.
void KQComposeWindowController::setInitialText(const QString &text, foundation::Range range) {
    if (auto w = composeWindow()) w->setText(text, range);
}

void KQComposeWindowController::setInitialText(const QString &text) {
    // A null string means no text was given and leaves the window as it is. An empty but non-null
    // string does replace the text.
    if (!text.isNull()) setInitialText(text, initialRange_);
}

// The text as it is sent, taken from the window and not from the composition. Spaces and tabs are
// trimmed from both ends first, then each newline becomes a space: "  a\nb\t" gives "a b".
QString KQComposeWindowController::textToPost() const {
    auto w = composeWindow();
    QString text = w ? w->textToPost() : QString();
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    text = text.mid(from, to - from);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The composition decides by its kind whether it carries pictures. Both the add path and the menu
// rules ask here, so they agree.
bool KQComposeWindowController::canSendImage() const {
    auto c = composition();
    return c && c->canPostImage();
}

// The common entrance for pictures. False means a refusal that ends a batch, true means the caller
// may go on with the next one. Both alerts are sheets that return at once, so the picture that
// raised one is not added later.
bool KQComposeWindowController::addImageDataToUpload(const QByteArray &data) {
    auto c = composition();
    auto w = composeWindow();
    // A direct message, and whatever cannot carry pictures (a key of the add menu
    // may fire in a reply before any menu was validated), refuse silently.
    if (!c || !w || c->directMessageUser() || !canSendImage()) return false;
    // Counts the pictures already there: with a limit of 9, the ninth is added while 8 are present
    // and the tenth meets 9 >= 9 and is refused.
    if (int64_t(c->images().size()) >= c->uploadImageCountLimit()) {
        pictureAlert_ = toolkit::Alert::create(
            foundation::localized("Can not add more images"), foundation::localized("OK"), QString(),
            foundation::localized("You can only upload no more than %ld images")
                .replace(QStringLiteral("%ld"), QString::number(c->uploadImageCountLimit())));
        pictureAlert_->beginSheetModalForWindow(w, std::nullopt, {});
        return false;
    }
    const auto account = selectedAccount();
    // One picture needs no authorization, a second one does. Without an account this question is
    // skipped.
    if (account && !account->superpowerAuthorized() && !c->images().empty()) {
        pictureAlert_ = toolkit::Alert::create(
            foundation::localized("Superpower Authorize Required"),
            foundation::localized("Authorize Superpower"), foundation::localized("Cancel"),
            foundation::localized(
                "You need authorize superpower to upload more images, would you like to authorize now?"));
        std::weak_ptr<PliroAccount> weakAccount = account;
        // The alert may outlive the account, so it is held weakly and checked again when the
        // button is pressed. Authorizing does not add the refused picture; it has to be chosen
        // again.
        pictureAlert_->beginSheetModalForWindow(w, std::nullopt, [weakAccount](int code) {
            auto a = weakAccount.lock();
            if (code != toolkit::Alert::DefaultReturn || !a) return;
            if (auto *d = PUIApplicationDelegate::currentDelegate())
                d->startSuperpowerAuthorizationForAccount(a);
        });
        return false;
    }
    c->setDirty(true);
    // Data that makes no picture adds nothing and is no refusal: the files after it
    // in a choice or a drop still come in.
    auto image = PliroUploadImage::imageWithImageData(data);
    if (!image) return true;
    // The composition takes the picture before the window shows it and the upload begins, so a
    // later change of account finds it in images() and can start its upload again.
    c->addUploadImage(image);
    w->addImage(image);
    image->beginImageUploadWithAccount(account);
    return true;
}

// Stops at the first refusal, so a drop of many pictures past the limit raises one alert and not
// one for each picture.
void KQComposeWindowController::textViewDidReceiveDragedImageDatas(KQComposeTextView &,
                                                                   const QList<QByteArray> &datas) {
    for (const QByteArray &data : datas)
        if (!addImageDataToUpload(data)) break;
}

void KQComposeWindowController::setDocument(const std::shared_ptr<toolkit::Document> &document) {
    // The base class goes first, because composition() and what is called below read the document
    // it stores. A document that is no composition ends the work here.
    toolkit::WindowController::setDocument(document);
    auto c = std::dynamic_pointer_cast<PMComposition>(document);
    if (!c) return;
    initialRange_ = foundation::Range(initialText_.size(), 0);
    setInitialText(c->text());
    auto w = composeWindow();
    if (w) w->compositionDidChange(c);
    // A composition that comes with its own text (a quick reply) keeps it: the
    // prefix would replace what was typed.
    auto comment = std::dynamic_pointer_cast<PliroComment>(c->replyToStatus());
    const auto author = comment ? comment->user() : nullptr;
    const QString name = author ? author->screenName() : QString();
    // A name past the one-line bound names nobody: no prefix then.
    if (comment && c->text().isEmpty() && name.size() <= foundation::kMaximumLineLength) {
        // The caret goes behind the prefix. For the name "ann" it is 3 + 3 + 1 = 7 characters
        // long, giving the range (7, 0).
        const QString prefix = QStringLiteral("回复@%1:").arg(name);
        setInitialText(prefix, foundation::Range(prefix.size(), 0));
    }
    scheduleUserPickerIfNeeded();
}

// Work that needs the window on screen waits for the next turn. The code that opened it can finish
// placing it and choosing its pointer first, as openBesideRow does.
void KQComposeWindowController::showWindow() {
    toolkit::WindowController::showWindow();
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    foundation::dispatch::mainAsync([weak] {
        if (auto self = weak.lock())
            if (auto w = self->composeWindow()) w->windowDidFinishDisplaying();
    });
}

// The pointer is a window of its own, so it is taken away before the compose window closes.
void KQComposeWindowController::close() {
    if (auto w = composeWindow()) w->dissociateNipple();
    toolkit::WindowController::close();
}

// The close the person asks for, unlike close(), which asks nothing. An unedited composition
// closes at once and an edited one asks first.
void KQComposeWindowController::performClose() {
    auto c = composition();
    if (!c) {
        close();
        return;
    }
    // The observer goes before the search stops, so a notification sent by the stopping does not
    // reach a window about to close.
    if (c->isLocating()) {
        locatingObserver_.reset();
        c->stopRefreshLocation();
    }
    if (!c->isDirty()) {
        close();
        return;
    }
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    // The answer may come after this method has returned, so the controller is held weakly and
    // closes only when told to.
    c->canClose([weak](bool shouldClose) {
        if (auto self = weak.lock(); self && shouldClose) self->close();
    });
}

// Completion follows the text at each change. From here on the composition counts as edited, and
// performClose will ask before discarding it.
void KQComposeWindowController::textDidChange() {
    updateAutoCompleteItems();
    if (auto c = composition()) c->setDirty(true);
}

// One button with three meanings, tested in this order: stop a running search, remove a location
// already found, or start a search.
void KQComposeWindowController::locationButtonPressed() {
    auto c = composition();
    auto w = composeWindow();
    if (!c) return;
    if (c->isLocating()) {
        locatingObserver_.reset();
        c->stopRefreshLocation();
    } else if (c->hasLocation()) {
        c->removeLocation();
    } else {
        std::weak_ptr<KQComposeWindow> weakWindow = w;
        // Listens to this composition alone, so another window's search does not touch this
        // button. The observer is in place before the search starts, in case it ends at once.
        locatingObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
            PMCompositionDidFinishLocatingNotification, c, [weakWindow](const foundation::Notification &) {
                if (auto win = weakWindow.lock()) win->updatePOIButton();
            });
        c->refreshLocation();
    }
    // Shows the new state straight away; the observer brings the later one when the search ends.
    if (w) w->updatePOIButton();
}

void KQComposeWindowController::alsoReplyButtonPressed() {
    auto c = composition();
    // The toggle needs a status to act on, so a plain composition with neither a reply nor a
    // repost ignores it.
    if (!c || (!c->retweetingStatus() && !c->replyToStatus())) return;
    std::shared_ptr<PliroBaseStatus> target = c->replyToStatus();
    // A comment cannot be reposted itself, so the target becomes the status the comment belongs
    // to.
    if (auto comment = std::dynamic_pointer_cast<PliroComment>(target)) target = comment->replyToStatus();
    // A reply switches its repost half: replying to S without a repost, the first press sets the
    // reposted status to S and the second clears it.
    if (c->type() == 1) {
        c->setRetweetingStatus(c->retweetingStatus() == target ? nullptr : target);
    } else if (c->type() == 2) {
        // A repost switches its comment half. With S reposted and no reply set, the target is null
        // and the reply becomes S; on the next press both are S and the reply is cleared.
        if (c->retweetingStatus() == target)
            c->setReplyToStatus(nullptr);
        else
            c->setReplyToStatus(c->retweetingStatus());
    }
    if (auto w = composeWindow()) w->updateAlsoReplyButton();
}

// --- creators ---------------------------------------------------------------------------------

std::shared_ptr<KQComposeWindowController>
KQComposeWindowController::openComposition(const std::shared_ptr<PMComposition> &composition,
                                           const std::shared_ptr<PliroAccount> &account) {
    // The common opening for replies, reposts, messages and silent sends. The caller has set the
    // type and the target by now, because setDocument reads them to choose the prefix or the
    // picker.
    if (!composition) return nullptr;
    toolkit::DocumentController::sharedDocumentController().addDocument(composition);
    composition->makeWindowControllers();
    composition->showWindows();
    auto controller = composition->controller();
    if (controller) controller->setAccount(account);
    return controller;
}

namespace {

// Opens the composition next to the row it came from. Without a direction no pointer is asked for.
// The composition is returned even when no controller was made.
std::shared_ptr<PMComposition> openBesideRow(const std::shared_ptr<PMComposition> &composition,
                                             const std::shared_ptr<PliroAccount> &account,
                                             foundation::Point topLeft,
                                             std::optional<int64_t> nippleDirection) {
    auto controller = KQComposeWindowController::openComposition(composition, account);
    if (!controller) return composition;
    if (nippleDirection) controller->showNippleWithDirection(*nippleDirection);
    controller->placeWindowAtTopLeft(topLeft);
    return composition;
}

} // namespace

// A reply is type 1. The status may be a comment, in which case setDocument adds the prefix with
// the author's name.
std::shared_ptr<PMComposition>
KQComposeWindowController::replyToStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                         const std::shared_ptr<PliroAccount> &account,
                                         foundation::Point topLeft, int64_t nippleDirection) {
    auto composition = PMComposition::create();
    composition->setType(1);
    composition->setReplyToStatus(status);
    return openBesideRow(composition, account, topLeft, nippleDirection);
}

// A repost is type 2. Its target is the reposted status, and the reply stays unset until the
// person switches it on.
std::shared_ptr<PMComposition>
KQComposeWindowController::repostStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                        const std::shared_ptr<PliroAccount> &account,
                                        foundation::Point topLeft, int64_t nippleDirection) {
    auto composition = PMComposition::create();
    composition->setType(2);
    composition->setRetweetingStatus(status);
    return openBesideRow(composition, account, topLeft, nippleDirection);
}

// The recipient is set before the window opens, so scheduleUserPickerIfNeeded finds it and shows
// no picker. A null user leaves the choice to the picker.
std::shared_ptr<PMComposition> KQComposeWindowController::sendMessageToUser(
    const std::shared_ptr<PliroUser> &user, const std::shared_ptr<PliroAccount> &account,
    foundation::Point topLeft, std::optional<int64_t> nippleDirection) {
    auto composition = PMComposition::create();
    composition->setType(3);
    composition->setDirectMessageUser(user);
    return openBesideRow(composition, account, topLeft, nippleDirection);
}

std::shared_ptr<PMComposition>
KQComposeWindowController::sendMessageToUser(const std::shared_ptr<toolkit::View> &view,
                                             const std::shared_ptr<PliroUser> &user,
                                             const std::shared_ptr<PliroAccount> &account) {
    // The window's place comes from the view the request started in. Without a view it is the
    // default point, and no pointer is shown in either case.
    const foundation::Point at = view ? PUIViewGeometry::compositionWindowPoint(*view) : foundation::Point();
    return sendMessageToUser(user, account, at, std::nullopt);
}

// Sends a finished composition without the fade. The window still exists, since a failure has to
// bring it back with the text and the error.
std::shared_ptr<KQComposeWindowController>
KQComposeWindowController::sendCompositionSilently(const std::shared_ptr<PMComposition> &composition,
                                                   const std::shared_ptr<PliroAccount> &account) {
    auto controller = openComposition(composition, account);
    if (!controller) return nullptr;
    if (auto w = controller->composeWindow()) {
        // Centred first, because postSliently remembers this origin and a failure restores it.
        // Rounding down keeps whole coordinates: a centre of 960 and a width of 401 give 759.5, so
        // 759.
        const Rect screen = w->screenVisibleFrame();
        const Rect f = w->frame();
        w->setFrameOrigin(foundation::Point(std::floor(screen.midX() - f.width() / 2),
                                            std::floor(screen.midY() - f.height() / 2)));
    }
    controller->postSliently();
    return controller;
}

// Origins are at the lower left with y growing upwards, so the height is taken off: top left (100,
// 500) and a height of 200 give the origin (100, 300). The window needs its final height by then.
void KQComposeWindowController::placeWindowAtTopLeft(foundation::Point topLeft) {
    if (auto w = composeWindow())
        w->setFrameOrigin(foundation::Point(topLeft.x, topLeft.y - w->frame().height()));
}

void KQComposeWindowController::showNippleWithDirection(int64_t direction) {
    auto w = composeWindow();
    if (!w) return;
    // Only records the wish and the side. The pointer window itself is not made here.
    w->setShouldShowNipple(true);
    w->setNippleDirection(direction);
}

// --- sending ------------------------------------------------------------------------------------

namespace {

// The fade of a sent window: its y origin and its opacity together.
toolkit::AnimatableProperty windowOriginYAndAlpha() {
    return toolkit::AnimatableProperty(
        QStringLiteral("originYAndAlpha"),
        [](foundation::Object &t) {
            // The animation has to be added with a window as its target, since the cast is not
            // checked.
            auto &w = static_cast<toolkit::Window &>(t);
            return toolkit::AnimatableProperty::Values{w.frame().origin.y, w.alphaValue()};
        },
        [](foundation::Object &t, const toolkit::AnimatableProperty::Values &v) {
            auto &w = static_cast<toolkit::Window &>(t);
            if (v.size() < 2) return;
            // The x coordinate is read afresh at each step, so the animation changes the height
            // alone.
            w.setFrameOrigin(foundation::Point(w.frame().origin.x, v[0]));
            w.setAlphaValue(v[1]);
        },
        0.001);
}

// Names the fade on the window, so restoreAfterFailure can remove the very animation that post
// added.
const QString kFadeKey = QStringLiteral("composeSentFade");

} // namespace

// The rule shared by the send command and post. A running send is looked for in both the
// controller's flag and the composition, and a closed composition or an empty account list also
// rules sending out.
bool KQComposeWindowController::canPost() const {
    auto c = composition();
    auto w = composeWindow();
    if (!c || !w || c->isClosed() || sending_ || c->isSending()) return false;
    if (Pliro::sharedPliro()->accounts().empty()) return false;
    // Not under a sheet (the error of the last send, a refused picture).
    return w->postButton()->isEnabled() && !w->attachedSheet();
}

void KQComposeWindowController::sendComposition() {
    auto c = composition();
    if (!c) return;
    // The composition gets the window's current text just before it goes out, trimmed and on one
    // line.
    c->setText(textToPost());
    auto self = std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    // The callback and both members are set before the send, because the outcome may arrive before
    // sendFromAccount returns. sending_ set afterwards would then stay true and block further
    // sends.
    c->setDidSendCallback(PLIRO_CALLBACK(self, &KQComposeWindowController::compositionSent, nullptr));
    sending_ = true;
    // Remembered for handleOutcome, since another account may be selected by the time the outcome
    // is there.
    sendingAccount_ = selectedAccount();
    c->sendFromAccount(selectedAccount());
}

// Sends with the fade. canPost is asked again here, so a call that comes from elsewhere than the
// menu follows the same rule.
void KQComposeWindowController::post() {
    auto w = composeWindow();
    auto c = composition();
    if (!w || !c || !canPost() || !selectedAccount()) return;
    // Gone for good: a pointer still to come would appear beside an invisible window.
    w->setShouldShowNipple(false);
    w->dissociateNipple();
    // The place to return to after a failure has to be read before the fade begins to move the
    // window.
    originBeforeSend_ = w->frame().origin;
    // Set before sending, so that even an immediate outcome is kept in pendingOutcome_. An outcome
    // left from an earlier send is dropped for the same reason.
    fading_ = true;
    pendingOutcome_.reset();
    sendComposition();
    // The fade never blocks: an outcome arriving meanwhile waits for its end.
    auto fade = toolkit::BasicAnimation::make(windowOriginYAndAlpha(), {originBeforeSend_.y + 30, 0.0}, 0.2,
                                              toolkit::AnimationCurve::Linear);
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    fade->setCompletion([weak](bool) {
        if (auto self = weak.lock()) self->finishFade();
    });
    toolkit::Animator::shared().addAnimation(fade, w, kFadeKey);
}

void KQComposeWindowController::finishFade() {
    // Lets the end of the fade count once; a second call finds the flag cleared and leaves the
    // outcome alone.
    if (!fading_) return;
    fading_ = false;
    // The key status is given away before the outcome is handled, because a failure makes this
    // window key again and would otherwise lose it at once.
    if (auto w = composeWindow()) resignKey(*w);
    if (pendingOutcome_) {
        // Copied and cleared before it is handled, so nothing that handling sets off can find the
        // same outcome a second time.
        const foundation::ObjectRef outcome = *pendingOutcome_;
        pendingOutcome_.reset();
        handleOutcome(outcome);
    }
}

void KQComposeWindowController::resignKey(toolkit::Window &w) {
    // When the person has already moved to another window, the focus is left there.
    if (!w.isKeyWindow()) return;
    // The person goes back to the main window; the invisible one takes no keys.
    auto *d = PUIApplicationDelegate::currentDelegate();
    auto main = d ? d->mainWindow() : nullptr;
    if (main && main.get() != &w && main->isVisible()) main->makeKeyAndOrderFront();
    // Tells the window itself that it is no longer active, also when there is no visible main
    // window to take over.
    w.widgetActivationChanged(false);
}

// Sends without animation and so without pendingOutcome_: compositionSent handles the outcome
// directly. The send button and an attached sheet are not looked at, unlike in canPost.
void KQComposeWindowController::postSliently() {
    auto w = composeWindow();
    auto c = composition();
    if (!w || !c || c->isSending() || sending_ || !selectedAccount()) return;
    // Gone for good: a pointer still to come would appear beside an invisible window.
    w->setShouldShowNipple(false);
    w->dissociateNipple();
    // The frame is kept before the jump by 30, so a failure brings the window back to the place it
    // had and not to the raised one.
    originBeforeSend_ = w->frame().origin;
    Rect f = w->frame();
    f.origin.y += 30;
    w->setFrame(f, false);
    // Invisible before sending: a refusal may come back before the send returns.
    w->setAlphaValue(0);
    sendComposition();
}

void KQComposeWindowController::compositionSent(const foundation::ObjectRef &result,
                                                const foundation::ObjectRef &) {
    auto c = composition();
    // Cleared before the checks below, so the person can send again after a failure.
    sending_ = false;
    // Only an open composition hears its outcome.
    if (!c || c->isClosed()) return;
    // While the window fades, the outcome waits for finishFade. Restoring the window now would
    // work against the running animation.
    if (fading_) {
        pendingOutcome_ = result;
        return;
    }
    handleOutcome(result);
}

void KQComposeWindowController::handleOutcome(const foundation::ObjectRef &result) {
    auto c = composition();
    // Asked again because the composition may have been closed while the outcome waited for the
    // fade.
    if (!c || c->isClosed()) return;
    // An outcome that is no PliroRequestError counts as success, a null one included.
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        restoreAfterFailure(error->message());
        return;
    }
    // The service counts no news for one's own status: its timeline is asked now.
    if (auto sender = sendingAccount_.lock(); sender && (c->type() == 0 || c->type() == 2))
        if (auto stream = sender->timelineStream()) stream->loadNewer();
    // Closed on a later turn: the sender's handler is still on the stack.
    std::weak_ptr<PMComposition> weak = c;
    // The composition is held weakly and tested once more, as it may be closed or gone before that
    // turn comes.
    foundation::dispatch::mainAsync([weak] {
        if (auto composition = weak.lock(); composition && !composition->isClosed()) composition->close();
    });
}

void KQComposeWindowController::restoreAfterFailure(const QString &message) {
    auto w = composeWindow();
    auto c = composition();
    if (!w || !c) return;
    // The text was not sent, so it counts as edited and closing the window asks before discarding
    // it.
    c->setDirty(true);
    // Removed first, since an animation still running would overwrite the origin and the opacity
    // restored below.
    toolkit::Animator::shared().removeAnimation(w.get(), kFadeKey);
    w->setFrameOrigin(originBeforeSend_);
    w->setAlphaValue(1);
    w->makeKeyAndOrderFront();
    // Shown after the window is visible and key again, as the sheet hangs from it. While it is up
    // canPost refuses, so the next try waits until the error is dismissed.
    errorAlert_ = toolkit::Alert::create(foundation::localized("There was an error posting your message"),
                                         foundation::localized("OK"), QString(), message);
    errorAlert_->beginSheetModalForWindow(w, std::nullopt, {});
}

// --- the open panel -------------------------------------------------------------------------------

namespace {
// One switch for the whole program, read each time a panel is made.
bool gNativeOpenPanel = true;
}

void KQComposeWindowController::setNativeOpenPanelAllowed(bool allowed) {
    gNativeOpenPanel = allowed;
}

QFileDialog *KQComposeWindowController::openPanel() const {
    return openPanel_;
}

void KQComposeWindowController::selectLocalImage() {
    auto w = composeWindow();
    // One panel at a time: a second request while one is open does nothing.
    if (!w || !w->widget() || openPanel_) return;
    auto *panel = new QFileDialog(w->widget());
    // The panel deletes itself when it closes, whether files were chosen or not, so nothing here
    // frees it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks this compose window alone; the program's other windows stay usable.
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, foundation::localized("Select"));
    // Several only where more than one picture can be sent: the account last set.
    const bool several = account_ && account_->superpowerAuthorized();
    panel->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel->setNameFilter(foundation::localized("Images") +
                         QStringLiteral(" (*.png *.PNG *.jpg *.JPG *.JPEG *.jpeg *.gif *.GIF)"));
    if (!gNativeOpenPanel) panel->setOption(QFileDialog::DontUseNativeDialog, true);
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    // The panel is also the connection's context, so the connection ends with it. The controller
    // is held weakly, since it may go while the panel is open.
    QObject::connect(panel, &QFileDialog::filesSelected, panel, [weak](const QStringList &files) {
        auto self = weak.lock();
        if (!self) return;
        for (const QString &path : files) {
            QFile file(path);
            // A file that went or cannot be read is skipped.
            if (!file.open(QIODevice::ReadOnly)) continue;
            // A refusal ends the loop, so files after the limit are not read and no second alert
            // appears.
            if (!self->addImageDataToUpload(file.readAll())) break;
        }
    });
    openPanel_ = panel;
    // Returns at once; the chosen files arrive through the connection above.
    panel->open();
}

// --- menu commands --------------------------------------------------------------------------------

bool KQComposeWindowController::respondsToAction(const QString &action) const {
    // Tells which commands belong to this controller, whether or not they are possible now.
    // validateAction decides that, and the names in both lists and in performAction have to agree.
    return action == QLatin1String("post") || action == QLatin1String("selectNextAccount") ||
           action == QLatin1String("selectPreviousAccount") || action == QLatin1String("performClose") ||
           action == QLatin1String("capture") || action == QLatin1String("selectLocalImage");
}

void KQComposeWindowController::performAction(const QString &action, QAction *) {
    // Checked again at the moment of the command, because a key may fire it without a menu having
    // been validated before.
    if (!validateAction(action)) return;
    if (action == QLatin1String("post"))
        post();
    else if (action == QLatin1String("selectNextAccount"))
        selectNextAccount();
    else if (action == QLatin1String("selectPreviousAccount"))
        selectPreviousAccount();
    else if (action == QLatin1String("performClose"))
        performClose(); // the discard question for an edited text
    else if (action == QLatin1String("capture"))
        captureImage();
    else if (action == QLatin1String("selectLocalImage"))
        selectLocalImage();
}

// A menu item carries its command in its object name, so an item without one of the known names is
// disabled.
bool KQComposeWindowController::validateMenuItem(QAction &item) const {
    return validateAction(item.objectName());
}

bool KQComposeWindowController::validateAction(const QString &action) const {
    if (action == QLatin1String("post")) {
        // The send button's own rule, and only in the key window.
        auto w = composeWindow();
        return w && w->isKeyWindow() && canPost();
    }
    // With a single account there is nothing to switch to.
    if (action == QLatin1String("selectNextAccount") || action == QLatin1String("selectPreviousAccount"))
        return Pliro::sharedPliro()->accounts().size() > 1;
    if (action == QLatin1String("performClose")) return true;
    // The add menu's items, as that menu enables them.
    if (action == QLatin1String("selectLocalImage")) return canSendImage();
    if (action == QLatin1String("capture")) return canSendImage() && canCaptureScreen();
    // An unknown command is refused, so a new one does nothing until it has its rule here.
    return false;
}
