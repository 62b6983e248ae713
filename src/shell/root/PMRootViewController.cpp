/*
 * Runs the main window: it ties the account and row chosen in the side bar to the screen in the
 * first column, and manages the further columns beside it. Side bar clicks and row commands meet
 * in the same selection methods, which update selectedIndexPath_ at once and replace the first
 * column's root after a short delay. Columns join through addColumn and leave through
 * removeColumnAtIndex, which resize the window and save the column file unless a flag marks a
 * restore or a shutdown. Delayed closures hold the controller weakly and do nothing once it is
 * gone.
 */
#include "PMRootViewController.h"

#include "Button.h"
#include "ContextMenuPresenter.h"
#include "Dispatch.h"
#include "HostView.h"
#include "KQAdditions.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQNotificationManager.h"
#include "KQStatusListViewController.h"
#include "KQStatusStreamViewController.h"
#include "LocalizedStrings.h"
#include "Log.h"
#include "PMColumnFile.h"
#include "PMColumnHighlighterView.h"
#include "PMColumnLayout.h"
#include "PMColumnSeparatorView.h"
#include "PMColumnViewController.h"
#include "PMComposePlacement.h"
#include "PMMainMenu.h"
#include "PMSatelliteWindow.h"
#include "PMSchemeManager.h"
#include "PMScreenMakers.h"
#include "PMSecondaryColumnViewController.h"
#include "PMSideBarView.h"
#include "PUIAccountViewController.h"
#include "PUIActionDispatcher.h"
#include "PUIAutoHideWindow.h"
#include "PUIViewGeometry.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroDirectMessageConversation.h"
#include "PliroDirectMessageStream.h"
#include "PliroForMacAppDelegate.h"
#include "PliroReceivedDirectMessageStream.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroUser.h"
#include "PliroUserNotificationCenter.h"
#include "PliroUserUserList.h"
#include "TextUtils.h"
#include "UserNotification.h"
#include "UserNotificationCenter.h"
#include "Window.h"

#include <QAction>
#include <QKeySequence>
#include <QMap>
#include <QMenu>

#include <algorithm>
#include <cmath>

using foundation::Rect;
using foundation::Size;
using toolkit::IndexPath;

namespace {

// A row from 0 up is handled by chooseRowAsShortcut. With -1 performAction compares the name
// itself, so a new command without a row needs both an entry in the table and a branch there.
struct MenuCommand {
    const char *action;
    int row; // the side-bar row it chooses, or -1
};

// Every command the root view controller answers.
constexpr MenuCommand kCommands[] = {
    {"accountTimeline", 0},
    {"accountMentions", 1},
    {"accountComments", 2},
    {"accountMessages", 3},
    {"accountLists", 4},
    {"accountProfile", 5},
    {"accountSearch", 6},
    {"accountFollowers", -1},
    {"nextSelection", -1},
    {"previousSelection", -1},
    {"selectNextAccount", -1},
    {"selectPreviousAccount", -1},
    {"openCurrentViewControllerInSatelliteWindow", -1},
    {"openInNewColumn", -1},
    {"compose", -1},
    {"newDirectMessage", -1},
};

// A query value percent-decoded as UTF-8; a value that does not decode counts as missing.
QString decodedValue(const PMSchemeManager::Query &query, const QString &key) {
    if (!query.contains(key)) return QString();
    return foundation::percentDecode(query.value(key)).value_or(QString());
}

QString fill(QString format, const QStringList &values) {
    // Each value takes the first placeholder still left: "%@ : %@" with "ann" and "Lists" becomes
    // "ann : Lists". Surplus values are dropped and surplus placeholders stay.
    for (const QString &value : values) {
        const qsizetype at = format.indexOf(QStringLiteral("%@"));
        if (at < 0) break;
        format.replace(at, 2, value);
    }
    return format;
}

} // namespace

// --- creation -------------------------------------------------------------------------

PMRootViewController::PMRootViewController() = default;

PMRootViewController::~PMRootViewController() {
    // Weak pointers to this object no longer lock at this point, so observer closures do nothing.
    // The columns are still detached one by one, because a column held elsewhere can outlive this
    // controller.
    observers_.clear();
    cleanUpColumns();
}

void PMRootViewController::registerSchemeHandlers() {
    // The shared scheme manager keeps the handlers, so a strong pointer captured in them would
    // keep this controller alive as long as they stay registered.
    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    auto &scheme = PMSchemeManager::sharedManager();
    scheme.registerURI(QStringLiteral("compose"), [weak](const QUrl &, const PMSchemeManager::Query &query) {
        auto root = weak.lock();
        if (!root) return;
        // "text" wins when a link carries both keys. With neither, decodedValue gives an empty
        // string and the composer opens without text.
        const QString key =
            query.contains(QStringLiteral("text")) ? QStringLiteral("text") : QStringLiteral("content");
        root->composeWithType(0, decodedValue(query, key), nullptr);
    });
    scheme.registerURI(QStringLiteral("user"), [weak](const QUrl &, const PMSchemeManager::Query &query) {
        auto root = weak.lock();
        if (!root) return;
        // The window is asked for before the name is read, so a link with a missing or undecodable
        // name still goes this far but pushes no profile.
        if (auto *delegate = PliroForMacAppDelegate::currentDelegate())
            delegate->applicationShouldHandleReopen();
        const QString name = decodedValue(query, QStringLiteral("name"));
        if (!name.isEmpty()) root->pushUserWithName(name);
    });
    scheme.registerURI(
        QStringLiteral("post_notification"), [](const QUrl &, const PMSchemeManager::Query &query) {
            // Outside input: silent, never flagged important, naming no item or account.
            const QString title = postedNotificationTitle(decodedValue(query, QStringLiteral("title")));
            // A title that is missing, undecodable or made of nothing but control characters comes
            // out empty and posts nothing.
            if (title.isEmpty()) return;
            auto center = desktop::UserNotificationCenter::defaultCenter();
            if (!center) return;
            auto notification = std::make_shared<desktop::UserNotification>();
            notification->setTitle(title);
            center->deliver(notification);
        });
}

void PMRootViewController::pushUserWithName(const QString &screenName) {
    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    // The account is read when the delay ends, not when the call is made, so a selection changed
    // in between decides which account the profile opens with.
    foundation::dispatch::after(kUserPushDelay, [weak, screenName] {
        auto root = weak.lock();
        if (!root) return;
        if (auto column = root->firstColumn())
            column->pushUserViewControllerWithUsername(screenName, root->selectedAccount());
    });
}

