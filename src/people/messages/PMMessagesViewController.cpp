/*
 * Shows an account's direct-message conversations, or lays the guide over the table while the
 * account lacks authorization. The conversations belong to the account's manager; this controller
 * reads them live and learns of changes through notifications. An update sets a pending flag, and
 * the end of the load turns it into one reloadData, which also swaps guide and list. Section 0
 * holds the conversations and section 1 a single end row that tells loading, failure and end
 * apart. Archiving keeps the account's user ID, from which the account is looked up again.
 */
#include "PMMessagesViewController.h"

#include "ClassRegistry.h"
#include "HostView.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PMConversationCell.h"
#include "PMConversationViewController.h"
#include "PMMessagesSuperpowerGuideViewController.h"
#include "PUIColumnContainer.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewEndCell.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroDirectMessageConversation.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroReceivedDirectMessageStream.h"
#include "PliroRequestError.h"
#include "PliroSentDirectMessageStream.h"
#include "PliroUser.h"
#include "TableView.h"

using foundation::ObjectRef;
using toolkit::IndexPath;

namespace {
const foundation::ClassRegistration<PMMessagesViewController> reg("PMMessagesViewController");
const QString kAccountIDKey = QStringLiteral("account_id");
const QString kConversationCellIdentifier = QStringLiteral("PMConversationCell");
const QString kEndCellIdentifier = QStringLiteral("PUITableViewEndCell");
constexpr qint64 kEndSection = 1;
} // namespace

PMMessagesViewController::PMMessagesViewController() {
    setTitle(foundation::localized("Messages"));
}

// Takes over the base state and the account. Observers, guide and pending flag are left out: the
// copy registers its own observers in viewDidLoad, and the guide's view sits inside the
// original's.
PMMessagesViewController::PMMessagesViewController(const PMMessagesViewController &other)
    : PMSearchableTableViewController(other), PUIAccountViewController(other), account_(other.account_) {}

PMMessagesViewController::~PMMessagesViewController() {
    // The observers go first, so that no notification is handled while the rest is taken apart.
    observers_.clear();
    if (guideViewController_ && guideViewController_->isViewLoaded())
        guideViewController_->view()->removeFromSuperview();
}

std::shared_ptr<PliroDirectMessagesConversationManager> PMMessagesViewController::manager() const {
    return account_ ? account_->directMessagesManager() : nullptr;
}

const std::vector<std::shared_ptr<PliroDirectMessageConversation>> &
PMMessagesViewController::conversations() const {
    // A lasting empty list, so the returned reference stays valid when there is no manager.
    static const std::vector<std::shared_ptr<PliroDirectMessageConversation>> none;
    const auto m = manager();
    return m ? m->conversations() : none;
}

void PMMessagesViewController::viewDidLoad() {
    setShowsToolbar(false);
    PMSearchableTableViewController::viewDidLoad();
    // The observers hold a weak pointer, so registering doesn't keep the controller alive.
    // shared_from_this needs the controller to be owned by a shared pointer before its view loads.
    std::weak_ptr<PMMessagesViewController> weak =
        std::static_pointer_cast<PMMessagesViewController>(shared_from_this());
    auto &center = foundation::NotificationCenter::defaultCenter();
    // Wraps a member function into an observer that does nothing once the controller is gone. The
    // observers below name no sender, so each handler compares the notification's object with its
    // own account, manager or streams.
    auto on = [weak](void (PMMessagesViewController::*handler)(const foundation::Notification &)) {
        return [weak, handler](const foundation::Notification &n) {
            if (auto self = weak.lock()) ((*self).*handler)(n);
        };
    };
    observers_.push_back(center.addObserver(PliroDirectMessagesConversationListDidUpdateNotification, nullptr,
                                            on(&PMMessagesViewController::conversationsDidUpdate)));
    observers_.push_back(center.addObserver(PliroDirectMessagesManagerDidFinishLoadingNotification, nullptr,
                                            on(&PMMessagesViewController::conversationsDidFinishLoading)));
    observers_.push_back(center.addObserver(PliroAccountSuperpowerAuthorizeStateChangedNotification, nullptr,
                                            on(&PMMessagesViewController::accountSuperpowerStateChanged)));
    observers_.push_back(
        center.addObserver(PliroDirectMessageStreamFinishedLoadingNotification, nullptr,
                           on(&PMMessagesViewController::conversationStreamFinishedLoading)));
    // Comes after the observers are in place, so that a load that ends at once is still noticed.
    if (auto m = manager()) m->initialzeConversationsIfNeeded();
    // Without the grant this shows the guide; with it the table takes the conversations
    // the manager may hold already (loaded when the grant came), as no further load
    // would reload it.
    reloadData();
}

