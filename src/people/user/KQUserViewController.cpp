/*
 * Shows one user as a header with tabs and, for other users, a follow bar. viewDidLoad builds the
 * views and then either uses the user it was given or asks the account for it; both ways meet in
 * userDidLoad, which fills the header, creates the tab screens and opens the initial tab. Tab
 * changes go through goTabIndex and setSubViewController, which swaps the child screen. The follow
 * button changes at once and is turned back if the request fails or the user declines. Copies and
 * archives carry account, name, user and tab index, and the views are built anew.
 */
#include "KQUserViewController.h"

#include "Alert.h"
#include "Button.h"
#include "ClassRegistry.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "Image.h"
#include "KQActionWebImageView.h"
#include "KQEventHandler.h"
#include "KQStatusStreamViewController.h"
#include "KQUITabBar.h"
#include "KQUITabBarItemView.h"
#include "KQUserProfileViewController.h"
#include "KQUserToolbarView.h"
#include "KQWebImageView.h"
#include "KeyedArchiver.h"
#include "LocalAutocompleteDB.h"
#include "LocalizedStrings.h"
#include "PMFollowButton.h"
#include "PMPictureViewerController.h"
#include "PMUserFollowersViewController.h"
#include "PMUserFollowingViewController.h"
#include "PMUserOptionsMenuController.h"
#include "PUIToastView.h"
#include "Pliro.h"
#include "PliroAPI+UserMethods.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "PliroUserTimelineStream.h"
#include "ServiceSettings.h"
#include "Spinner.h"
#include "TextUtils.h"
#include "Window.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

using foundation::localized;
using foundation::ObjectRef;
using foundation::Rect;

namespace {

// The string is the same one className() is expected to give, so a rename has to touch both.
const foundation::ClassRegistration<KQUserViewController> reg("KQUserViewController");

// These names are the archive format shared by encodeWithCoder and initWithCoder; changing one
// makes older archives lose that value.
const QString kAccountIDKey = QStringLiteral("account_id");
const QString kUsernameKey = QStringLiteral("username");
const QString kUserKey = QStringLiteral("user");
const QString kTabIndexKey = QStringLiteral("tab_index");

// The large avatar opens in the picture viewer; tests put their own opener in.
KQUserViewController::AvatarOpener &avatarOpener() {
    static KQUserViewController::AvatarOpener opener = [](const QString &url, KQUserViewController &screen) {
        QScreen *where = nullptr;
        // The screen stays null when the view is in no host, and the viewer is then called without
        // one.
        if (auto v = screen.view(); v && v->hostView()) where = v->hostView()->screen();
        if (auto c = PMPictureViewerController::controllerForImageURL(url, where)) c->startMediaLoading();
    };
    // Returned by reference, so setAvatarOpener replaces the one opener used by all user screens.
    return opener;
}

double columnLeftInset(const PUIViewController &c) {
    auto column = c.columnViewController();
    return column ? column->toolbarContentInsets().left : 0;
}

} // namespace

// Takes over only what is needed to build the screen again; views, tab screens and follow state
// are left out and come back through viewDidLoad. A source whose tab bar exists gives its current
// tab, one that was never loaded passes on the tab it was meant to open.
KQUserViewController::KQUserViewController(const KQUserViewController &other)
    : KQMasterViewController(other), KQUITabBarDelegate(other), PMAutomaticRefreshing(other),
      PUIAccountViewController(other), account_(other.account_), username_(other.username_),
      user_(other.user_),
      initialTabIndex_(other.tabBar_ ? other.tabBar_->selectedIndex() : other.initialTabIndex_) {}

KQUserViewController::~KQUserViewController() {
    // If the button outlives the screen, its closure would find no screen and answer with an empty
    // rectangle, so it is dropped here.
    if (backButton_) backButton_->setLayoutClosure({});
}

// Nothing is requested yet; the name is looked up when the view loads.
std::shared_ptr<KQUserViewController> KQUserViewController::initWithUsername(const QString &username) {
    auto c = std::make_shared<KQUserViewController>();
    c->username_ = username;
    c->setTitle(username);
    return c;
}