QString PMRootViewController::postedNotificationTitle(const QString &title) {
    QString clean;
    clean.reserve(title.size());
    // Line breaks and tabs are control characters too and go with the rest. They are removed
    // before the length is measured, so they take up none of the limit.
    for (const QChar c : title)
        if (c.category() != QChar::Other_Control) clean.append(c);
    if (clean.size() > kPostedTitleLimit) {
        qsizetype cut = kPostedTitleLimit;
        // The limit counts UTF-16 units. When the last unit kept is the first half of a surrogate
        // pair, the cut moves back by one, so the title ends one unit shorter rather than with
        // half a character.
        if (clean.at(cut - 1).isHighSurrogate()) --cut;
        clean.truncate(cut);
    }
    return clean;
}

void PMRootViewController::observeNotifications() {
    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    auto &center = foundation::NotificationCenter::defaultCenter();
    // One closure serves all the names in the list below, and no sender is given, so a change in
    // an account that is not selected also refreshes its badge.
    const auto refresh = [weak](const foundation::Notification &) {
        if (auto root = weak.lock()) root->updateNotifications();
    };
    for (const QString &name : {PliroAccountAvatarDidUpdateNotification, PliroStreamStatusChangedNotification,
                                StreamViewDidReachTopNotification, PliroUserUserListDidAddUsersNotification,
                                PliroDirectMessageConversation::didMarkAsReadNotification})
        observers_.push_back(center.addObserver(name, nullptr, refresh));
    observers_.push_back(center.addObserver(PliroAccountSetDidChangeNotification, nullptr,
                                            [weak](const foundation::Notification &) {
                                                if (auto root = weak.lock()) root->accountSetChanged();
                                            }));
    // These arrive for every window of the application; fullScreenChanged drops those that do not
    // concern the main one.
    for (const QString &name :
         {toolkit::Window::WillEnterFullScreenNotification, toolkit::Window::DidEnterFullScreenNotification,
          toolkit::Window::DidExitFullScreenNotification})
        observers_.push_back(center.addObserver(name, nullptr, [weak](const foundation::Notification &n) {
            if (auto root = weak.lock()) root->fullScreenChanged(n);
        }));
    observers_.push_back(center.addObserver(
        PliroDirectMessageStreamDidUpdateNotification, nullptr, [weak](const foundation::Notification &n) {
            // Only a received-message stream as sender goes on to the refresh; a null sender or
            // another kind of stream fails the cast.
            if (!std::dynamic_pointer_cast<PliroReceivedDirectMessageStream>(n.object)) return;
            if (auto root = weak.lock()) root->updateNotifications();
        }));
}

// --- the view -------------------------------------------------------------------------

void PMRootViewController::viewDidLoad() {
    PUIViewController::viewDidLoad();
    auto v = view();
    v->layer().setCornerRadius(kCornerRadius);
    v->setClipsToBounds(true);
    v->setMovesWindowWhenDragged(true);

    // addColumn ends by saving the column file. Without the flag that save would happen here,
    // before the further columns are restored, and would replace the stored list with an empty
    // one.
    restoringSnappingColumns_ = true;
    addColumn(std::make_shared<PMColumnViewController>());
    restoringSnappingColumns_ = false;

    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    sideBar_ = PMSideBarView::create(Rect());
    sideBar_->setLayoutClosure([weak](toolkit::View &) {
        auto root = weak.lock();
        return root ? PMColumnLayout::sideBarFrame(root->layoutArea()) : Rect();
    });
    sideBar_->setDelegate(std::static_pointer_cast<PMSidebarViewDelegate>(sharedRoot()));
    // Added after the first column, so the side bar lies above it where the two overlap: the bar
    // is 76 points wide, while the columns begin at 68.
    v->addSubview(sideBar_);
    sideBar_->reset();

    KQNotificationManager::sharedNotificationManager().updateBehavior();
    // Row −1: the first choice always counts as new.
    selectedIndexPath_ = IndexPath(0, -1);
    observeNotifications();
}

void PMRootViewController::viewDidAppear(bool animated) {
    PUIViewController::viewDidAppear(animated);
    // viewDidLoad leaves the first column without a screen, so it gets its first one from here.
    // Each later appearance asks for the timeline again.
    accountTimeline();
}

Rect PMRootViewController::layoutArea() {
    auto v = view();
    const Rect bounds = v->bounds();
    auto window = v->window();
    if (!window || !window->isFullScreen()) return bounds;
    // The window fills the screen: the frame it would get elsewhere becomes the
    // rectangle the columns use, in window coordinates.
    const Rect screen = window->screenFrame();
    const Rect frame = windowFrameForWindow(*window, bounds.size, screen);
    const Rect windowFrame = window->frame();
    // Subtracting the window's origin matters on a second screen. With a screen 1920 wide starting
    // at x 1920 and one column, the frame starts at 2575, and less the window's 1920 that gives
    // 655, the column area's left edge inside the window.
    return Rect(frame.minX() - windowFrame.minX(), frame.minY() - windowFrame.minY(), frame.width(),
                frame.height());
}

// --- selection ------------------------------------------------------------------------

std::shared_ptr<PliroAccount> PMRootViewController::selectedAccount() const {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    const int64_t s = selectedIndexPath_.section;
    // The section can point past the end once accounts have been removed, and there may be no
    // account at all. Both give null, so every caller has to accept a missing account.
    return s >= 0 && s < int64_t(accounts.size()) ? accounts[size_t(s)] : nullptr;
}

int64_t PMRootViewController::sectionOfAccount(const std::shared_ptr<PliroAccount> &account) const {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // Compares the objects themselves, not their user IDs, so a second object for the same user is
    // not found and gives -1.
    const auto it = std::find(accounts.begin(), accounts.end(), account);
    return it == accounts.end() ? -1 : int64_t(it - accounts.begin());
}

std::shared_ptr<PUIViewController> PMRootViewController::viewControllerForSidebarRow(int64_t row) {
    // The clamp comes before the narrowing to int: without it a row of 4294967296 would turn into
    // row 0. Rows below the range become -1 and rows above it kRowCount, so both stay outside the
    // valid rows.
    return PMScreenMakers::makeRow(int(std::clamp<int64_t>(row, -1, PMScreenMakers::kRowCount)),
                                   selectedAccount());
}

void PMRootViewController::updateCurrentAccountUserID() {
    // Zero stands for no account or a user not known yet. accountSetChanged reads it as nothing to
    // look for and falls back to the first account.
    auto account = selectedAccount();
    currentAccountUserID_ = account && account->user() ? account->user()->userID() : 0;
}

void PMRootViewController::bringMainWindowFront() {
    if (auto *delegate = PliroForMacAppDelegate::currentDelegate()) delegate->applicationShouldHandleReopen();
}

void PMRootViewController::clickSideBarRow(int64_t row) {
    // The modifier check comes first, so a Command or Option click on the row already chosen still
    // opens it elsewhere. Only after that does a repeated row count as a double click, which pops
    // or scrolls the first column instead of building its screen again.
    if (sidebarViewShouldSelectRow(nullptr, row)) {
        if (row == selectedIndexPath_.row)
            sidebarViewDoubleClickedRow(nullptr, row);
        else
            sidebarViewDidSelectRow(nullptr, row);
    } else {
        sidebarViewDidClickShouldNotSelectRow(nullptr, row);
    }
}