qint64 PMMessagesViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    if (section == kEndSection) return 1;
    return section == 0 ? qint64(conversations().size()) : 0;
}

// Null while a load is running or once the conversations are loaded, so an old stream error
// doesn't show during a retry. If both streams failed, the received one's error wins.
std::shared_ptr<PliroRequestError> PMMessagesViewController::loadingError() const {
    const auto m = manager();
    if (!m || m->conversationsLoaded() || m->isLoading()) return nullptr;
    if (auto e = m->receivedStream() ? m->receivedStream()->loadError() : nullptr) return e;
    return m->sentStream() ? m->sentStream()->loadError() : nullptr;
}

double PMMessagesViewController::heightForRow(toolkit::TableView &, const IndexPath &indexPath) {
    if (indexPath.section == kEndSection) return loadingError() ? kErrorEndRowHeight : kEndRowHeight;
    return kRowHeight;
}

void PMMessagesViewController::updateEndRow() {
    if (!isViewLoaded() || guideViewController_) return;
    auto table = tableView();
    const IndexPath end(kEndSection, 0);
    auto cell = table->isValid(end) ? table->cellForRow(end) : nullptr;
    // The end row is taller or shorter depending on whether there is an error. If its height still
    // fits, the visible cell is refilled in place; otherwise the table has to take in the new
    // height, which the call at the end is for.
    if (cell && table->rectForRow(end).height() == heightForRow(*table, end)) {
        // Filled again by the data source: the same cell takes the state.
        cellForRow(*table, end);
        return;
    }
    PUITableViewAdditions::appendNewRows(*table);
}

std::shared_ptr<toolkit::TableViewCell> PMMessagesViewController::cellForRow(toolkit::TableView &tableView,
                                                                             const IndexPath &indexPath) {
    if (indexPath.section == kEndSection) {
        // Asks for the cell already on show first; updateEndRow relies on this, since a dequeued
        // cell would take the new state without being the one on screen.
        auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(tableView.cellForRow(indexPath));
        if (!end)
            end = std::dynamic_pointer_cast<PUITableViewEndCell>(
                tableView.dequeueReusableCell(kEndCellIdentifier));
        if (!end) end = std::make_shared<PUITableViewEndCell>(0, kEndCellIdentifier);
        const auto m = manager();
        const auto error = loadingError();
        const bool loaded = m && m->conversationsLoaded();
        // Just one of the three states holds. An error rules out the other two; without one, the
        // row shows loading until the manager reports its conversations loaded, and also when
        // there is no manager.
        end->setError(error);
        end->setLoading(!error && !loaded);
        end->setIsEnded(!error && loaded);
        return end;
    }
    auto cell = std::dynamic_pointer_cast<PMConversationCell>(
        tableView.dequeueReusableCell(kConversationCellIdentifier));
    if (!cell) cell = PMConversationCell::create(kConversationCellIdentifier);
    const auto &list = conversations();
    cell->setAccount(account_);
    // The list can change before the table reloads, because conversationsDidUpdate merely sets a
    // flag. A row that no longer exists gets an empty cell instead of reading past the end.
    cell->setConversation(
        indexPath.row >= 0 && size_t(indexPath.row) < list.size() ? list[size_t(indexPath.row)] : nullptr);
    return cell;
}

