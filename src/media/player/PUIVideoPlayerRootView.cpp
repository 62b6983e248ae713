/*
 * Joins a playback player to the on-screen controls and passes events both ways. Listener
 * callbacks and a repeating timer carry the player's state to the toolbar; the progress bar, keys,
 * buttons and volume panel come back as seek, play, pause and volume calls. seekingProgressView_
 * decides who owns the shown position: while it is set, the timer leaves the bar alone. Showing
 * and hiding the controls goes through setControlsHidden(), with a single hideTimer_ for the
 * delayed hide. setUp() must have run before a player is attached, since the callbacks use the
 * subviews without checking them.
 */
#include "PUIVideoPlayerRootView.h"

#include "AutoresizingMask.h"
#include "Event.h"
#include "HostView.h"
#include "Image.h"
#include "KQEventHandler.h"
#include "LocalizedStrings.h"
#include "PUIApplicationDelegate.h"
#include "PUIContextMenuController.h"
#include "PUIVideoPlayerProgressView.h"
#include "PUIVideoPlayerTitlebar.h"
#include "PUIVideoPlayerToolbar.h"
#include "PUIVideoPlayerToolbarPlayButton.h"
#include "PUIVideoPlayerVolumePanel.h"
#include "PliroExpandedURL.h"
#include "Spinner.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "ViewAnimation.h"
#include "Window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cmath>

using foundation::Rect;
using playback::MediaTime;

const QString PUIVideoPlayerRootView::kVolumeKey = QStringLiteral("com.plirox.videoplayer.volume");

namespace {

QString tr(const char *english) {
    return foundation::localized(QString::fromUtf8(english));
}

// The picture of the video: the player's frames as its layer's contents.
class PlayerPictureView : public toolkit::View {
public:
    using View::View;
    QString className() const override { return QStringLiteral("PUIVideoPlayerLayerView"); }
};

} // namespace

std::shared_ptr<PUIVideoPlayerRootView> PUIVideoPlayerRootView::create(const Rect &frame) {
    auto view = std::make_shared<PUIVideoPlayerRootView>(frame);
    // setUp() hands out shared and weak pointers to the view, which need an owning shared_ptr to
    // exist first, so this work can't be done in the constructor.
    view->setUp();
    return view;
}

PUIVideoPlayerRootView::PUIVideoPlayerRootView(const Rect &frame) : PUIView(frame) {}

PUIVideoPlayerRootView::~PUIVideoPlayerRootView() {
    if (progressTimer_) progressTimer_->invalidate();
    if (hideTimer_) hideTimer_->invalidate();
    // The player is shared and may outlive the view, so it is told to forget its listener.
    if (player_) player_->setListener({});
}

void PUIVideoPlayerRootView::setUp() {
    const Rect b = bounds();
    setMovesWindowWhenDragged(true);
    setBackgroundColor(Qt::black);
    layer().setCornerRadius(4);
    setClipsToBounds(true);

    playerView_ = std::make_shared<PlayerPictureView>(b);
    playerView_->setAutoresizingMask(toolkit::FlexibleSize);
    playerView_->setBackgroundColor(Qt::black);
    // The picture covers the whole view; with its interaction off, presses on it are left to this
    // view, which drags the window.
    playerView_->setUserInteractionEnabled(false);
    playerView_->layer().setContentsGravity(toolkit::ContentsGravity::ResizeAspect);
    addSubview(playerView_);

    loadingIndicator_ = std::make_shared<toolkit::Spinner>(
        Rect(std::round((b.width() - 40) / 2), std::round((b.height() - 40) / 2), 40, 40),
        toolkit::Spinner::Style::White);
    loadingIndicator_->setUserInteractionEnabled(false);
    loadingIndicator_->startAnimating();
    addSubview(loadingIndicator_);

    // The y axis runs upward here: height - 22 puts this bar at the top, and y = 0 puts the
    // toolbar at the bottom. The flexible margins keep each at its edge when the view is resized.
    titlebarView_ = PUIVideoPlayerTitlebar::create(Rect(0, b.height() - 22, b.width(), 22));
    titlebarView_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
    addSubview(titlebarView_);

    toolbarView_ = PUIVideoPlayerToolbar::create(Rect(0, 0, b.width(), 30));
    toolbarView_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleTopMargin);
    addSubview(toolbarView_);

    auto me = self();
    toolbarView_->progressView()->setDelegate(
        std::static_pointer_cast<PUIVideoPlayerProgressViewDelegate>(me));
    toolbarView_->setVolumeDelegate(std::static_pointer_cast<PUIVideoPlayerVolumePanelDelegate>(me));
    std::weak_ptr<PUIVideoPlayerRootView> weak = me;
    toolbarView_->playButton()->addAction([weak](toolkit::Control &) {
        if (auto s = weak.lock()) s->playButtonPressed();
    });
    toolbarView_->actionButton()->addAction([weak](toolkit::Control &) {
        if (auto s = weak.lock()) s->actionButtonPressed();
    });
    // The controls start out visible and fade unless the pointer moves over the view first, which
    // cancels this hide.
    scheduleHide(kInitialHideDelay);
}