void PMRootViewController::clickSideBarSection(int64_t section) {
    // The account already chosen goes back to row 0: from row 4 that selects row 0, and from row 0
    // it counts as a double click on it.
    if (section == selectedIndexPath_.section) {
        clickSideBarRow(0);
        return;
    }
    // The new section is stored first because sidebarViewDidSelectRow replaces only the row and
    // keeps the section it finds. In the other order the old account's screen would be built.
    selectedIndexPath_ = IndexPath(section, 0);
    sidebarViewDidSelectRow(nullptr, 0);
}

void PMRootViewController::setSelectedIndexPathForSideBar(const IndexPath &indexPath) {
    bringMainWindowFront();
    // Choosing the current path again builds no new screen: the stream on top, if there is one, is
    // scrolled up, and then the column goes back to its root. The top screen is looked up before
    // the pop, so the scroll reaches the one showing now.
    if (indexPath == selectedIndexPath_) {
        if (auto column = firstColumn()) {
            if (auto stream =
                    std::dynamic_pointer_cast<KQStatusStreamViewController>(column->topViewController()))
                stream->scrollToTopWithHumanity();
            column->popToRootViewControllerAnimated(true);
        }
    } else if (indexPath.section == selectedIndexPath_.section) {
        clickSideBarRow(indexPath.row);
    } else {
        selectedIndexPath_ = indexPath;
        sidebarViewDidSelectRow(nullptr, indexPath.row);
    }
}

void PMRootViewController::accountFollowersForAccount(const std::shared_ptr<PliroAccount> &account) {
    if (!account) return;
    bringMainWindowFront();
    // The counter is cleared before the refresh, so that the refresh sees the new value. The side
    // bar selection stays as it was, so the follower list may belong to an account other than the
    // selected one.
    account->resetUnreadCountWithType(kFollowersCounter);
    updateNotifications();
    if (auto column = firstColumn()) column->pushUserFollowerListControllerWithUser(account->user(), account);
}

void PMRootViewController::accountSetChanged() {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // A first column still showing a removed account's screen is refilled like a lost selection.
    bool firstColumnOfRemovedAccount = false;
    if (auto column = firstColumn())
        if (auto screen = std::dynamic_pointer_cast<PUIAccountViewController>(column->rootViewController()))
            if (auto shown = screen->account())
                firstColumnOfRemovedAccount =
                    std::find(accounts.begin(), accounts.end(), shown) == accounts.end();
    // The choice is kept by account: a reordered set moves the selection with it.
    for (size_t i = 0; i < accounts.size() && !firstColumnOfRemovedAccount && currentAccountUserID_; ++i) {
        // An account whose user is not known yet is passed over, as it has no ID to compare.
        const auto &user = accounts[i]->user();
        if (!user || user->userID() != currentAccountUserID_) continue;
        // Only the section changes: if the chosen account moves from place 0 to place 2 while row
        // 3 is selected, the path becomes (2, 3). The first column keeps its screen, since it
        // still belongs to the same account.
        selectedIndexPath_ = IndexPath(int64_t(i), selectedIndexPath_.row);
        if (sideBar_) sideBar_->reset();
        return;
    }
    // Reached when the chosen account is gone, when no user ID was stored, or when the first
    // column shows a removed account. The path is set before the side bar resets because
    // selectedRowInSidebarView answers from it. With no accounts left the path is still (0, 0) and
    // selectedAccount gives null.
    selectedIndexPath_ = IndexPath(0, 0);
    if (sideBar_) sideBar_->reset();
    sidebarViewDidSelectRow(nullptr, 0);
}

void PMRootViewController::updateNotifications() {
    // The side bar draws its badges from the data source methods further down, so reloading it is
    // enough to show new counts. It may not exist yet, hence the check.
    if (sideBar_) sideBar_->reloadData();
    if (auto *delegate = PliroForMacAppDelegate::currentDelegate()) delegate->updateNotifications();
}

void PMRootViewController::accountFinishCheckingUnreadCount(const std::shared_ptr<PliroAccount> &,
                                                            const std::shared_ptr<PliroUnread> &) {
    if (auto *delegate = PliroForMacAppDelegate::currentDelegate()) delegate->updateNotifications();
}

// --- menu commands --------------------------------------------------------------------

void PMRootViewController::chooseRowAsShortcut(int64_t row) {
    // The keys of a shortcut may still be held, and sidebarViewShouldSelectRow would take a lone
    // Command for a wish to open the row elsewhere. The flag makes the row be selected instead. It
    // has to be cleared afterwards, or later clicks with a modifier would select as well.
    performingShortcut_ = true;
    bringMainWindowFront();
    clickSideBarRow(row);
    performingShortcut_ = false;
}

void PMRootViewController::accountFollowers() {
    performingShortcut_ = true;
    accountFollowersForAccount(selectedAccount());
    performingShortcut_ = false;
}

void PMRootViewController::stepSelection(int step) {
    performingShortcut_ = true;
    const int64_t n = PMScreenMakers::kRowCount;
    int64_t row = selectedIndexPath_.row;
    // Each row is tried at most once, so the search ends even if no row may be selected.
    for (int64_t tries = 0; tries < n; ++tries) {
        // Adding n before the second remainder keeps backward steps in range: if n were 7, row 0
        // and step -1 would give -1, then 6. Going forward, row 6 would give 0.
        row = ((row + step) % n + n) % n;
        if (sidebarViewShouldSelectRow(nullptr, row)) break;
    }
    clickSideBarRow(row);
    performingShortcut_ = false;
}

void PMRootViewController::stepAccount(int step) {
    const int64_t n = int64_t(Pliro::sharedPliro()->accounts().size());
    // Without this return the remainder below would divide by zero.
    if (n == 0) return;
    performingShortcut_ = true;
    // Wraps at both ends: with three accounts, section 2 and step 1 give 0, and section 0 and step
    // -1 give 2. With one account the result is the current section, which leads to its row 0.
    clickSideBarSection(((selectedIndexPath_.section + step) % n + n) % n);
    performingShortcut_ = false;
}

void PMRootViewController::openCurrentViewControllerInSatelliteWindow() {
    if (auto column = firstColumn()) column->openCurrentViewControllerInSatelliteWindow();
}

void PMRootViewController::openInNewColumn() {
    auto column = firstColumn();
    auto top = column ? column->topViewController() : nullptr;
    if (!top) return;
    // The new column gets a copy, because a screen object already in the first column's stack
    // cannot serve as another column's root as well.
    if (auto copy = std::dynamic_pointer_cast<PUIViewController>(top->copy()))
        addColumnWithViewController(copy);
    // The pop happens only with another screen underneath, so the first column always keeps its
    // root.
    if (column->viewControllers().size() > 1) column->popViewControllerAnimated(false);
}