std::shared_ptr<KQUserViewController>
KQUserViewController::initWithUser(const std::shared_ptr<PliroUser> &user) {
    auto c = initWithUsername(user ? user->screenName() : QString());
    // With the user set, viewDidLoad skips the lookup. A null user leaves an empty name and takes
    // the lookup path.
    c->user_ = user;
    return c;
}

bool KQUserViewController::isMe() const {
    if (!account_ || !account_->user()) return false;
    // The loaded user's name wins over the name the screen was opened with. Case is ignored, so
    // "Kite" and "kite" are the same user; without an account user the answer is false.
    const QString shown = user_ ? user_->screenName() : username_;
    return account_->user()->screenName().compare(shown, Qt::CaseInsensitive) == 0;
}

QString KQUserViewController::title() const {
    // The header's name is a bounded line already; the name the screen was opened for may come from a link.
    if (toolBar_ && !toolBar_->name().isEmpty()) return toolBar_->name();
    return foundation::boundedLine(PUIViewController::title());
}

void KQUserViewController::viewDidLoad() {
    KQMasterViewController::viewDidLoad();
    auto v = view();
    const Rect b = v->bounds();
    v->setBackgroundColor(QColor(247, 247, 247));
    // The closures below are held by views and observers, so they take a weak pointer; a strong
    // one would tie the screen to its own views in a cycle.
    std::weak_ptr<KQUserViewController> weakSelf = sharedUser();

    // The options menu follows or unfollows without this screen: its button shows the new state at once.
    menuFollowToken_ = foundation::NotificationCenter::defaultCenter().addObserver(
        PMUserOptionsMenuControllerDidChangeFollowingNotification, nullptr,
        [weakSelf](const foundation::Notification &n) {
            auto self = weakSelf.lock();
            auto user = std::dynamic_pointer_cast<PliroUser>(n.object);
            // The notification comes for whichever user was changed, so it is matched by ID.
            // Before the user has loaded there is nothing to compare and it is dropped.
            if (!self || !user || !self->user_ || user->userID() != self->user_->userID()) return;
            // During a request of this screen iFollowThem_ holds the wished state, and a failure
            // flips it back. Setting it from outside in between would make that flip give the
            // wrong value.
            if (self->flags_.isProcessingFollowAction) return;
            // A notification also counts as knowledge, so the button leaves its unknown state even
            // if the lookup has not answered.
            self->flags_.didLoadFollowStatus = true;
            self->iFollowThem_ = user->following();
            self->updateFollowButton();
        });

    // The y axis points up, so the header sits at the view's full height minus its own.
    toolBar_ = KQUserToolbarView::create(Rect(0, b.height() - kHeaderHeight, b.width(), kHeaderHeight));
    toolBar_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
    v->addSubview(toolBar_);

    backButton_ = std::make_shared<toolkit::Button>(Rect(), toolkit::Button::Type::Custom);
    backButton_->setImage(toolkit::Image::named(QStringLiteral("toolbar-back-arrow.png")));
    backButton_->addAction([weakSelf](toolkit::Control &) {
        if (auto self = weakSelf.lock()) self->popBack();
    });
    backButton_->setMovesWindowWhenDragged(true);
    backButton_->setAutoresizingMask(toolkit::FlexibleBottomMargin);
    backButton_->setLayoutClosure([weakSelf](toolkit::View &button) {
        auto self = weakSelf.lock();
        auto header = button.superview();
        if (!self || !header) return Rect();
        // An inset of 0 gives x 10, an inset of 70 gives x 70. The button is 19 high and starts 29
        // below the top, which leaves 10 points above it.
        return Rect(std::max(columnLeftInset(*self), 10.0), header->bounds().height() - 29, 14, 19);
    });
    toolBar_->addSubview(backButton_);

    spinner_ = std::make_shared<toolkit::Spinner>(Rect(0, 0, 20, 20));
    spinner_->setHidden(true);
    spinner_->setLayoutClosure([](toolkit::View &s) {
        auto header = s.superview();
        if (!header) return Rect();
        // Centred across the header: a width of 320 puts it at x 150.
        return Rect((header->bounds().width() - 20) / 2, header->bounds().height() - 45, 20, 20);
    });
    toolBar_->addSubview(spinner_);

    tabBar_ = KQUITabBar::create(kTabCount);
    // The items ask the delegate for their icons while drawing, so without it the bar stays blank.
    tabBar_->setDelegate(weakSelf);
    // Hidden until userDidLoad has created the screens that the tabs switch between.
    tabBar_->setHidden(true);
    tabBar_->setLayoutClosure([](toolkit::View &bar) {
        auto header = bar.superview();
        if (!header) return Rect();
        // Leaves 15 points free on each side, so a 320-point header gives the tabs 290.
        return Rect(15, 1, header->bounds().width() - 30, 40);
    });
    toolBar_->addSubview(tabBar_);

    // Header, spinner and tab bar have to exist by now, because userDidLoad uses them. The follow
    // bar may still be absent, as updateFollowButton does nothing without its button.
    if (user_)
        userDidLoad();
    else
        loadUser();

    // The same test decides in subViewControllerRect whether the tab screen leaves room at the
    // bottom, so the two have to stay in step.
    if (!isMe()) {
        bottomBar_ = std::make_shared<toolkit::View>(Rect(0, 0, b.width(), kBottomBarHeight));
        bottomBar_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleTopMargin);
        bottomBar_->setMovesWindowWhenDragged(true);
        bottomBar_->setRedrawsOnKeyWindowChange(true);
        bottomBar_->setDrawingClosure([](toolkit::View &bar, toolkit::DrawingContext &ctx, const Rect &) {
            // A bar without a window is drawn in its active colours.
            const bool k = !bar.window() || bar.isWindowKey();
            const Rect r = bar.bounds();
            const float g0 = k ? 0.61f : 0.78f, g1 = k ? 0.8f : 0.89f;
            ctx.drawLinearGradient(QColor::fromRgbF(g0, g0, g0, 1), QColor::fromRgbF(g1, g1, g1, 1),
                                   foundation::Point(0, 0), foundation::Point(0, r.height()));
            // Two one-point lines close the top edge: the darker one outermost, the lighter one
            // just below it.
            const float l0 = k ? 0.5f : 0.52f, l1 = k ? 0.95f : 0.98f;
            ctx.fillRect(Rect(0, r.height() - 1, r.width(), 1), QColor::fromRgbF(l0, l0, l0, 1));
            ctx.fillRect(Rect(0, r.height() - 2, r.width(), 1), QColor::fromRgbF(l1, l1, l1, 1));
        });
        followButton_ = std::make_shared<PMFollowButton>(Rect(9, 4, 100, 24));
        followButton_->setDimsInBackground(true);
        followButton_->addAction([weakSelf](toolkit::Control &) {
            if (auto self = weakSelf.lock()) self->toggleFollow();
        });
        bottomBar_->addSubview(followButton_);
        v->addSubview(bottomBar_);
        // Follow state that is already known was recorded while there was no button, so it is
        // shown now.
        updateFollowButton();
    }
}