// --- Player

void PUIVideoPlayerRootView::setPlayer(std::shared_ptr<playback::Player> player) {
    // Setting the same player again keeps its listener and the running timer.
    if (player == player_) return;
    // The old player is silenced before player_ changes, because the callbacks don't say which
    // player they come from and read player_ for their values.
    if (player_) player_->setListener({});
    if (progressTimer_) progressTimer_->invalidate();
    progressTimer_.reset();
    player_ = std::move(player);
    if (!player_) return;

    // The volume belongs to the user and not to the player, so each newly attached player gets the
    // stored one; the toolbar then shows what the player reports back.
    player_->setVolume(cachedVolume());
    toolbarView_->setVolume(player_->volume());
    player_->setListener(std::static_pointer_cast<playback::PlayerListener>(self()));
    // The handlers are called by hand to pull the state the player already has, such as a known
    // duration or a first frame that arrived before it was attached.
    playerDurationChanged();
    playerPausedChanged();
    playerLoadedRangesChanged();
    if (player_->hasFirstFrame()) playerFirstFrame();
    updateRenderSize();
    std::weak_ptr<PUIVideoPlayerRootView> weak = self();
    progressTimer_ = foundation::Timer::scheduled(kProgressInterval, true, [weak](foundation::Timer &) {
        auto s = weak.lock();
        // During a seek the mouse owns the bar; an update here would pull it back to the playing
        // position under the pointer.
        if (!s || !s->player_ || s->seekingProgressView_) return;
        s->toolbarView_->setProgress(MediaTime::fromSeconds(s->player_->position()));
    });
}

void PUIVideoPlayerRootView::playerDurationChanged() {
    if (player_) toolbarView_->setDuration(player_->duration());
}

void PUIVideoPlayerRootView::playerPausedChanged() {
    if (player_) toolbarView_->playButton()->setPlaying(!player_->isPaused());
}

void PUIVideoPlayerRootView::playerLoadedRangesChanged() {
    if (player_) toolbarView_->setLoadedRanges(player_->loadedRanges());
}

void PUIVideoPlayerRootView::playerFirstFrame() {
    // The spinner may have been stopped already, for instance by an earlier player.
    if (loadingIndicator_->isAnimating()) loadingIndicator_->stopAnimating();
}

void PUIVideoPlayerRootView::playerDidPlayToEnd() {
    if (!player_) return;
    // Ends up paused at the start, so the next press of the play button runs the video from the
    // beginning.
    player_->seek(0);
    player_->pause();
}

void PUIVideoPlayerRootView::playerFrameReady() {
    if (!player_) return;
    const QImage frame = player_->currentFrame();
    if (frame.isNull()) return;
    // The frame is in device pixels, and the scale tells the image how many of them make a point.
    // Without a host view 1.0 is used.
    const double scale = hostView() ? hostView()->devicePixelRatioF() : 1.0;
    playerView_->layer().setContents(std::make_shared<toolkit::Image>(frame, scale));
    playerView_->setNeedsComposite();
}