QKeySequence PMRootViewController::keyEquivalent(const QString &action) {
    // Command is Ctrl here; capitals add Shift.
    static const QMap<QString, QKeySequence> keys = {
        {QStringLiteral("compose"), QKeySequence(Qt::ControlModifier | Qt::Key_N)},
        {QStringLiteral("newDirectMessage"),
         QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_N)},
        {QStringLiteral("beginGoToUserSheet"), QKeySequence(Qt::ControlModifier | Qt::Key_U)},
        {QStringLiteral("openCurrentViewControllerInSatelliteWindow"),
         QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_T)},
        {QStringLiteral("openInNewColumn"), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_T)},
        {QStringLiteral("showPreferenceWindow"), QKeySequence(Qt::ControlModifier | Qt::Key_Comma)},
    };
    // An action without an entry gives an empty key sequence, which Qt takes as no shortcut, so
    // makeSideBarMenu can ask for every item.
    return keys.value(action);
}

bool PMRootViewController::respondsToAction(const QString &action) const {
    // Answers from the same table that performAction walks. The side bar menu uses it to decide
    // between this controller and the dispatcher: "beginGoToUserSheet" and "showPreferenceWindow"
    // are not in the table and go to the dispatcher.
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&](const MenuCommand &c) { return action == QLatin1String(c.action); });
}

void PMRootViewController::performAction(const QString &action, QAction *) {
    for (const MenuCommand &c : kCommands) {
        if (action != QLatin1String(c.action)) continue;
        // A command with a row ends here. One with -1 leaves the loop and goes on to the
        // comparisons below, and a name found in neither place does nothing.
        if (c.row >= 0) return chooseRowAsShortcut(c.row);
        break;
    }
    if (action == QLatin1String("accountFollowers")) return accountFollowers();
    if (action == QLatin1String("nextSelection")) return nextSelection();
    if (action == QLatin1String("previousSelection")) return previousSelection();
    if (action == QLatin1String("selectNextAccount")) return selectNextAccount();
    if (action == QLatin1String("selectPreviousAccount")) return selectPreviousAccount();
    if (action == QLatin1String("openCurrentViewControllerInSatelliteWindow"))
        return openCurrentViewControllerInSatelliteWindow();
    if (action == QLatin1String("openInNewColumn")) return openInNewColumn();
    if (action == QLatin1String("compose")) return compose();
    if (action == QLatin1String("newDirectMessage")) return newDirectMessage();
}

bool PMRootViewController::validateMenuItem(QAction &item) const {
    // Checked before the name, so an item with this tag stays disabled whatever its action is.
    if (item.data().toLongLong() == kAlwaysDisabledTag) return false;
    const QString action = item.objectName();
    // Stepping to another account needs a second one to step to.
    if (action == QLatin1String("selectNextAccount") || action == QLatin1String("selectPreviousAccount"))
        return Pliro::sharedPliro()->accounts().size() >= 2;
    // A new message asks for its recipient; sending it needs the privileged authorization.
    if (action == QLatin1String("newDirectMessage")) {
        auto account = selectedAccount();
        return account && account->superpowerAuthorized();
    }
    return true;
}

std::shared_ptr<QMenu> PMRootViewController::makeSideBarMenu() const {
    auto menu = std::make_shared<QMenu>();
    const auto add = [&](const char *title, const char *action) {
        QAction *item = menu->addAction(foundation::localized(title));
        // The object name carries the action: keyEquivalent finds the shortcut by it,
        // validateMenuItem decides by it, and the menu button's handler reads it back once an item
        // is chosen.
        item->setObjectName(QString::fromLatin1(action));
        item->setShortcut(keyEquivalent(item->objectName()));
    };
    add("Compose Pliro", "compose");
    add("New Direct Message", "newDirectMessage");
    menu->addSeparator();
    add("Go To User", "beginGoToUserSheet");
    add("Open In New Window", "openCurrentViewControllerInSatelliteWindow");
    add("Open In New Column", "openInNewColumn");
    menu->addSeparator();
    add("Preference", "showPreferenceWindow");
    // Without a global menu no bar shows: its menus come here instead.
    if (!PMMainMenu::shared().usesGlobalMenu()) PMMainMenu::shared().appendMenusTo(*menu);
    return menu;
}

// --- compose --------------------------------------------------------------------------

void PMRootViewController::composeWithType(int type, const QString &initialContent,
                                           const foundation::Object *sender) {
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    auto main = delegate ? delegate->mainWindow() : nullptr;
    // A click on a view of a main window that is not key is ignored. A null sender, as the link
    // handler passes, fails the cast and so is never held back by this test.
    if (dynamic_cast<const toolkit::View *>(sender) && main && !main->isKeyWindow()) return;
    auto column = firstColumn();
    // The new window is placed beside the first column, so there has to be a loaded view to
    // measure.
    if (!column || !column->isViewLoaded()) return;
    const auto columnView = column->view();
    // Collected before the new window is made, so it does not count itself. With two compose
    // windows open, the placement starts 100 points further right and 100 lower.
    std::vector<foundation::Point> openOrigins;
    for (const auto &w : KQComposeWindow::composeWindows())
        openOrigins.push_back(w->frame().origin);
    const foundation::Point origin = PMComposePlacement::origin(
        columnView->frameOnScreen(), PUIViewGeometry::onLeftSideOfScreen(*columnView),
        KQComposeWindowController::defaultWindowSize().width, openOrigins);
    KQComposeWindowController::composeWithType(type, initialContent, selectedAccount(), origin);
}

// --- routing --------------------------------------------------------------------------

int PMRootViewController::rowForNotificationType(int64_t itemType) {
    // Two negative results differ: -1 means the follower list, which has no row of its own, and -2
    // means no destination. A caller has to test for -1 before it treats negative values as
    // nothing to do.
    switch (itemType) {
    case 0:
        return 0;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
        return 3;
    case 5:
        return -1;
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    default:
        return -2;
    }
}

bool PMRootViewController::controllerRespondsToType(const std::shared_ptr<PUIViewController> &controller,
                                                    int64_t itemType,
                                                    const std::shared_ptr<PliroAccount> &account) {
    auto screen = std::dynamic_pointer_cast<PUIAccountViewController>(controller);
    // The account is compared as well as the type, so a notification for one account does not
    // raise another account's column. A null account never matches.
    return screen && account && screen->account() == account &&
           screen->respondsToUserNotificationType(itemType);
}

