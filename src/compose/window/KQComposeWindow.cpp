/*
 * Builds the borderless compose window, fits its height to the text and keeps the big number and
 * the Send button in step with what is typed. A change in the text view arrives at
 * textViewDidChange(), which resizes the window, restyles and counts the text, and then tells the
 * controller. Sending, closing, pictures and menu actions are passed to the controller, which also
 * supplies the composition that sets the limit and the buttons shown. A window is made by
 * create(), then given its controller, and only then told of its composition. The small pointer at
 * its side is a separate window that is opened and closed along with it.
 */
#include "KQComposeWindow.h"

#include "AnimatableProperty.h"
#include "Animator.h"
#include "BasicAnimation.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "ImageView.h"
#include "KQComposeArtwork.h"
#include "KQComposeAvatarView.h"
#include "KQComposeBackground.h"
#include "KQComposeBackgroundView.h"
#include "KQComposeCountLabel.h"
#include "KQComposeWindowController.h"
#include "KQComposerButton.h"
#include "Label.h"
#include "LocalizedStrings.h"
#include "PMComposeAttachmentList.h"
#include "PMComposition.h"
#include "PUIAttributedText.h"
#include "PliroComment.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "ViewAnimation.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using foundation::Point;
using foundation::Rect;

namespace {

// The text area never asks for less than this, so without the attachment strip the smallest window
// is 68 + 56 + 10 = 134 high.
constexpr double kMinimumTextHeight = 68;
// What the strip adds to the height. The list itself is 44 high from y = 56 and ends at 100; the
// text then starts at 56 + 52 = 108, which leaves a gap of 8.
constexpr double kStripHeight = 52;

// Weak, so the list keeps no window alive. The vector is never destroyed, so it can still be used
// while the program shuts down.
std::vector<std::weak_ptr<KQComposeWindow>> &registry() {
    static auto &windows = *new std::vector<std::weak_ptr<KQComposeWindow>>();
    return windows;
}

QColor white(double w, double a = 1) {
    QColor c = QColor::fromRgbF(float(w), float(w), float(w));
    c.setAlphaF(float(a));
    return c;
}

// The status a reply target stands for: a comment's commented status.
std::shared_ptr<PliroBaseStatus> replyTargetStatus(const PMComposition &c) {
    auto target = c.replyToStatus();
    if (auto comment = std::dynamic_pointer_cast<PliroComment>(target)) return comment->replyToStatus();
    return target;
}

} // namespace

std::shared_ptr<KQComposeWindow> KQComposeWindow::create(const Rect &contentRect) {
    std::shared_ptr<KQComposeWindow> w(new KQComposeWindow());
    // Separate from the constructor because build() uses shared_from_this(), which works only once
    // a shared_ptr owns the window.
    w->build(contentRect);
    auto &all = registry();
    // Entries of windows that are gone are dropped here, when the next one is made; until then
    // composeWindows() skips them.
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto &x) { return x.expired(); }), all.end());
    all.push_back(w);
    return w;
}

// The pointer is a window of its own and has to be closed explicitly.
KQComposeWindow::~KQComposeWindow() {
    dissociateNipple();
}

// The result holds strong references, so the windows stay alive while a caller goes through them,
// even if closing something releases one.
std::vector<std::shared_ptr<KQComposeWindow>> KQComposeWindow::composeWindows() {
    std::vector<std::shared_ptr<KQComposeWindow>> out;
    for (const auto &w : registry())
        if (auto s = w.lock()) out.push_back(s);
    return out;
}

void KQComposeWindow::dissociateAllNipples() {
    for (const auto &w : composeWindows())
        w->dissociateNipple();
}

// Needs the root view to be set already, so build() calls it only after setRootView().
std::shared_ptr<KQComposerButton> KQComposeWindow::makeBarButton(const Rect &frame) {
    auto b = std::make_shared<KQComposerButton>(frame);
    rootView()->addSubview(b);
    return b;
}