void PUIVideoPlayerRootView::updateRenderSize() {
    if (!player_) return;
    const double scale = hostView() ? hostView()->devicePixelRatioF() : 1.0;
    const foundation::Size s = playerView_->bounds().size;
    // Asks the player for frames at the picture's size in pixels: 640 x 360 points at scale 2
    // gives 1280 x 720.
    player_->setRenderSize(QSize(int(std::lround(s.width * scale)), int(std::lround(s.height * scale))));
}

void PUIVideoPlayerRootView::layoutSubviews() {
    PUIView::layoutSubviews();
    // Runs after the base layout so that the player is given the picture's new size.
    updateRenderSize();
}

// --- Input

void PUIVideoPlayerRootView::playButtonPressed() {
    if (!player_) return;
    if (!player_->isPaused())
        player_->pause();
    else
        player_->play();
}

void PUIVideoPlayerRootView::stepVideoBySeconds(double seconds) {
    // Starts from the shown position, not the player's, so quick repeated presses add up even if
    // the player hasn't finished the last seek.
    const double position = toolbarView_->progress().seconds + seconds;
    const double limit = std::min(position, toolbarView_->duration().seconds - 2);
    // Whole seconds, never below 0. In a video of 100 s, a step of 10 from 95 gives min(105, 98) =
    // 98, and a step of -10 from 4 gives 0. A video shorter than two seconds also gives 0.
    const double target = limit > 0 ? std::floor(limit) : 0;
    if (player_) player_->seek(target);
    // Shown at once, since the timer's next update can be a whole second away.
    toolbarView_->setProgress(MediaTime::fromSeconds(target));
}

bool PUIVideoPlayerRootView::handleKey(const toolkit::Event &e) {
    // These are Mac virtual key codes: 49 is space, 123 and 124 are left and right (10 s), 125 and
    // 126 are down and up (30 s).
    switch (e.keyCode()) {
    case 49:
        playButtonPressed();
        return true;
    case 123:
        stepVideoBySeconds(-10);
        return true;
    case 124:
        stepVideoBySeconds(10);
        return true;
    case 125:
        stepVideoBySeconds(-30);
        return true;
    case 126:
        stepVideoBySeconds(30);
        return true;
    default:
        return false;
    }
}

bool PUIVideoPlayerRootView::performKeyEquivalent(const toolkit::Event &e) {
    // The player's own keys are taken here first, so that they work whichever subview has the
    // focus; keyDown() handles them when the event comes by that route.
    if (e.type() == toolkit::EventType::KeyDown && handleKey(e)) return true;
    // The menu's own keys, which work while it is closed too.
    if (e.commandKeyPressed() && e.type() == toolkit::EventType::KeyDown) {
        const QString c = e.charactersIgnoringModifiers().toLower();
        // Keeps just the four modifiers that matter, so that Caps Lock and the like don't spoil
        // the exact comparisons below. Command+Shift+C, for example, is not a copy.
        const uint64_t mods =
            e.modifierFlags() & (toolkit::Event::CommandKeyMask | toolkit::Event::ControlKeyMask |
                                 toolkit::Event::AlternateKeyMask | toolkit::Event::ShiftKeyMask);
        if (c == QLatin1String("c") && mods == toolkit::Event::CommandKeyMask) {
            copyLink();
            return true;
        }
        if (c == QLatin1String("f") &&
            mods == (toolkit::Event::CommandKeyMask | toolkit::Event::ControlKeyMask)) {
            toggleFullScreen();
            return true;
        }
    }
    return PUIView::performKeyEquivalent(e);
}

void PUIVideoPlayerRootView::keyDown(const toolkit::Event &e) {
    if (handleKey(e)) return;
    PUIView::keyDown(e);
}

void PUIVideoPlayerRootView::progressViewWillStartSeek(PUIVideoPlayerProgressView &) {
    seekingProgressView_ = true;
}