bool PMRootViewController::flushExistingColumnWithNotificationActivation(
    int64_t itemType, const std::shared_ptr<PliroAccount> &account) {
    std::shared_ptr<PMColumnViewController> found;
    // Starts at 1 because the first column follows the side bar selection, which the caller
    // changes itself when nothing is found here. The leftmost match wins, and satellite windows
    // are searched only when no column matches.
    for (size_t i = 1; i < columnViewControllers_.size() && !found; ++i)
        if (controllerRespondsToType(columnViewControllers_[i]->rootViewController(), itemType, account))
            found = columnViewControllers_[i];
    if (!found) {
        const auto satellites = PMSatelliteWindow::satelliteWindows();
        for (const auto &satellite : satellites) {
            auto column = satellite->columnViewController();
            if (column && controllerRespondsToType(column->rootViewController(), itemType, account)) {
                found = column;
                break;
            }
        }
    }
    if (!found) return false;
    auto window = found->isViewLoaded() ? found->view()->window() : nullptr;
    if (window) {
        window->makeKeyAndOrderFront();
        if (auto edge = std::dynamic_pointer_cast<PUIAutoHideWindow>(window)) edge->showIfHidden();
    }
    if (found->isViewLoaded()) {
        const bool inSatellite = bool(std::dynamic_pointer_cast<PMSatelliteWindow>(window));
        // The last column and a satellite's single column get the same value in the highlighter's
        // third argument; the second argument tells them apart.
        const bool last = !columnViewControllers_.empty() && found == columnViewControllers_.back();
        PMColumnHighlighterView::flushInView(found->view(), inSatellite, inSatellite || last);
    }
    // Also true when the matching column has no loaded view and nothing could be highlighted, so
    // the caller does not route the same notification to the first column too.
    return true;
}

void PMRootViewController::userActivatedNotificationWithType(int itemType,
                                                             const std::shared_ptr<PliroAccount> &account,
                                                             const QVariantMap &userInfo) {
    // An account removed since the notification was posted is no longer in the list and gives -1,
    // which ends the handling.
    const int64_t section = sectionOfAccount(account);
    if (!account || section < 0) return;
    // Open columns are asked before the type is limited to 9, so a column can still claim a higher
    // type that has no side bar row.
    if (flushExistingColumnWithNotificationActivation(itemType, account) || itemType > 9) return;
    const int row = rowForNotificationType(itemType);
    if (row == -1) return accountFollowersForAccount(account);
    if (row < 0) return;
    const IndexPath path(section, row);
    // A path already chosen is left alone, because choosing it again would scroll and pop the
    // first column.
    if (path != selectedIndexPath_) setSelectedIndexPathForSideBar(path);
    if (itemType != 0) return;
    const uint64_t statusID = userInfo.value(PliroUserNotificationUserInfoItemIDKey).toULongLong();
    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    std::weak_ptr<PliroAccount> weakAccount = account;
    // The row chosen above sets the column's root only after kRowScreenDelay. This delay has to
    // end later than that one, or the status would be pushed onto a stack that is about to be
    // replaced.
    foundation::dispatch::after(kRoutedStatusDelay, [weak, weakAccount, statusID] {
        auto root = weak.lock();
        auto a = weakAccount.lock();
        if (!root || !a) return;
        auto stream = a->timelineStream();
        auto status =
            stream ? std::dynamic_pointer_cast<PliroStatus>(stream->statusWithID(statusID)) : nullptr;
        // A status that the timeline stream does not hold pushes nothing, and the row chosen above
        // stays.
        if (!status) return;
        auto screen = PMScreenMakers::makeStatus(status, a, foundation::localized("Replies"));
        if (auto column = root->firstColumn(); column && screen) column->pushViewController(screen, true);
    });
}

// --- the side bar's data source and delegate ------------------------------------------

int64_t PMRootViewController::numberOfSectionsInSidebarView(PMSideBarView *) {
    return int64_t(Pliro::sharedPliro()->accounts().size());
}

int64_t PMRootViewController::sideBarViewNumberOfItemsInSection(PMSideBarView *, int64_t) {
    return PMScreenMakers::kRowCount;
}

toolkit::ImageRef PMRootViewController::sidebarViewImageForSection(PMSideBarView *, int64_t section) {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // An index outside the list gets no picture, and the title and badge methods below guard
    // themselves in the same way.
    if (section < 0 || section >= int64_t(accounts.size())) return nullptr;
    const QImage image = accounts[size_t(section)]->profileImage();
    if (image.isNull()) return nullptr;
    // The pixel ratio is passed on as the scale, so a picture of 96 pixels at ratio 2 counts as 48
    // points.
    return std::make_shared<toolkit::Image>(image, image.devicePixelRatio());
}

QString PMRootViewController::sidebarViewTitleForSection(PMSideBarView *, int64_t section) {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    if (section < 0 || section >= int64_t(accounts.size())) return QString();
    auto user = accounts[size_t(section)]->user();
    return user ? user->screenName() : QString();
}

int64_t PMRootViewController::sideBarViewBadgeForSection(PMSideBarView *, int64_t section) {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    if (section < 0 || section >= int64_t(accounts.size())) return 0;
    const auto &a = accounts[size_t(section)];
    // Each kind has a bit of its own, so one number carries all of them: fresh tweets and fresh
    // comments together give 1 + 4 = 5.
    return (a->hasFreshTweets() ? 1 : 0) | (a->hasFreshMentions() ? 2 : 0) | (a->hasFreshComments() ? 4 : 0) |
           (a->hasFreshDirectMessages() ? 8 : 0);
}

QString PMRootViewController::sidebarViewImageNameForRow(PMSideBarView *, int64_t row) {
    return PMScreenMakers::imageName(int(std::clamp<int64_t>(row, -1, PMScreenMakers::kRowCount)));
}

QString PMRootViewController::sidebarViewTitleForRow(PMSideBarView *, int64_t row) {
    return PMScreenMakers::title(int(std::clamp<int64_t>(row, -1, PMScreenMakers::kRowCount)));
}

int64_t PMRootViewController::sideBarViewBadgeForRow(PMSideBarView *, int64_t row) {
    auto a = selectedAccount();
    if (!a) return 0;
    // Speaks for the selected account only, and answers 1 or 0 rather than a bit per kind. Rows 0
    // to 3 follow the order of the bits in the section badge; other rows have none.
    switch (row) {
    case 0:
        return a->hasFreshTweets() ? 1 : 0;
    case 1:
        return a->hasFreshMentions() ? 1 : 0;
    case 2:
        return a->hasFreshComments() ? 1 : 0;
    case 3:
        return a->hasFreshDirectMessages() ? 1 : 0;
    default:
        return 0;
    }
}

IndexPath PMRootViewController::selectedRowInSidebarView(PMSideBarView *) {
    return selectedIndexPath_;
}

toolkit::ImageRef PMRootViewController::sidebarViewImageForRow(PMSideBarView *, int64_t) {
    return nullptr;
}

