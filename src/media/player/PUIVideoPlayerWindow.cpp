/*
 * Builds a player window around a root view, which holds the player, the title bar and the
 * expanded address; most calls here pass through to it. A static list owns each window from
 * setUp() until leaveList(). Both ways of closing pause the player and leave the list, and the
 * final release is put off to a later turn of the main loop so that a window isn't destroyed
 * inside its own method.
 */
#include "PUIVideoPlayerWindow.h"

#include "Dispatch.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "PUIVideoPlayerRootView.h"
#include "PUIVideoPlayerTitlebar.h"
#include "Path.h"
#include "Player.h"

#include <algorithm>

using foundation::Rect;
using foundation::Size;

const QString PUIVideoPlayerWindow::kUserAgent =
    QStringLiteral("AppleCoreMedia/1.0. 0.9B176 (iPhone; U; CPU OS 5_1 like Mac OS X; en_us)");

namespace {
// Allocated once and not deleted, so static teardown at exit doesn't destroy windows still in the
// list.
std::vector<std::shared_ptr<PUIVideoPlayerWindow>> &openWindows() {
    static auto &list = *new std::vector<std::shared_ptr<PUIVideoPlayerWindow>>();
    return list;
}
} // namespace

std::vector<std::shared_ptr<PUIVideoPlayerWindow>> PUIVideoPlayerWindow::playerWindows() {
    return openWindows();
}

std::shared_ptr<PUIVideoPlayerWindow> PUIVideoPlayerWindow::initWithURL(const QString &url,
                                                                        const QString &title) {
    // The constructor is private, which rules out make_shared. setUp() calls shared_from_this(),
    // so the pointer must own the window first.
    std::shared_ptr<PUIVideoPlayerWindow> w(new PUIVideoPlayerWindow);
    w->setUp(url, title);
    return w;
}

PUIVideoPlayerWindow::~PUIVideoPlayerWindow() {
    if (rootView_) rootView_->setPlayer(nullptr);
}

void PUIVideoPlayerWindow::setUp(const QString &url, const QString &title) {
    toolkit::Window::setUp(Rect(200, 200, kWidth, kHeight), Closable | Miniaturizable | Resizable);
    setCanBecomeKey(true);
    setOpaque(false);
    setCornerRadius(4);
    setMinSize(Size(320, 230));

    // The host takes its size only when shown; the views are laid out for the real one.
    if (auto *host = hostView()) host->resize(int(kWidth), int(kHeight));
    rootView_ = PUIVideoPlayerRootView::create(Rect(0, 0, kWidth, kHeight));
    setRootView(rootView_);
    setCornerRadius(4);
    if (auto *host = hostView())
        host->setDelegate(std::static_pointer_cast<toolkit::HostViewDelegate>(rootView_));
    // From here the window stays alive even if the caller drops the returned pointer.
    openWindows().push_back(std::static_pointer_cast<PUIVideoPlayerWindow>(shared_from_this()));

    videoURL_ = url;
    auto player = playback::Player::create();
    player->load(url, kUserAgent);
    // The root view gets the player before play(), so it is attached when playback starts.
    rootView_->setPlayer(player);
    player->play();
    setTitle(title);
}

// Read from the title bar view, which setTitle() keeps in step with the base window's title.
QString PUIVideoPlayerWindow::title() const {
    return rootView_ ? rootView_->titlebarView()->title() : QString();
}

void PUIVideoPlayerWindow::setTitle(const QString &title) {
    toolkit::Window::setTitle(title);
    if (rootView_) rootView_->titlebarView()->setTitle(title);
}

std::shared_ptr<playback::Player> PUIVideoPlayerWindow::player() const {
    return rootView_ ? rootView_->player() : nullptr;
}

void PUIVideoPlayerWindow::setPlayer(std::shared_ptr<playback::Player> player) {
    if (rootView_) rootView_->setPlayer(std::move(player));
}

std::shared_ptr<PliroExpandedURL> PUIVideoPlayerWindow::expandedURL() const {
    return rootView_ ? rootView_->expandedURL() : nullptr;
}

void PUIVideoPlayerWindow::setExpandedURL(std::shared_ptr<PliroExpandedURL> url) {
    if (rootView_) rootView_->setExpandedURL(std::move(url));
}

// A second call finds no entry and returns, so it does no harm if both closing paths run.
void PUIVideoPlayerWindow::leaveList() {
    auto &list = openWindows();
    auto it = std::find_if(list.begin(), list.end(), [this](const auto &w) { return w.get() == this; });
    if (it == list.end()) return;
    // The window may be in the middle of its own close: it goes on a later turn.
    auto keep = *it;
    list.erase(it);
    // The lambda has its own copy of the pointer, so the window outlasts this call even when the
    // list held the last reference.
    foundation::dispatch::mainAsync([keep]() mutable { keep.reset(); });
}

void PUIVideoPlayerWindow::performClose() {
    // Someone else may still hold the window after it closes, and its player with it; pausing
    // stops playback in that case too.
    if (auto p = player()) p->pause();
    close();
    leaveList();
}

bool PUIVideoPlayerWindow::respondsToAction(const QString &action) const {
    return action == QLatin1String("performClose");
}

void PUIVideoPlayerWindow::performAction(const QString &action, QAction *) {
    if (action == QLatin1String("performClose")) performClose();
}

void PUIVideoPlayerWindow::performMiniaturize() {
    miniaturize();
}

void PUIVideoPlayerWindow::performZoom() {
    zoom();
}

void PUIVideoPlayerWindow::copy() {
    if (rootView_) rootView_->copyLink();
}

// Takes the same steps as performClose() but without close(), since returning true lets the close
// already under way continue.
bool PUIVideoPlayerWindow::windowShouldClose() {
    // The window manager's close (Alt+F4) is the close button's.
    if (auto p = player()) p->pause();
    leaveList();
    return true;
}

void PUIVideoPlayerWindow::pointerEntered() {
    if (rootView_) rootView_->hostViewMouseEntered();
}

// Paints the whole window, not just the dirty part. The radius matches setCornerRadius(4), and as
// the window isn't opaque the area outside the rounded path stays unpainted.
void PUIVideoPlayerWindow::drawBackground(toolkit::DrawingContext &ctx, const Rect &) {
    const Rect b(0, 0, frame().width(), frame().height());
    ctx.save();
    ctx.clipToPath(toolkit::Path::roundedRect(b, 4));
    ctx.fillRect(b, Qt::black);
    ctx.restore();
}