void PUIVideoPlayerRootView::progressViewDidSeekToProgress(PUIVideoPlayerProgressView &, double progress) {
    const MediaTime d = toolbarView_->duration();
    // Fraction to whole seconds: 0.5 of 91 s gives 45. A negative or NaN duration counts as 0, and
    // an infinite one gives a target that isn't finite, which is replaced by 0 below.
    const double target = std::floor(std::max(0.0, d.seconds) * progress);
    if (player_) player_->seek(std::isfinite(target) ? target : 0);
}

void PUIVideoPlayerRootView::progressViewDidFinishSeek(PUIVideoPlayerProgressView &) {
    seekingProgressView_ = false;
}

void PUIVideoPlayerRootView::volumePanelDidChangeVolume(PUIVideoPlayerVolumePanel &, double volume) {
    if (player_) player_->setVolume(volume);
    // Stored even with no player attached, so that the next one starts with this volume.
    setCachedVolume(volume);
}

// --- Volume default

double PUIVideoPlayerRootView::cachedVolume() {
    auto &defaults = foundation::UserDefaults::standard();
    bool isNumber = false;
    if (defaults.contains(kVolumeKey)) {
        // Texts, lists, maps, data and archives are of the wrong kind; so is a NaN.
        const QString text = defaults.stringForKey(kVolumeKey);
        bool parses = false;
        text.toDouble(&parses);
        // The value counts as a number only if it is none of the other kinds, its text is empty or
        // parses as a double, and the double is finite. A stored "abc" fails and is replaced by
        // 1.0, so later reads find a number.
        isNumber = !defaults.objectForKey(kVolumeKey) && defaults.dataForKey(kVolumeKey).isEmpty() &&
                   defaults.arrayForKey(kVolumeKey).isEmpty() &&
                   defaults.dictionaryForKey(kVolumeKey).isEmpty() && (text.isEmpty() || parses) &&
                   std::isfinite(defaults.doubleForKey(kVolumeKey));
    }
    if (!isNumber) {
        defaults.setDouble(1.0, kVolumeKey);
        return 1.0;
    }
    // Only the answer is clamped: a stored 1.7 is returned as 1.0 but stays as it is in the
    // defaults.
    return std::clamp(defaults.doubleForKey(kVolumeKey), 0.0, 1.0);
}

void PUIVideoPlayerRootView::setCachedVolume(double volume) {
    // Checked before the clamp, because std::clamp lets a NaN through unchanged.
    if (!std::isfinite(volume)) volume = 1.0;
    foundation::UserDefaults::standard().setDouble(std::clamp(volume, 0.0, 1.0), kVolumeKey);
}

// --- Controls

void PUIVideoPlayerRootView::cancelHide() {
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_.reset();
}

void PUIVideoPlayerRootView::scheduleHide(double delay) {
    // Leaves one pending hide at most, and the latest delay wins.
    cancelHide();
    std::weak_ptr<PUIVideoPlayerRootView> weak = self();
    hideTimer_ = foundation::Timer::scheduled(delay, false, [weak](foundation::Timer &) {
        if (auto s = weak.lock()) s->hideControls();
    });
}

void PUIVideoPlayerRootView::setControlsHidden(bool hidden, bool animated) {
    controlsHidden_ = hidden;
    // Any change of visibility makes the pending hide out of date. This is how a pointer that
    // comes back within the 0.2 s exit delay keeps the controls on screen.
    cancelHide();
    auto w = window();
    const bool fullScreen = w && w->isFullScreen();
    auto changes = [&] {
        // In full screen the title bar stays invisible even while the toolbar is shown.
        titlebarView_->setAlpha(fullScreen || hidden ? 0 : 1);
        toolbarView_->setAlpha(hidden ? 0 : 1);
    };
    if (animated)
        toolkit::ViewAnimation::animate(kFadeDuration, changes);
    else
        changes();
    // A pointer may rest in full screen without ever leaving the view, so the hide is timed from
    // the last call instead; each mouse move starts the 2 s again.
    if (fullScreen) scheduleHide(kFullScreenHideDelay);
}