void PMMessagesViewController::didClickRow(toolkit::TableView &tableView, const IndexPath &indexPath,
                                           const toolkit::Event &event) {
    if (indexPath.section == kEndSection) {
        // A double click on the failed end row tries again. The row is updated right after, as
        // loadingError turns null once the manager is loading.
        if (event.clickCount() == 2 && loadingError() && account_) {
            account_->refreshDirectMessages();
            updateEndRow();
        }
        return;
    }
    tableView.deselectRow(indexPath, true);
    const auto &list = conversations();
    if (indexPath.section != 0 || indexPath.row < 0 || size_t(indexPath.row) >= list.size()) return;
    // Holds its own reference, so the conversation outlives a change of the list during the calls
    // below.
    const auto conversation = list[size_t(indexPath.row)];
    auto screen = std::make_shared<PMConversationViewController>();
    screen->setAccount(account_);
    screen->setConversation(conversation);
    // Read before the push, so the row's marker is gone when it is drawn again.
    conversation->markAsRead();
    if (auto cell = tableView.cellForRow(indexPath)) cell->setNeedsDisplay();
    if (auto column = columnViewController()) column->pushViewController(screen, true);
}

void PMMessagesViewController::pullToRefreshViewShouldRefresh(KQPullDownView &) {
    if (account_) account_->refreshDirectMessages();
    // Nothing went out (no authorization, or both streams busy already answered).
    stopPullIndicatorIfIdle();
}

// Types 4 and 9 are claimed even without an account; the refresh is then skipped.
bool PMMessagesViewController::respondsToUserNotificationType(int64_t type) {
    if (type != 4 && type != 9) return false;
    if (account_) account_->refreshDirectMessages();
    return true;
}

// While the guide covers the list, the keys go to it. If there is no host or the guide refuses,
// the base class decides.
bool PMMessagesViewController::becomeFirstResponder() {
    auto *host = isViewLoaded() ? view()->hostView() : nullptr;
    if (host && guideViewController_ && guideViewController_->isViewLoaded() &&
        host->makeFirstResponder(guideViewController_))
        return true;
    return PMSearchableTableViewController::becomeFirstResponder();
}

// Chooses between list and guide from the account's current authorization; a missing account gets
// the guide too. Does nothing before the view is loaded, and viewDidLoad calls it then.
void PMMessagesViewController::reloadData() {
    if (!isViewLoaded()) return;
    auto table = tableView();
    if (account_ && account_->superpowerAuthorized()) {
        if (guideViewController_) {
            auto *host = view()->hostView();
            const auto first = host ? host->firstResponder() : nullptr;
            // Read before the guide's view is removed, since removal can change the first
            // responder.
            const bool guideHadKeys =
                guideViewController_->isViewLoaded() &&
                (first == guideViewController_->tableView() || first == guideViewController_);
            if (guideViewController_->isViewLoaded()) guideViewController_->view()->removeFromSuperview();
            guideViewController_->setParentViewController({});
            guideViewController_.reset();
            // The list that replaces the guide takes its keys.
            if (guideHadKeys) host->makeFirstResponder(table);
        }
        // With conversation rows on screen, the reload holds the reader's place by row number and
        // offset. Without them there is no place to hold, and the list starts at the top.
        if (topmostConversationCell()) {
            const auto anchor = PUITableViewAdditions::indexPathForVisibleRow(*table);
            const double offset = PUITableViewAdditions::relativeOffset(*table);
            table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, anchor ? anchor->row : 0), -offset);
        } else {
            PUITableViewAdditions::reloadAndKeepInTop(*table);
            // From no rows (the guide's face) the first rows start at the top.
            table->setContentOffset(table->topOffset(), false);
        }
        return;
    }
    // The guide is already up; a second one would be stacked over it.
    if (guideViewController_) return;
    auto guide = std::make_shared<PMMessagesSuperpowerGuideViewController>();
    guide->setAccount(account_);
    guide->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
    auto v = view();
    auto guideView = guide->view();
    // Below the toolbar a secondary column keeps, so its back arrow stays usable.
    const foundation::Rect b = v->bounds();
    // With y pointing up, cutting the height frees the strip at the top: a view 600 high with a
    // toolbar of 40 gives a guide of 560.
    guideView->setFrame(foundation::Rect(b.x(), b.y(), b.width(), b.height() - toolbarViewHeight()));
    guideView->setAutoresizingMask(toolkit::FlexibleSize);
    v->addSubview(guideView);
    guideViewController_ = guide;
}