bool PMRootViewController::sidebarViewShouldSelectRow(PMSideBarView *, int64_t) {
    // A false answer sends the click to sidebarViewDidClickShouldNotSelectRow. The shortcut flag
    // overrides the modifiers, since those then belong to the key combination and not to a click.
    const bool aside = KQAdditions::commandKeyAreOnlyModifier() || KQAdditions::optionKeyAreOnlyModifier();
    return !aside || performingShortcut_;
}

void PMRootViewController::sidebarViewDidSelectSection(PMSideBarView *, int64_t section) {
    clickSideBarSection(section);
}

void PMRootViewController::sidebarViewDidSelectRow(PMSideBarView *, int64_t row) {
    selectedIndexPath_ = IndexPath(selectedIndexPath_.section, row);
    if (sideBar_) sideBar_->reloadData();
    // Stored at once and not after the delay, so that a change of accounts in between already
    // looks for the newly chosen one.
    updateCurrentAccountUserID();
    // Copied now because chooseRowAsShortcut has cleared the flag by the time the closure runs.
    // The account is not copied: the screen is built for the one selected when the delay ends.
    const bool shortcut = performingShortcut_;
    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    foundation::dispatch::after(kRowScreenDelay, [weak, row, shortcut] {
        auto root = weak.lock();
        if (!root) return;
        auto screen = root->viewControllerForSidebarRow(row);
        if (auto column = root->firstColumn(); column && screen)
            column->setRootViewController(screen, true, !shortcut);
    });
}

void PMRootViewController::sidebarViewDidClickShouldNotSelectRow(PMSideBarView *, int64_t row) {
    // The keys are read again here. If they were released after sidebarViewShouldSelectRow looked,
    // neither test holds and the click does nothing. Command opens a satellite window and Option
    // adds a column.
    const bool command = KQAdditions::commandKeyAreOnlyModifier();
    const bool option = !command && KQAdditions::optionKeyAreOnlyModifier();
    if (!command && !option) return;
    auto screen = viewControllerForSidebarRow(row);
    if (!screen) return;
    if (command) {
        if (auto column = firstColumn()) column->openViewControllerInSatelliteWindow(screen);
    } else {
        addColumnWithViewController(screen);
    }
}

void PMRootViewController::sidebarViewDoubleClickedRow(PMSideBarView *, int64_t) {
    auto column = firstColumn();
    if (!column) return;
    // Pushed screens go first. Only a column already at its root scrolls its list to the top, so
    // from a deeper screen it takes a second double click to get there.
    if (column->viewControllers().size() > 1)
        column->popToRootViewControllerAnimated(true);
    else if (auto list = std::dynamic_pointer_cast<KQStatusListViewController>(column->topViewController()))
        list->scrollToTop();
}

void PMRootViewController::sidebarViewDoubleClickedSection(PMSideBarView *, int64_t) {
    // Row 5 is the row of the "accountProfile" command; it opens for the account selected at this
    // moment.
    clickSideBarRow(5);
}

void PMRootViewController::sidebarViewDidClickComposeButton(PMSideBarView *, toolkit::Button &button) {
    // Handing over the button lets composeWithType recognise a click on a view and ignore it while
    // the main window is not key.
    composeWithType(0, QString(), &button);
}

void PMRootViewController::sidebarViewDidClickMenuButton(PMSideBarView *, toolkit::Button &button) {
    auto menu = makeSideBarMenu();
    // Has to run before the menu opens: it sets which items are enabled, and that state is tested
    // again once an item comes back.
    PUIActionDispatcher::validateMenu(*menu);
    const Rect frame = button.convertRectToView(button.bounds(), nullptr);
    // The offsets are added in window coordinates, which the null view stands for, and the point
    // is then converted into the root view the menu is opened in.
    const foundation::Point at(frame.minX() + kMenuOffsetX, frame.minY() + kMenuOffsetY);
    auto root = view();
    QAction *chosen =
        toolkit::ContextMenuPresenter::popUpMenu(menu, *root, root->convertPointFromView(at, nullptr));
    if (!chosen || !chosen->isEnabled()) return;
    // The bar's menu belongs to this window: its commands start here, whichever
    // window the desktop has made key by the time the menu closes.
    if (respondsToAction(chosen->objectName()))
        performAction(chosen->objectName(), chosen);
    else
        PUIActionDispatcher::sendAction(chosen->objectName(), chosen);
}

// --- columns --------------------------------------------------------------------------

std::shared_ptr<PMColumnViewController> PMRootViewController::firstColumn() const {
    // Null before viewDidLoad adds the first column and again after cleanUpColumns. In between,
    // removeColumnAtIndex refuses index 0, so the front stays the same column.
    return columnViewControllers_.empty() ? nullptr : columnViewControllers_.front();
}

std::shared_ptr<PUIColumnContainer> PMRootViewController::columnViewController() const {
    return firstColumn();
}

double PMRootViewController::columnWidth() {
    return PMColumnLayout::columnWidth(isViewLoaded() ? layoutArea().width() : 0,
                                       columnViewControllers_.size());
}

void PMRootViewController::updateWindowSizeRestriction() {
    auto window = isViewLoaded() ? view()->window() : nullptr;
    // A full-screen window fills its screen; the limits apply again once it leaves.
    if (!window || window->isFullScreen()) return;
    const size_t n = std::max<size_t>(columnViewControllers_.size(), 1);
    // Both limits grow with the number of columns: two columns allow a width from 556 to 1156
    // points, one column from 310 to 610.
    window->setMinSize(PMColumnLayout::minimumWindowSize(n));
    window->setMaxSize(PMColumnLayout::maximumWindowSize(n));
}

Rect PMRootViewController::windowFrameForWindow(const toolkit::Window &, Size, const Rect &screen) const {
    // The limits the window has outside full screen (in it, they are lifted).
    const size_t n = std::max<size_t>(columnViewControllers_.size(), 1);
    return PMColumnLayout::fullScreenFrame(screen, PMColumnLayout::minimumWindowSize(n),
                                           PMColumnLayout::maximumWindowSize(n));
}

void PMRootViewController::fullScreenChanged(const foundation::Notification &notification) {
    auto window = isViewLoaded() ? view()->window() : nullptr;
    if (!window || notification.object != window) return;
    if (notification.name == toolkit::Window::WillEnterFullScreenNotification) {
        // Zero sizes lift the limits before the window grows. With one column the maximum of 610
        // points would otherwise keep it from filling a wider screen.
        window->setMinSize(Size());
        window->setMaxSize(Size());
        return;
    }
    // The limits return before the layout, because they can change the window's width and the
    // columns should be laid out in the final one.
    if (notification.name == toolkit::Window::DidExitFullScreenNotification) updateWindowSizeRestriction();
    relayoutColumns();
}