void KQUserViewController::viewWillAppear(bool animated) {
    KQMasterViewController::viewWillAppear(animated);
    // The root screen has nothing to go back to. Tested on each appearance, since the same screen
    // may stand elsewhere in the stack by then.
    if (backButton_) backButton_->setHidden(isRootViewController());
    // Insets come from the column, so they are read when the screen is about to appear; without a
    // column the header keeps those it has.
    if (toolBar_)
        if (auto column = columnViewController())
            toolBar_->setContentInsets(column->toolbarContentInsets().left,
                                       column->toolbarContentInsets().right);
}

void KQUserViewController::viewDidAppear(bool animated) {
    KQMasterViewController::viewDidAppear(animated);
    // A tab opened from viewDidLoad may have found no host for the view, so the keys are handed to
    // it again here.
    if (subViewController_)
        if (auto *host = view()->hostView())
            host->makeFirstResponder(std::static_pointer_cast<toolkit::Responder>(subViewController_));
}

void KQUserViewController::viewWillDisappear(bool animated) {
    // The time stored is when the screen goes away, not when the user was loaded.
    if (user_) user_->setCacheTime(foundation::Clock::timeIntervalSinceReferenceDate());
    KQMasterViewController::viewWillDisappear(animated);
}

// --- loading the user

void KQUserViewController::loadUser() {
    if (spinner_) {
        spinner_->setHidden(false);
        spinner_->startAnimating();
    }
    if (!account_) return;
    // The answer arrives in userResponse, whether it is a user or an error.
    account_->userWithUsername(username_,
                               PLIRO_CALLBACK(sharedUser(), &KQUserViewController::userResponse, nullptr));
}