// Coordinates are y up: the buttons sit at y = 10, the text starts at 56 and ends 10 below the
// top, and the avatar is placed from the top edge. sizeWindowToFitTextViewAnimated() repeats these
// numbers for later sizes, so both places have to change together.
void KQComposeWindow::build(const Rect &contentRect) {
    setUp(contentRect, Borderless);
    setHasShadow(true);
    setLevel(Level::Floating);
    const auto self = std::static_pointer_cast<KQComposeWindow>(shared_from_this());
    setRootView(std::make_shared<KQComposeBackgroundView>(
        Rect(0, 0, contentRect.width(), contentRect.height()), self));
    // After the root view, which takes the radius and clips to it.
    setCornerRadius(10);
    auto root = rootView();
    root->setMovesWindowWhenDragged(true);
    const double W = contentRect.width(), H = contentRect.height();
    std::weak_ptr<KQComposeWindow> weak = std::static_pointer_cast<KQComposeWindow>(shared_from_this());

    // Behind the text view, so the text is typed over the big number.
    countLabel_ = std::make_shared<KQComposeCountLabel>(Rect(70, 46, W - 57, 76));
    countLabel_->setFont(toolkit::Font::systemFont(88));
    countLabel_->setTextColor(white(0.88));
    // The label runs from 70 to 70 + W - 57 = W + 13, so its right edge lies 13 beyond the
    // window's, and the number is aligned to that edge.
    countLabel_->setAlignment(toolkit::TextAlignment::Right);
    countLabel_->setLineBreakMode(toolkit::LineBreakMode::Clip);
    root->addSubview(countLabel_);

    textView_ = std::make_shared<KQComposeTextView>(Rect(70, 56, W - 80, H - 66));
    // The text view has two delegates: the window hears of text changes, while the controller, set
    // in setController(), gets pictures and completion keys.
    textView_->setDelegate(std::static_pointer_cast<toolkit::TextViewDelegate>(
        std::static_pointer_cast<KQComposeWindow>(shared_from_this())));
    root->addSubview(textView_);
    textView_->textEdit();

    avatarView_ = std::make_shared<KQComposeAvatarView>(Rect(10, H - 60, 50, 50));
    root->addSubview(avatarView_);

    postButton_ = makeBarButton(Rect(W - 90, 10, 80, 26));
    postButton_->setTitle(foundation::localized("composer_send_key"));
    // Stays off until refreshCountLabelWithCount() has judged the text.
    postButton_->setEnabled(false);
    postButton_->setShouldInset(true);
    postButton_->setIsDefaultButton(true);
    // The window owns the button and the button owns this closure, so the closure holds the window
    // weakly. A strong pointer would keep both alive for good. The other buttons do the same.
    postButton_->addAction([weak](toolkit::Control &) {
        if (auto self = weak.lock())
            if (auto c = self->controller()) c->post();
    });

    cancelButton_ = makeBarButton(Rect(10, 10, 70, 26));
    cancelButton_->setTitle(foundation::localized("Cancel"));
    cancelButton_->addAction([weak](toolkit::Control &) {
        if (auto self = weak.lock()) self->performClose();
    });

    addButton_ = makeBarButton(Rect(W - 127, 10, 30, 26));
    addButton_->setImage(KQComposeArtwork::image(QStringLiteral("composer-add.png")));
    addButton_->setHasAction(false);
    // The menu is made when it first pops up: most windows never show it.
    addButton_->setMenuFactory([weak] {
        auto addMenu = std::make_shared<QMenu>();
        addMenu->setObjectName(QStringLiteral("addMenu"));
        QAction *captureItem = addMenu->addAction(foundation::localized("Capture Screen"));
        // performComposeKeyEquivalent() handles the same two shortcuts by key code, so a change
        // here needs one there.
        captureItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        // The item is its own context object, so the connection ends when the item is deleted.
        QObject::connect(captureItem, &QAction::triggered, captureItem, [weak] {
            if (auto self = weak.lock()) self->capture();
        });
        QAction *selectItem = addMenu->addAction(foundation::localized("Select Image"));
        selectItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
        QObject::connect(selectItem, &QAction::triggered, selectItem, [weak] {
            if (auto self = weak.lock()) self->selectLocalImage();
        });
        // Items are enabled while the composition can take pictures.
        QObject::connect(addMenu.get(), &QMenu::aboutToShow, addMenu.get(), [weak, captureItem, selectItem] {
            // Worked out each time the menu opens, since the controller and its composition can
            // change after the menu is made. The two items belong to the menu, so the captured
            // pointers last as long as this connection.
            auto self = weak.lock();
            auto c = self ? self->controller() : nullptr;
            // False without a controller, and then the && below keeps c from being used.
            const bool can = c && c->canSendImage();
            // Without an installed capture tool the item stays off and says which to install.
            captureItem->setEnabled(can && c->canCaptureScreen());
            captureItem->setToolTip(c ? c->captureScreenToolTip() : QString());
            selectItem->setEnabled(can);
        });
        // QMenu shows no tool tips by default, and the capture item's explanation is given in one.
        addMenu->setToolTipsVisible(true);
        return addMenu;
    });

    emojiButton_ = makeBarButton(Rect(W - 163, 10, 30, 26));
    emojiButton_->setImage(KQComposeArtwork::image(QStringLiteral("composer-emoji")));
    emojiButton_->addAction([weak](toolkit::Control &) {
        if (auto self = weak.lock())
            if (auto c = self->controller()) c->toggleEmotionPopover();
    });

    addButton_->setToolTipText(foundation::localized("Add"));
    emojiButton_->setToolTipText(foundation::localized("Emoticons"));

    // The pointer comes once the window has settled; the timer dies with the window.
    nippleTimer_ = foundation::Timer::scheduled(0.3, false, [weak](foundation::Timer &) {
        if (auto self = weak.lock()) self->constructNippleIfNeeded();
    });
}