// Returns null when no conversation row is visible, for instance when just the end row shows, as
// that cell fails the cast. reloadData uses this to tell whether there is a position to keep.
std::shared_ptr<PMConversationCell> PMMessagesViewController::topmostConversationCell() const {
    auto table = tableView();
    if (!table) return nullptr;
    for (const auto &path : table->indexPathsForVisibleRows())
        if (auto cell = std::dynamic_pointer_cast<PMConversationCell>(table->cellForRow(path))) return cell;
    return nullptr;
}

// Reloading waits for the manager's finish notification, so several updates during one load cost a
// single reload.
void PMMessagesViewController::conversationsDidUpdate(const foundation::Notification &n) {
    const auto m = manager();
    if (m && n.object == m) pendingReload_ = true;
}

void PMMessagesViewController::conversationsDidFinishLoading(const foundation::Notification &n) {
    const auto m = manager();
    if (!m || n.object != m) return;
    if (isViewLoaded()) tableView()->finishedLoadingNewer();
    if (pendingReload_) {
        // Cleared before the reload, so an update announced during it is kept for the next time.
        pendingReload_ = false;
        reloadData();
        return;
    }
    updateEndRow(); // an empty first load ends the list too
}

void PMMessagesViewController::conversationStreamFinishedLoading(const foundation::Notification &n) {
    const auto m = manager();
    // A null object must be turned away here: it would compare equal to a stream that doesn't
    // exist yet.
    if (!m || !n.object) return;
    if (n.object != m->receivedStream() && n.object != m->sentStream()) return;
    stopPullIndicatorIfIdle();
    // When one stream fails while the manager is still loading, loadingError is null and the end
    // row stays as it is; the later notification shows the error.
    if (loadingError()) updateEndRow();
}

// Leaves the indicator running while the manager is loading, so the first of two streams to end
// doesn't stop it early.
void PMMessagesViewController::stopPullIndicatorIfIdle() {
    const auto m = manager();
    if (isViewLoaded() && (!m || !m->isLoading())) tableView()->finishedLoadingNewer();
}

void PMMessagesViewController::accountSuperpowerStateChanged(const foundation::Notification &n) {
    if (!account_ || n.object != account_) return;
    reloadData();
    // After the grant is lost, screens pushed on top of this list are closed too, which brings the
    // column back to its root.
    if (!account_->superpowerAuthorized())
        if (auto column = columnViewController()) column->popToRootViewControllerAnimated(true);
}

std::shared_ptr<toolkit::ViewController> PMMessagesViewController::copy() const {
    return std::make_shared<PMMessagesViewController>(*this);
}

void PMMessagesViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMSearchableTableViewController::encodeWithCoder(coder);
    // Without a known user no ID is written, and initWithCoder then rejects the archive.
    if (account_ && account_->user()) coder.encodeUInt64(account_->user()->userID(), kAccountIDKey);
}

ObjectRef PMMessagesViewController::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = PMSearchableTableViewController::initWithCoder(coder, self);
    if (!self || !coder.containsKey(kAccountIDKey)) return nullptr;
    account_ = Pliro::sharedPliro()->accountWithUserID(coder.decodeUInt64(kAccountIDKey));
    // An account that can't be found any more makes the restore fail, rather than giving a screen
    // with no account.
    return account_ ? self : nullptr;
}