void KQUserViewController::userResponse(const ObjectRef &result, const ObjectRef &) {
    // A user that cannot be loaded leaves the spinner turning and reports nothing;
    // opening the screen again asks again.
    auto user = std::dynamic_pointer_cast<PliroUser>(result);
    // The cast turns both an error object and an empty answer into null.
    if (!user) return;
    user_ = user;
    // Makes the name available to autocompletion; this is done only for users fetched here, not
    // for those passed to initWithUser.
    if (auto db = LocalAutocompleteDB::sharedAutocompleteDB()) db->addUser(user);
    userDidLoad();
}

void KQUserViewController::userDidLoad() {
    // Only the header is tested. viewDidLoad creates spinner and tab bar before it calls this
    // method, and that order has to be kept.
    if (!user_ || !toolBar_) return;
    spinner_->stopAnimating();
    spinner_->setHidden(true);
    // setName also moves the avatar, whose place depends on the width of the name.
    toolBar_->setName(user_->screenName());
    toolBar_->avatar()->setImageWithURL(QUrl(user_->profileImageUrl()));
    toolBar_->setNeedsDisplay();
    loadFollowState();
    subViewControllers_ = makeSubViewControllers();
    const auto &items = tabBar_->tabViews();
    // The test runs before the decrement, so the body sees 3, 2, 1, 0 for four items and the
    // unsigned index does not wrap. A tab without a screen gets no tooltip.
    for (size_t i = items.size(); i-- > 0;)
        if (i < subViewControllers_.size() && subViewControllers_[i])
            items[i]->setToolTip(subViewControllers_[i]->title());
    tabBar_->setHidden(false);
    // Comes after the screens are stored, because goTabIndex ignores an index beyond the list.
    goTabIndex(initialTabIndex_);
}

// --- tabs

std::vector<std::shared_ptr<PUIViewController>> KQUserViewController::makeSubViewControllers() {
    // The order here is the tab order and has to match the icon names in imageNameForTab; a
    // subclass that changes one overrides both.
    auto timeline = makeTimelineTab();
    auto followers = std::make_shared<PMUserFollowersViewController>();
    followers->setTitle(localized("followers"));
    followers->setAccount(account_);
    followers->setUser(user_);
    auto following = std::make_shared<PMUserFollowingViewController>();
    following->setTitle(localized("following"));
    following->setAccount(account_);
    following->setUser(user_);
    return {timeline, followers, following, makeProfileTab()};
}

std::shared_ptr<PUIViewController> KQUserViewController::makeProfileTab() {
    auto profile = std::make_shared<KQUserProfileViewController>();
    profile->setTitle(localized("profile"));
    profile->setUserViewController(sharedUser());
    profile->setUser(user_);
    return profile;
}

// A null stream is handed on as it is, so the tab exists even when there is nothing to show and
// the later tabs keep their index.
std::shared_ptr<PUIViewController>
KQUserViewController::makeStreamTab(const std::shared_ptr<PliroStream> &stream, const char *titleKey) {
    auto screen = std::make_shared<KQStatusStreamViewController>();
    screen->setTitle(localized(titleKey));
    screen->setStatusStream(stream);
    screen->setAccount(account_);
    return screen;
}

std::shared_ptr<PUIViewController> KQUserViewController::makeTimelineTab() {
    // QT_TRANSLATE_NOOP only marks the text for Qt's translation tools and yields the plain
    // literal; localized looks it up in makeStreamTab.
    return makeStreamTab(account_ && user_ ? account_->timelineStreamForUser(user_) : nullptr,
                         QT_TRANSLATE_NOOP("Pliro", "timeline"));
}