std::shared_ptr<toolkit::View> PMRootViewController::separatorView(size_t index) const {
    if (!isViewLoaded()) return nullptr;
    // The separator left of column 2 carries tag 2102. Tags go by position and not by column, so
    // they need no change when a column moves up.
    const int64_t tag = PMColumnLayout::kSeparatorTagBase + int64_t(index);
    for (const auto &sub : const_cast<PMRootViewController *>(this)->view()->subviews())
        if (sub->tag() == tag) return sub;
    return nullptr;
}

void PMRootViewController::relayoutColumns() {
    // Marking the view alone would leave the work to a later pass. Forcing it makes the column
    // frames current on return, so a caller can read their widths.
    auto v = view();
    v->setNeedsLayout();
    v->layoutIfNeeded();
}

void PMRootViewController::resizeWindowToWidth(double width) {
    auto window = view()->window();
    if (!window) return;
    if (window->isFullScreen()) {
        // The window keeps filling its screen; the columns take the new rectangle.
        relayoutColumns();
        return;
    }
    const Rect frame = window->frame();
    const Size low = window->minSize(), high = window->maxSize();
    // Records the width the window should have after clamping to its limits, where a maximum of 0
    // means none: asking for 1300 between 556 and 1156 records 1156. The next add or removal
    // counts from this number through windowWidthForColumns.
    askedWindowWidth_ = std::max(low.width, high.width > 0 ? std::min(width, high.width) : width);
    window->setFrame(Rect(frame.origin, Size(width, frame.height())), true);
}

double PMRootViewController::windowWidthForColumns(const toolkit::Window &window) const {
    const double width = window.frame().width();
    // A real width less than 2 points from the recorded one counts as the recorded one, so small
    // rounding differences do not add up over repeated adds and removals. A larger difference
    // means the window was resized in another way, and then the real width counts.
    if (askedWindowWidth_ && std::abs(width - *askedWindowWidth_) < 2) return *askedWindowWidth_;
    return width;
}

void PMRootViewController::addColumn(const std::shared_ptr<PMColumnViewController> &column) {
    if (!column) return;
    // Already one of the columns: nothing to add, and the window keeps its width.
    if (std::find(columnViewControllers_.begin(), columnViewControllers_.end(), column) !=
        columnViewControllers_.end())
        return;
    auto v = view();
    auto *host = v->hostView();
    // Set back to false near the end of the method. A return placed in between would leave the
    // host in live-resize mode.
    if (host) host->setInLiveResize(true);
    auto window = v->window();
    // Both widths are taken before the column joins, because the first relayout squeezes all
    // columns into the present window and changes the new one's width.
    const double oldWidth = window ? windowWidthForColumns(*window) : 0;
    const double columnViewWidth = column->view()->frame().width();

    columnViewControllers_.push_back(column);
    const size_t index = columnViewControllers_.size() - 1;
    v->addSubview(column->view());
    column->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(sharedRoot()));
    // The first column borders on the side bar and has no separator. The new separator has to
    // exist before the relayout, because the column's layout closure gives it its frame.
    if (index >= 1 && !separatorView(index)) {
        auto separator = std::make_shared<PMColumnSeparatorView>(Rect());
        separator->setTag(PMColumnLayout::kSeparatorTagBase + int64_t(index));
        v->addSubview(separator);
    }
    std::weak_ptr<PMRootViewController> weakRoot = sharedRoot();
    std::weak_ptr<PMColumnViewController> weakColumn = column;
    // The column's view keeps this closure, so a strong column pointer in it would form a cycle.
    // The index is looked up on every layout and not captured: when a column before it goes, the
    // column finds its new place by itself and moves the separator on its left along.
    column->view()->setLayoutClosure([weakRoot, weakColumn](toolkit::View &) {
        auto root = weakRoot.lock();
        auto c = weakColumn.lock();
        if (!root || !c) return Rect();
        const auto &list = root->columnViewControllers_;
        const auto it = std::find(list.begin(), list.end(), c);
        if (it == list.end()) return Rect();
        const size_t i = size_t(it - list.begin());
        const Rect area = root->layoutArea();
        if (i >= 1)
            if (auto separator = root->separatorView(i))
                separator->setFrame(PMColumnLayout::separatorFrame(area, i, list.size()));
        return PMColumnLayout::columnFrame(area, i, list.size());
    });
    relayoutColumns();
    column->didSnap();
    // The appearance calls follow the relayout, so the column already has its frame when it hears
    // of them.
    column->viewWillAppear(false);
    column->viewDidAppear(false);

    if (columnViewControllers_.size() >= 2) {
        // The limits are raised before the window grows; the old maximum would clamp the new
        // width.
        updateWindowSizeRestriction();
        if (window) {
            const double minimum = PMColumnLayout::minimumWindowSize(columnViewControllers_.size()).width;
            // From one column at its maximum, 610 points, a new column of 542 asks for 610 + 542 +
            // 4 = 1156, exactly the maximum for two. The minimum takes over when the new column
            // was narrower than a column may be.
            resizeWindowToWidth(
                std::max(minimum, oldWidth + columnViewWidth + PMColumnLayout::kSeparatorWidth));
        }
        // At its limits the window may keep its size, and there may be no window yet. The columns
        // still have to share the width anew.
        relayoutColumns();
    }
    if (host) host->setInLiveResize(false);
    if (!restoringSnappingColumns_) persistenceSnappingControllers();
}

void PMRootViewController::addColumnWithViewController(const std::shared_ptr<PUIViewController> &controller) {
    if (!controller) return;
    std::shared_ptr<PMColumnViewController> column;
    if (columnViewControllers_.empty())
        column = std::make_shared<PMColumnViewController>();
    else
        column = std::make_shared<PMSecondaryColumnViewController>();
    const Rect frame = column->view()->frame();
    // Gives the new column the width the present ones have, because addColumn reads it to work out
    // how far the window has to grow.
    column->view()->setFrame(Rect(frame.origin, Size(columnWidth(), frame.height())));
    addColumn(column);
    column->setRootViewController(controller, false, false);
    // addColumn wrote the file before the column had its root screen.
    if (!restoringSnappingColumns_) persistenceSnappingControllers();
}

void PMRootViewController::removeColumn(const std::shared_ptr<PMColumnViewController> &column) {
    const auto it = std::find(columnViewControllers_.begin(), columnViewControllers_.end(), column);
    if (it == columnViewControllers_.end()) return;
    removeColumnAtIndex(size_t(it - columnViewControllers_.begin()));
}