// Call before compositionDidChange(), which reads the limit through the controller and gives it
// the initial quotation. Until it is set the limit is 140 and closing closes the window directly.
void KQComposeWindow::setController(const std::shared_ptr<KQComposeWindowController> &controller) {
    controller_ = controller;
    textView_->setComposeDelegate(controller);
    avatarView_->setController(controller);
}

QString KQComposeWindow::textToPost() {
    return textView_->rawText();
}

int64_t KQComposeWindow::selectedAccountIndex() const {
    return avatarView_->selectedAccountIndex();
}

void KQComposeWindow::setSelectedAccountIndex(int64_t index) {
    avatarView_->setSelectedAccountIndex(index);
}

void KQComposeWindow::setDirectMessageUser(const std::shared_ptr<PliroUser> &user) {
    avatarView_->setDirectMessageUser(user);
    // A recipient makes the composition a direct message, with its own limit.
    updateTextAttribute();
}

void KQComposeWindow::setComposeButtonTitle(const QString &title) {
    postButton_->setTitle(title);
}

// The text view does not report text set by the program, so the count and the Send button are
// refreshed here.
void KQComposeWindow::setText(const QString &text, foundation::Range selection) {
    textView_->setText(text, selection);
    updateTextAttribute();
}

// The order matters: restyle() makes sure each line has its link adjustment, which
// weightedLength() then adds up.
void KQComposeWindow::updateTextAttribute() {
    textView_->restyle();
    refreshCountLabelWithCount(textView_->weightedLength());
}