QString KQUserViewController::imageNameForTab(int64_t index) const {
    // One name for each entry of makeSubViewControllers, in the same order; other indexes give an
    // empty name.
    static const char *names[] = {"clock.png", "followers.png", "following.png", "person.png"};
    return index >= 0 && index < 4 ? QString::fromLatin1(names[index]) : QString();
}

// An index outside the list is ignored and the current tab stays. Setting the bar's index does not
// call its delegate, so a choice made here cannot come back as a second one.
void KQUserViewController::goTabIndex(int64_t index) {
    if (index < 0 || size_t(index) >= subViewControllers_.size()) return;
    setSubViewController(subViewControllers_[size_t(index)], true);
    if (tabBar_) tabBar_->setSelectedIndex(index);
}

void KQUserViewController::setSubViewController(const std::shared_ptr<PUIViewController> &s, bool animated) {
    // The local pointer keeps the old screen alive through its callbacks, even after
    // subViewController_ is replaced.
    if (auto c = subViewController_) {
        c->viewWillDisappear(animated);
        // A view that was never loaded is not in the hierarchy, and asking for it would load it
        // only to remove it.
        if (c->isViewLoaded()) c->view()->removeFromSuperview();
        c->viewDidDisappear(animated);
    }
    subViewController_ = s;
    if (s) {
        // The parent is set before view() is called, so a view that loads in that call already
        // finds it.
        s->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        auto sv = s->view();
        s->viewWillAppear(animated);
        sv->setClipsToBounds(true);
        // Gives the view its size before it is added; the layout closure below takes over for
        // later changes.
        sv->setFrame(subViewControllerRect());
        view()->addSubview(sv);
        if (auto *host = view()->hostView())
            host->makeFirstResponder(std::static_pointer_cast<toolkit::Responder>(s));
        std::weak_ptr<KQUserViewController> weakSelf = sharedUser();
        // The view holds the closure and this screen holds the view's controller, so the pointer
        // back is weak.
        sv->setLayoutClosure([weakSelf](toolkit::View &) {
            auto self = weakSelf.lock();
            return self ? self->subViewControllerRect() : Rect();
        });
        // A tab opened while this screen is still loading is not told that it has appeared.
        if (viewDidAlreadyAppear()) s->viewDidAppear(animated);
    }
    // The new tab's view was added after the shadow, so the shadow is taken off and put back.
    if (boxShadowAppended()) {
        removeBoxShadow();
        appendBoxShadow();
    }
}

Rect KQUserViewController::subViewControllerRect() const {
    // Asking for the view would load it, which a plain question about the layout must not do.
    if (!isViewLoaded()) return Rect();
    const Rect b = const_cast<KQUserViewController *>(this)->view()->bounds();
    const double bottom = isMe() ? 0 : kBottomBarHeight;
    // The tab fills what lies between follow bar and header. In a view lower than the two together
    // the height becomes 0 rather than negative.
    return Rect(0, bottom, b.width(), std::max(0.0, b.height() - kHeaderHeight - bottom));
}

std::vector<std::shared_ptr<PUIViewController>> KQUserViewController::visibleViewControllers() const {
    if (!subViewController_) return {};
    return {subViewController_};
}

bool KQUserViewController::performKeyAction(const toolkit::Event &e) {
    // The tab screen decides whether the key was handled; before one is open no key is.
    return subViewController_ ? subViewController_->performKeyAction(e) : false;
}

bool KQUserViewController::supportsAutoRefreshing() const {
    // Not each tab has to support refreshing; for one that does not, or with no tab open, the cast
    // gives null and the answer is false.
    auto r = std::dynamic_pointer_cast<PMAutomaticRefreshing>(subViewController_);
    return r ? r->supportsAutoRefreshing() : false;
}

void KQUserViewController::refresh() {
    if (auto r = std::dynamic_pointer_cast<PMAutomaticRefreshing>(subViewController_)) r->refresh();
}

// --- relationship and follow state

void KQUserViewController::loadFollowState() {
    // Without account or user no lookup starts, and the button stays in its unknown state.
    if (!account_ || !user_) return;
    flags_.loadingFollowStatus = true;
    account_->authenticatedRequest(PLIRO_CALLBACK(sharedUser(), &KQUserViewController::followStatus, nullptr))
        ->lookupRelationships(user_->userID());
}