void PMRootViewController::removeColumnAtIndex(size_t index) {
    // The first column stays for the root view controller's whole life.
    if (index == 0 || index >= columnViewControllers_.size()) return;
    auto v = view();
    auto *host = v->hostView();
    if (host) host->setInLiveResize(true);
    // This copy keeps the column alive until the method returns, after its entry in the list has
    // been erased.
    auto column = columnViewControllers_[index];
    const double width = column->view()->frame().width();
    // False when the view has already moved into another window, as in unsnapColumn. The
    // appearance calls were then made there, and the view must not be taken out of its new place.
    if (column->view()->superview() == v) {
        column->viewWillDisappear(true);
        column->viewDidDisappear(true);
        column->view()->removeFromSuperview();
    }
    columnViewControllers_.erase(columnViewControllers_.begin() + std::ptrdiff_t(index));
    // Noted before the new limits: a lower maximum clamps the window at once.
    auto window = v->window();
    const double oldWidth = window ? windowWidthForColumns(*window) : 0;
    updateWindowSizeRestriction();
    // The reverse of the growth in addColumn: 1156 points less a column of 542 and its separator
    // of 4 leaves 610.
    if (window) resizeWindowToWidth(oldWidth - (width + PMColumnLayout::kSeparatorWidth));
    // The remaining columns take over the lower separators, so the surplus is at the end. After
    // removing column 1 of three, the separator of index 2 goes and that of index 1 serves the
    // column that moved up.
    for (size_t i = columnViewControllers_.size(); auto separator = separatorView(i); ++i)
        separator->removeFromSuperview();
    relayoutColumns();
    if (host) host->setInLiveResize(false);
    if (!terminatingSnappingColumns_) persistenceSnappingControllers();
}

void PMRootViewController::unsnapColumn(const std::shared_ptr<PMColumnViewController> &column) {
    const auto it = std::find(columnViewControllers_.begin(), columnViewControllers_.end(), column);
    // The first column cannot leave the main window, and a column not in the list has nothing to
    // leave.
    if (it == columnViewControllers_.end() || it == columnViewControllers_.begin()) return;
    const size_t index = size_t(it - columnViewControllers_.begin());
    // Measured while the column is still in the main window, so that the satellite opens exactly
    // where the column was.
    const Rect frameOnScreen = column->view()->frameOnScreen();
    // Dropped before the move, or the closure would go on sizing the view by the main window's
    // columns while it is still in the list.
    column->view()->setLayoutClosure(nullptr);

    auto satellite = PMSatelliteWindow::create();
    if (auto main = view()->window()) satellite->setLevel(main->level());
    if (auto *host = satellite->hostView()) host->setInLiveResize(true);
    column->viewWillDisappear(false);
    column->viewDidDisappear(false);
    satellite->setFrame(frameOnScreen, false);
    satellite->setColumnViewController(column);
    column->viewWillAppear(false);
    satellite->makeKeyAndOrderFront();
    column->viewDidAppear(false);

    // Comes after the satellite has taken over the view, so only the list, the separators and the
    // window's width are still adjusted here. didUnsnap follows once the column is no longer in
    // the list.
    removeColumnAtIndex(index);
    column->didUnsnap();
    if (auto *host = satellite->hostView()) host->setInLiveResize(false);
}

void PMRootViewController::addItemsToColumnsMenu(QMenu &menu) {
    if (columnViewControllers_.size() <= 1) {
        QAction *none = menu.addAction(foundation::localized("No Columns"));
        none->setEnabled(false);
        return;
    }
    std::weak_ptr<PMRootViewController> weak = sharedRoot();
    for (size_t i = 1; i < columnViewControllers_.size(); ++i) {
        auto screen = columnViewControllers_[i]->rootViewController();
        // A column without a root screen gets no item but still counts in i, so the stored numbers
        // remain true indices into the list.
        if (!screen) continue;
        QString name = screen->title();
        if (auto accountScreen = std::dynamic_pointer_cast<PUIAccountViewController>(screen))
            if (auto account = accountScreen->account())
                name = fill(foundation::localized("%@ : %@"),
                            {account->user() ? account->user()->screenName() : QString(), screen->title()});
        QAction *item = menu.addAction(fill(foundation::localized("Remove '%@'"), {name}));
        // The index is correct only while the columns stay as they are, so the menu has to be
        // filled anew after one is added or removed.
        item->setData(qlonglong(i));
        QObject::connect(item, &QAction::triggered, item, [weak, item] {
            if (auto root = weak.lock()) root->removeColumnWithMenuItem(*item);
        });
    }
}

void PMRootViewController::removeColumnWithMenuItem(const QAction &item) {
    bool ok = false;
    const qlonglong tag = item.data().toLongLong(&ok);
    // Turns away data that is no number, the first column's 0 and an index past the end, which a
    // menu filled before a removal can still carry.
    if (!ok || tag <= 0 || tag >= qlonglong(columnViewControllers_.size())) return;
    removeColumnAtIndex(size_t(tag));
}

// --- the column file ------------------------------------------------------------------

std::vector<std::shared_ptr<PUIViewController>>
PMRootViewController::snappingColumnRootViewControllers() const {
    std::vector<std::shared_ptr<PUIViewController>> roots;
    // The first column is left out because its screen comes from the side bar selection. A column
    // without a root is left out too, so the list can be shorter than the number of columns.
    for (size_t i = 1; i < columnViewControllers_.size(); ++i)
        if (auto root = columnViewControllers_[i]->rootViewController()) roots.push_back(root);
    return roots;
}

QString PMRootViewController::snappingControllersCachePath() const {
    return PMColumnFile::defaultPath();
}

void PMRootViewController::persistenceSnappingControllers() {
    // The result is not needed here: write logs a failure itself and leaves the old file in place.
    PMColumnFile::write(snappingControllersCachePath(), snappingColumnRootViewControllers());
}

void PMRootViewController::restoreSnappingControllers() {
    // Without the flag each restored column would save the file again, and a stop halfway through
    // would leave only the columns added so far.
    restoringSnappingColumns_ = true;
    addSnappingColumnRootViewControllers(PMColumnFile::read(snappingControllersCachePath()));
    restoringSnappingColumns_ = false;
}

void PMRootViewController::addSnappingColumnRootViewControllers(
    const std::vector<std::shared_ptr<PUIViewController>> &roots) {
    for (const auto &root : roots)
        addColumnWithViewController(root);
}

void PMRootViewController::prepareColumnsForTermination() {
    // Saved first, while all columns are still there. The flag then keeps each removal below from
    // overwriting the file with a shorter list.
    persistenceSnappingControllers();
    terminatingSnappingColumns_ = true;
    // Taking the last column each time means no other column changes its index. The loop ends
    // because an index of 1 or more is always removed, and the first column remains.
    while (columnViewControllers_.size() > 1)
        removeColumn(columnViewControllers_.back());
    terminatingSnappingColumns_ = false;
}

void PMRootViewController::cleanUpColumns() {
    for (const auto &column : columnViewControllers_) {
        // Asks whether the view is loaded first, so that no view is created just to clear its
        // closure. Nothing is saved and no appearance calls are made here, as the destructor runs
        // this too.
        if (column->isViewLoaded()) column->view()->setLayoutClosure(nullptr);
        column->setParentViewController(nullptr);
    }
    columnViewControllers_.clear();
}