// With a limit of 140, a total of 140 leaves 0 and Send stays on; a total of 150 shows -10 in the
// reddish colour and turns Send off.
void KQComposeWindow::refreshCountLabelWithCount(int64_t total) {
    auto c = controller();
    auto composition = c ? c->composition() : nullptr;
    const int64_t limit = composition ? composition->characterLimit() : 140;
    const int64_t remaining = limit - total;
    // The big number is drawn again only when it or its colour changes: half the
    // keys typed leave the count where it was.
    const QString number = QString::number(remaining);
    if (countLabel_->text() != number) countLabel_->setText(number);
    const QColor colour = remaining < 0 ? QColor(252, 212, 215) : white(0.88);
    if (countLabel_->style().color != colour) countLabel_->setTextColor(colour);
    postButton_->setEnabled(remaining >= 0);
    // Comes after the line above, which would enable Send for an empty text. An empty text can be
    // sent only if the composition says that it needs no input.
    if (total == 0 && (!composition || composition->requiresUserInput())) postButton_->setEnabled(false);
}

// With the strip showing, the number moves up by 38 and its frame grows by 14.
Rect KQComposeWindow::countLabelFrame() const {
    const double W = frame().width();
    return showingAttachmentList_ ? Rect(70, 84, W - 57, 90) : Rect(70, 46, W - 57, 76);
}

// The top edge stays where it is and the window grows downwards. With a text height of 100 and the
// strip showing, the window becomes 100 + 56 + 52 + 10 = 218 high, and the text view gets 218 - 66
// - 52 = 100 again.
void KQComposeWindow::sizeWindowToFitTextViewAnimated(bool animated) {
    const double h = textView_->fittingHeight();
    const double extra = showingAttachmentList_ ? kStripHeight : 0;
    const Rect current = frame();
    double height = std::max(h, kMinimumTextHeight) + 56 + extra + 10;
    // Never past the bottom of the screen: the text scrolls instead, and Send
    // and Cancel stay reachable.
    const Rect visible = screenVisibleFrame();
    // The space from the window's fixed top edge to the bottom of the usable screen. With 200
    // there and a text of 300, the wanted 366 is cut to 200 and the text view gets 134.
    const double room = current.maxY() - visible.minY();
    const double smallest = kMinimumTextHeight + 56 + extra + 10;
    // No limit is applied when the screen's size is unknown, or when even the smallest window
    // would not fit below the top edge.
    if (visible.height() > 0 && room >= smallest) height = std::min(height, room);
    const double W = current.width();
    const Rect next(current.origin.x, current.maxY() - height, W, height);
    textView_->setFrame(Rect(70, 56 + extra, W - 80, height - 66 - extra));
    avatarView_->setFrame(Rect(10, height - 60, 50, 50));
    // Most of this is skipped while the height stays the same. That includes a window already held
    // at the screen's limit, so typing there leaves the scroll position alone.
    if (next != current) {
        setFrame(next, true);
        // The last two buttons are made on demand by compositionDidChange() and may still be null.
        for (const auto &b :
             {postButton_, cancelButton_, addButton_, emojiButton_, alsoReplyButton_, poiButton_})
            if (b) b->setNeedsDisplay();
        textView_->scrollToBeginning();
    }
    // Taken after setFrame(), because countLabelFrame() reads the window's current width.
    const Rect labelFrame = countLabelFrame();
    if (animated)
        toolkit::ViewAnimation::animate(0.4, [this, labelFrame] { countLabel_->setFrame(labelFrame); });
    else
        countLabel_->setFrame(labelFrame);
    if (attachmentList_) attachmentList_->setFrame(Rect(0, 56, W, 44));
}

// One button step of 36 left of the emoticon button: with W = 400 that button is at 237 and the
// toggle at 201. The location and also-reply buttons share this place, as compositionDidChange()
// shows at most one of them.
Rect KQComposeWindow::toggleFrame() const {
    return Rect(emojiButton_->frame().origin.x - 36, 10, 30, 26);
}