void KQUserViewController::followStatus(const ObjectRef &result, const ObjectRef &) {
    // Both flags are released before the answer is examined, so an error or a malformed answer
    // cannot leave them set.
    flags_.loadingFollowStatus = false;
    flags_.isProcessingFollowAction = false;
    // On an error the state known so far remains, and so does the button.
    if (std::dynamic_pointer_cast<PliroRequestError>(result)) return;
    const QJsonValue json = PliroAPI::jsonValue(result);
    // An answer without a target object is no answer.
    if (!json.isObject()) return;
    const QJsonObject target = json.toObject();
    flags_.didLoadFollowStatus = true;
    // The answer is told from the shown user's side, so the names cross over: "followed_by" means
    // that the account follows them, "following" that they follow the account. A missing field
    // counts as false.
    iFollowThem_ = target.value(QStringLiteral("followed_by")).toBool(false);
    theyFollowMe_ = target.value(QStringLiteral("following")).toBool(false);
    updateFollowButton();
}

void KQUserViewController::updateFollowButton() {
    if (!followButton_) return;
    // The tooltip needs the relationship and the name, so it is left alone until both are known.
    if (flags_.didLoadFollowStatus && user_)
        followButton_->setToolTip(QStringLiteral("%1 %2").arg(
            foundation::boundedLine(user_->screenName(), foundation::kMaximumQuotedLength),
            theyFollowMe_ ? localized("is following you") : localized("does not follow you")));
    // 0 stands for not yet known, 1 for following and 2 for not following.
    followButton_->setFollowState(!flags_.didLoadFollowStatus ? 0 : iFollowThem_ ? 1 : 2);
}

void KQUserViewController::toggleFollow() {
    // One action at a time: further clicks are dropped until an answer, or a declined sheet,
    // clears the flag.
    if (flags_.isProcessingFollowAction) return;
    flags_.isProcessingFollowAction = true;
    // The old value picks the action, so it is flipped only afterwards. When following, the sheet
    // is started and the button shows the new state; declining flips it back to following.
    if (iFollowThem_)
        unfollow();
    else
        follow();
    iFollowThem_ = !iFollowThem_;
    updateFollowButton();
}

void KQUserViewController::follow() {
    // Success or failure is reported to followActionResponse.
    if (!account_ || !user_) return;
    account_
        ->authenticatedRequest(
            PLIRO_CALLBACK(sharedUser(), &KQUserViewController::followActionResponse, nullptr))
        ->followUserID(user_->userID());
}

void KQUserViewController::unfollow() {
    // The view is asked for its window only if it is loaded, so that this does not load it.
    auto window = isViewLoaded() ? view()->window() : nullptr;
    std::weak_ptr<KQUserViewController> weakSelf = sharedUser();
    // Weak, so an open sheet does not keep a closed screen alive; its answer is then ignored.
    auto completion = [weakSelf](int code) {
        if (auto self = weakSelf.lock()) self->unfollowAlertDidEnd(code);
    };
    if (!window) {
        // Without a window there is nobody to ask; it counts as declined, after the click has settled.
        foundation::dispatch::mainAsync([completion] { completion(toolkit::Alert::AlternateReturn); });
        return;
    }
    auto alert =
        toolkit::Alert::create(localized("Unfollow?"), localized("Unfollow"), localized("No"),
                               localized("Are you sure you want to unfollow %1?")
                                   .arg(foundation::boundedLine(user_ ? user_->screenName() : username_,
                                                                foundation::kMaximumQuotedLength)));
    alert->beginSheetModalForWindow(window, std::nullopt, completion);
}

// An accepted unfollow leaves isProcessingFollowAction set, because the request is still running
// and followActionResponse will clear it. Declining, or having no account or user by now, takes
// back the flip of toggleFollow and ends the action here.
void KQUserViewController::unfollowAlertDidEnd(int returnCode) {
    if (returnCode == toolkit::Alert::DefaultReturn && account_ && user_) {
        account_
            ->authenticatedRequest(
                PLIRO_CALLBACK(sharedUser(), &KQUserViewController::followActionResponse, nullptr))
            ->unfollowUserID(user_->userID());
        return;
    }
    iFollowThem_ = !iFollowThem_;
    updateFollowButton();
    flags_.isProcessingFollowAction = false;
}