void PUIVideoPlayerRootView::hostViewMouseEntered() {
    setControlsHidden(false, true);
}

void PUIVideoPlayerRootView::hostViewMouseMoved(toolkit::HostView &, const toolkit::Event &) {
    setControlsHidden(false, true);
}

void PUIVideoPlayerRootView::hostViewMouseExited(toolkit::HostView &host, const toolkit::Event &) {
    // A drag begun on the knob or the bar keeps the controls while it goes on outside.
    auto pressed = host.pressedView();
    // A press on this view itself, such as a window drag by the picture, is not a control in use,
    // so the hide still goes ahead.
    if (pressed && pressed.get() != this && pressed->isDescendantOf(*this)) return;
    scheduleHide(kExitHideDelay);
}

bool PUIVideoPlayerRootView::hostViewRightMouseDown(toolkit::HostView &, const toolkit::Event &event) {
    actionMenuController()->showContextMenuAtLocation(localPoint(event), sharedView());
    return true;
}

// --- Action menu

QString PUIVideoPlayerRootView::shortURL() const {
    return expandedURL_ ? expandedURL_->shortURL() : QString();
}

std::shared_ptr<PUIContextMenuController> PUIVideoPlayerRootView::actionMenuController() {
    if (actionMenuController_) return actionMenuController_;
    auto menu = std::make_shared<PUIContextMenuController>();
    std::weak_ptr<PUIVideoPlayerRootView> weak = self();
    // Turns a member function into a menu action. The capture is weak because the view owns the
    // menu, and a strong one would make a cycle that keeps both alive.
    auto act = [weak](void (PUIVideoPlayerRootView::*f)()) {
        return [weak, f](PUIContextMenuController &, const PUIActionItemRef &) {
            if (auto s = weak.lock()) ((*s).*f)();
        };
    };
    menu->addItemWithTitle(tr("Open In Browser"), act(&PUIVideoPlayerRootView::openInBrowser));
    menu->addItemWithTitle(tr("Share via Status"), act(&PUIVideoPlayerRootView::shareViaStatus));
    // The key shown here must match the one tested in performKeyEquivalent(), and so must the one
    // for full screen below.
    menu->addItemWithTitle(tr("Copy Link"), act(&PUIVideoPlayerRootView::copyLink), QStringLiteral("c"),
                           toolkit::Event::CommandKeyMask);
    menu->addSeparator();
    menu->addItemWithTitle(tr("Toggle Fullscreen"), act(&PUIVideoPlayerRootView::toggleFullScreen),
                           QStringLiteral("f"),
                           toolkit::Event::CommandKeyMask | toolkit::Event::ControlKeyMask);
    actionMenuController_ = menu;
    return menu;
}

void PUIVideoPlayerRootView::actionButtonPressed() {
    auto button = toolbarView_->actionButton();
    // The button's origin is in its superview's coordinates, so it goes out to the common space
    // (nullptr) and from there into this view's, which is what the menu is placed in.
    const foundation::Point at = convertPointFromView(
        button->superview()->convertPointToView(button->frame().origin, nullptr), nullptr);
    actionMenuController()->showContextMenuAtLocation(at, sharedView());
}

void PUIVideoPlayerRootView::openInBrowser() {
    const QString link = shortURL();
    if (!link.isEmpty()) KQEventHandler::openURL(link);
}

void PUIVideoPlayerRootView::shareViaStatus() {
    if (auto *d = PUIApplicationDelegate::currentDelegate())
        d->composeWithType(0, QStringLiteral("%1 ").arg(shortURL()));
}

void PUIVideoPlayerRootView::copyLink() {
    const QString link = shortURL();
    // Leaves before the clear, so that the user's clipboard survives when there is no link.
    if (link.isEmpty()) return;
    auto *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(link);
}

void PUIVideoPlayerRootView::toggleFullScreen() {
    if (auto w = window()) w->toggleFullScreen();
}