// The first kind that matches decides: reply, then repost, then direct message, then a plain post.
// It may be called again for another composition, since the optional buttons are taken out first
// and reused. Null is ignored and leaves the window as it is.
void KQComposeWindow::compositionDidChange(const std::shared_ptr<PMComposition> &composition) {
    if (!composition) return;
    bool wantsAlso = false, wantsLocation = false;
    if (composition->replyToStatus()) {
        setComposeButtonTitle(foundation::localized("composer_reply_key"));
        wantsAlso = true;
    } else if (auto repost = composition->retweetingStatus()) {
        // Null for a repost target of another kind, which then gets no quotation but still the
        // repost title and toggle.
        auto status = std::dynamic_pointer_cast<PliroStatus>(repost);
        const auto author = status ? status->user() : nullptr;
        const QString name = author ? author->screenName() : QString();
        // A name past the one-line bound would quote nobody: no quotation then.
        if (status && status->quotedBaseStatus() && name.size() <= foundation::kMaximumLineLength) {
            // Name "anna" and text "hello" give " //@anna:hello". Both are passed in a single
            // arg() call, so a "%2" inside the name is not taken for a placeholder.
            const QString quotation =
                QStringLiteral(" //@%1:%2").arg(name, PUIAttributedText::boundedForDisplay(status->text()));
            if (auto c = controller()) c->setInitialText(quotation);
        }
        setComposeButtonTitle(foundation::localized("composer_repost_key"));
        wantsAlso = true;
    } else if (composition->directMessageUser()) {
        setDirectMessageUser(composition->directMessageUser());
    } else {
        wantsLocation = composition->type() == 0;
    }
    // Both are removed, whichever an earlier composition had shown; only the one wanted now is
    // added back below.
    if (poiButton_) poiButton_->removeFromSuperview();
    if (alsoReplyButton_) alsoReplyButton_->removeFromSuperview();
    const Rect F = toggleFrame();
    std::weak_ptr<KQComposeWindow> weak = std::static_pointer_cast<KQComposeWindow>(shared_from_this());
    if (wantsLocation) {
        if (!poiButton_) {
            poiButton_ = std::make_shared<KQComposerButton>(F);
            poiButton_->setImage(KQComposeArtwork::image(QStringLiteral("composer-poi")));
            poiButton_->setToolTipText(foundation::localized("composer_location_key"));
            poiButton_->addAction([weak](toolkit::Control &) {
                if (auto self = weak.lock()) self->poiButtonPressed();
            });
        }
        updatePOIButton();
        rootView()->addSubview(poiButton_);
    }
    if (wantsAlso) {
        if (!alsoReplyButton_) {
            alsoReplyButton_ = std::make_shared<KQComposerButton>(F);
            alsoReplyButton_->addAction([weak](toolkit::Control &) {
                if (auto self = weak.lock()) self->alsoReplyButtonPressed();
            });
        }
        // A repost can also comment; a reply can also repost.
        const bool repost = bool(composition->retweetingStatus());
        // Set on each call, because the same button serves replies and reposts.
        alsoReplyButton_->setImage(KQComposeArtwork::image(repost ? QStringLiteral("composer-alsoreply")
                                                                  : QStringLiteral("composer-alsoretweet")));
        alsoReplyButton_->setToolTipText(foundation::localized(repost ? "Also reply" : "Also retweet"));
        updateAlsoReplyButton();
        rootView()->addSubview(alsoReplyButton_);
    }
    // A different composition can bring a different limit, so the number and Send are worked out
    // again.
    updateTextAttribute();
}

void KQComposeWindow::updatePOIButton() {
    if (!poiButton_) return;
    auto c = controller();
    auto composition = c ? c->composition() : nullptr;
    // Without a composition both states are switched off.
    poiButton_->setToggleHighlighted(composition && composition->hasLocation());
    poiButton_->setLoading(composition && composition->isLocating());
}

void KQComposeWindow::updateAlsoReplyButton() {
    if (!alsoReplyButton_) return;
    auto c = controller();
    auto composition = c ? c->composition() : nullptr;
    if (!composition) return;
    const auto target = replyTargetStatus(*composition);
    // On when the reply target, or the status a target comment belongs to, is the very object
    // being reposted. Reposting S while replying to a comment on S lights it; a null target leaves
    // it off.
    alsoReplyButton_->setToggleHighlighted(target && target == composition->retweetingStatus());
}