void KQUserViewController::followActionResponse(const ObjectRef &result, const ObjectRef &) {
    // Success needs no change, as the button shows the new state already. A follow that went from
    // false to true is set back to false by other errors, while 20506 leaves it true.
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        // 20506 already following, 20522 not following: the wished state holds.
        if (error->code() != 20506 && error->code() != 20522) {
            iFollowThem_ = !iFollowThem_;
            updateFollowButton();
        }
    }
    // Cleared on success as well as on failure, so the button accepts the next click.
    flags_.isProcessingFollowAction = false;
}

// --- actions

QString KQUserViewController::webPageURL() const {
    // Without a loaded user there is no ID to build the address from. With ID 42 the path after
    // the host is /42.
    if (!user_) return QString();
    return QStringLiteral("http://") + foundation::ServiceSettings::current()->webHost() + QLatin1Char('/') +
           QString::number(user_->userID());
}

void KQUserViewController::viewOnWeb() {
    if (user_) KQEventHandler::openURL(webPageURL());
}

void KQUserViewController::setAvatarOpener(AvatarOpener opener) {
    avatarOpener() = std::move(opener);
}

void KQUserViewController::viewAvatar(KQActionWebImageView &) {
    // An empty opener is skipped, so setting one turns the click into no action.
    if (user_ && avatarOpener()) avatarOpener()(user_->profileLargeImageUrl(), *this);
}

// --- copies and archives

std::shared_ptr<toolkit::ViewController> KQUserViewController::copy() const {
    // The position is saved before copying, while the tab screen that knows it is still at hand;
    // the copy gets no tab screens from the constructor.
    saveCurrentTabPosition();
    return std::make_shared<KQUserViewController>(*this);
}

// Const because it changes only the stream screen, not this one. A tab of another kind has no
// position to save here.
void KQUserViewController::saveCurrentTabPosition() const {
    // Stream tabs keep their reading position; a copy opens on the same tab.
    if (auto stream = std::dynamic_pointer_cast<KQStatusStreamViewController>(subViewController_))
        stream->saveScrollPosition();
}

void KQUserViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    KQMasterViewController::encodeWithCoder(coder);
    // Only the account's ID is stored. Without an account user the key is absent, and
    // initWithCoder then refuses the archive.
    if (account_ && account_->user()) coder.encodeUInt64(account_->user()->userID(), kAccountIDKey);
    coder.encodeString(username_, kUsernameKey);
    coder.encodeObject(user_, kUserKey);
    // The same choice as in the copy constructor: the current tab if the bar exists, otherwise the
    // tab that was to be opened.
    coder.encodeInt64(tabBar_ ? tabBar_->selectedIndex() : initialTabIndex_, kTabIndexKey);
}

ObjectRef KQUserViewController::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = KQMasterViewController::initWithCoder(coder, self);
    // Each null returned from here on means that the screen is not restored.
    if (!self || !coder.containsKey(kAccountIDKey)) return nullptr;
    account_ = Pliro::sharedPliro()->accountWithUserID(coder.decodeUInt64(kAccountIDKey));
    // The ID is looked up among the accounts present now, so an account that is gone makes the
    // restore fail.
    if (!account_) return nullptr;
    username_ = coder.decodeString(kUsernameKey);
    user_ = coder.decodeObjectOf<PliroUser>(kUserKey);
    // The stored user can supply a missing name; with neither there is nobody to show.
    if (username_.isEmpty() && user_) username_ = user_->screenName();
    if (username_.isEmpty()) return nullptr;
    // Keeps a stored index inside the tabs: -1 becomes 0 and 99 becomes the last tab. Otherwise
    // goTabIndex would ignore it and the screen would open without a tab.
    initialTabIndex_ = std::clamp<int64_t>(coder.decodeInt64(kTabIndexKey), 0, kTabCount - 1);
    return self;
}