void KQComposeWindow::poiButtonPressed() {
    if (auto c = controller()) c->locationButtonPressed();
}

void KQComposeWindow::alsoReplyButtonPressed() {
    if (auto c = controller()) c->alsoReplyButtonPressed();
}

void KQComposeWindow::resignKeyWindow() {
    if (auto c = controller()) c->windowDidResignKey();
}

void KQComposeWindow::capture() {
    if (auto c = controller()) c->captureImage();
}

void KQComposeWindow::selectLocalImage() {
    if (auto c = controller()) c->selectLocalImage();
}

// Made on first use, so a window without pictures never builds the strip. It needs the root view,
// and it takes its hidden state from showingAttachmentList_.
const std::shared_ptr<PMComposeAttachmentList> &KQComposeWindow::attachmentList() {
    if (!attachmentList_) {
        attachmentList_ = std::make_shared<PMComposeAttachmentList>(Rect(0, 56, frame().width(), 44));
        attachmentList_->setComposeWindow(std::static_pointer_cast<KQComposeWindow>(shared_from_this()));
        if (auto c = controller()) attachmentList_->setComposition(c->composition());
        attachmentList_->setHidden(!showingAttachmentList_);
        rootView()->addSubview(attachmentList_);
        // A dragged tile is taken anywhere in the window.
        if (auto *host = hostView()) host->setDraggingDestination(attachmentList_->tileDragDestination());
    }
    return attachmentList_;
}

// The flag is set first because both the creation of the list and the new window size read it.
// Setting the same value again does nothing.
void KQComposeWindow::setShowingAttachmentList(bool showing) {
    if (showing == showingAttachmentList_) return;
    showingAttachmentList_ = showing;
    attachmentList()->setHidden(!showing);
    sizeWindowToFitTextViewAnimated(true);
}

void KQComposeWindow::addImage(const std::shared_ptr<PliroUploadImage> &image) {
    setShowingAttachmentList(true);
    sizeWindowToFitTextViewAnimated(true);
    const auto &strip = attachmentList();
    // A strip made before there was a controller has no composition yet. It gets one here, before
    // the image is added.
    if (!strip->composition())
        if (auto c = controller()) strip->setComposition(c->composition());
    strip->addImage(image);
}

// Sized without animation so that the window has its height at once; then the text view takes the
// keyboard.
void KQComposeWindow::windowDidFinishDisplaying() {
    sizeWindowToFitTextViewAnimated(false);
    if (auto *host = hostView()) host->makeFirstResponder(textView_);
}

void KQComposeWindow::constructNippleIfNeeded() {
    if (!shouldShowNipple_) return;
    dissociateNipple();
    const Rect f = frame();
    const bool right = nippleDirection_ == 1;
    // The pointer touches the window's side from outside. For a window at x = 300, 400 wide, it
    // sits at 700 on the right or at 290 on the left. Its middle is 35 below the window's top,
    // level with the middle of the avatar.
    const Rect at(right ? f.maxX() : f.origin.x - 10, f.origin.y + f.height() - 45, 10, 20);
    nipple_ = toolkit::Window::create(at, Borderless);
    // Keeps the keyboard in the compose window when the pointer appears.
    nipple_->setCanBecomeKey(false);
    nipple_->setHasShadow(false);
    nipple_->setOpaque(false);
    nipple_->setLevel(Level::Floating);
    auto image = std::make_shared<toolkit::ImageView>(Rect(0, 0, 10, 20));
    image->setImage(KQComposeArtwork::image(right ? QStringLiteral("compose-nipple-right")
                                                  : QStringLiteral("compose-nipple-left")));
    nipple_->rootView()->addSubview(image);
    // Transparent before it is ordered in, so it fades in over 0.25 seconds instead of flashing.
    nipple_->setAlphaValue(0);
    nipple_->orderFront();
    // Done after orderFront(), because a widget has no window handle until its native window
    // exists. Either handle may be null, and then no parent is set.
    if (auto *child = nipple_->widget()->windowHandle())
        if (auto *parent = widget()->windowHandle()) child->setTransientParent(parent);
    toolkit::Animator::shared().addAnimation(
        toolkit::BasicAnimation::make(toolkit::AnimatableProperty::windowAlphaValue(), {1.0}, 0.25), nipple_,
        QStringLiteral("alphaValue"));
}

void KQComposeWindow::dissociateNipple() {
    if (!nipple_) return;
    // The member is emptied before anything is closed, so a call that comes back here meanwhile
    // finds nothing to do. The local pointer keeps the window alive until the end.
    auto nipple = std::move(nipple_);
    nipple_.reset();
    // Stops a fade still running before its window is closed.
    toolkit::Animator::shared().removeAllAnimations(nipple.get());
    nipple->orderOut();
    nipple->close();
}

// The controller decides whether the window may close; only a window without one closes straight
// away.
void KQComposeWindow::performClose() {
    if (auto c = controller())
        c->performClose();
    else
        close();
}

// Called by the text view before its own key handling. True means that the key belongs to the
// window, and false lets the text view go on with it. Command must be held, and there must be a
// controller.
bool KQComposeWindow::performComposeKeyEquivalent(const toolkit::Event &e) {
    if (e.type() != toolkit::EventType::KeyDown || !e.commandKeyPressed()) return false;
    auto c = controller();
    if (!c) return false;
    const uint16_t code = e.keyCode();
    QString action;
    // Shift is not looked at here, so it makes no difference to posting. The closing, capture and
    // image keys below do require it to be up.
    if ((code == 36 || code == 76) && !e.optionKeyPressed())
        action = QStringLiteral("post");
    else if (code == 30 && e.optionKeyPressed())
        action = QStringLiteral("selectNextAccount");
    else if (code == 33 && e.optionKeyPressed())
        action = QStringLiteral("selectPreviousAccount");
    else if (code == 13 && !e.optionKeyPressed() && !e.shiftKeyPressed())
        action = QStringLiteral("performClose");
    // The add menu's key equivalents work with the menu closed.
    else if (code == 35 && !e.optionKeyPressed() && !e.shiftKeyPressed())
        action = QStringLiteral("capture");
    else if (code == 34 && !e.optionKeyPressed() && !e.shiftKeyPressed())
        action = QStringLiteral("selectLocalImage");
    if (action.isEmpty()) return false;
    // Taken even when disabled, as a disabled menu item swallows its key.
    if (c->validateAction(action)) c->performAction(action, nullptr);
    return true;
}

bool KQComposeWindow::respondsToAction(const QString &action) const {
    auto c = controller();
    return c && c->respondsToAction(action);
}

void KQComposeWindow::performAction(const QString &action, QAction *sender) {
    if (auto c = controller()) c->performAction(action, sender);
}

// Without a controller each item counts as invalid.
bool KQComposeWindow::validateMenuItem(QAction &item) const {
    auto c = controller();
    return c && c->validateMenuItem(item);
}

bool KQComposeWindow::windowShouldClose() {
    // The window manager's close goes through the discard check.
    performClose();
    // False keeps the toolkit from closing the window itself; performClose() has already handled
    // the request.
    return false;
}

// Reached for the person's edits only, as the text view filters out the rest. The controller is
// told last, when the window's size, number and Send button already match the new text.
void KQComposeWindow::textViewDidChange(toolkit::TextView &textView) {
    if (&textView != textView_.get()) return;
    sizeWindowToFitTextViewAnimated(false);
    updateTextAttribute();
    if (auto c = controller()) c->textDidChange();
}

void KQComposeWindow::drawBackground(toolkit::DrawingContext &ctx, const Rect &) {
    // The background is drawn from the full content size and not from the area to be redrawn, so
    // its shape does not depend on which part is refreshed.
    const Rect content = contentRectInWindow();
    KQComposeBackground::draw(ctx, content.width(), content.height());
}
