/*
 * Fills a table from the full user list or its filtered copy, and carries follow and unfollow
 * presses to the service. A press changes the user's following flag before the service has
 * answered, and the earlier value travels with the call in a FollowCallInfo so that an error can
 * put it back. The flag lives in the user object; after a change, setUser on the visible cell
 * brings the button in line. The unfollow sheet and the notification observer hold the screen
 * weakly, so neither keeps it alive.
 */
#include "PMUserListViewController.h"

#include "Alert.h"
#include "ClassRegistry.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PMUserListFollowButton.h"
#include "PMUserOptionsMenuController.h"
#include "PUITableViewEndCell.h"
#include "Pliro.h"
#include "PliroAPI+UserMethods.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "TableView.h"
#include "TextUtils.h"
#include "Window.h"

#include <QVariantMap>

#include <climits>

using foundation::localized;
using foundation::ObjectRef;
using toolkit::IndexPath;

namespace {

const foundation::ClassRegistration<PMUserListViewController> reg("PMUserListViewController");

const QString kAccountIDKey = QStringLiteral("account_id");
const QString kEndCellIdentifier = QStringLiteral("PUITableViewEndCell");
const QString kUserCellIdentifier = QStringLiteral("PMFollowUserCell");

// What a follow call carries to its answer.
class FollowCallInfo : public foundation::Object {
public:
    FollowCallInfo(std::shared_ptr<PliroUser> u, bool b) : user(std::move(u)), before(b) {}
    std::shared_ptr<PliroUser> user;
    bool before;
};

} // namespace

// The static empty list keeps the returned reference valid; subclasses override this with their
// own users.
const PliroUserList::Users &PMUserListViewController::users() const {
    static const PliroUserList::Users none;
    return none;
}

// Row counts, cells and clicks all go through here, so a row number means the same user in each of
// them. The next filter run rewrites the filtered list, so don't keep the reference.
const PliroUserList::Users &PMUserListViewController::userDatasource() const {
    return findMode() ? filteredUsers_ : users();
}

qint64 PMUserListViewController::loadingSection() const {
    // In find mode no real section equals INT64_MAX, so the comparisons with this value below all
    // take the user branch.
    return findMode() ? INT64_MAX : 1;
}

qint64 PMUserListViewController::numberOfSectionsInTableView(toolkit::TableView &) {
    return findMode() ? 1 : 2;
}

qint64 PMUserListViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    // With three users outside find mode, section 0 has 3 rows and section 1 has 1; with two
    // matches in find mode, section 0 has 2 and there is no other.
    if (section == 0) return qint64(userDatasource().size());
    return section == loadingSection() ? 1 : 0;
}

double PMUserListViewController::heightForRow(toolkit::TableView &, const IndexPath &indexPath) {
    return indexPath.section == loadingSection() ? kLoadingRowHeight : kUserRowHeight;
}

std::shared_ptr<toolkit::TableViewCell> PMUserListViewController::cellForRow(toolkit::TableView &tableView,
                                                                             const IndexPath &indexPath) {
    if (indexPath.section == loadingSection()) {
        auto cell = tableView.dequeueReusableCell(kEndCellIdentifier);
        if (!cell) cell = std::make_shared<PUITableViewEndCell>(0, kEndCellIdentifier);
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<PMFollowUserCell>(tableView.dequeueReusableCell(kUserCellIdentifier));
    if (!cell) cell = PMFollowUserCell::create(kUserCellIdentifier);
    const auto &list = userDatasource();
    std::shared_ptr<PliroUser> user;
    // A row beyond the list still gets a cell, with a null user, which draws only its background.
    if (indexPath.row >= 0 && size_t(indexPath.row) < list.size()) user = list[size_t(indexPath.row)];
    const auto me = account_ ? account_->user() : nullptr;
    // setIsMe merely stores the flag; the layout that setUser asks for then hides or shows the
    // follow button of a reused cell.
    cell->setIsMe(user && me && user->isEqual(me.get()));
    cell->setUser(user);
    return cell;
}

void PMUserListViewController::didClickRow(toolkit::TableView &, const IndexPath &indexPath,
                                           const toolkit::Event &) {
    if (indexPath.section != 0 || !account_) return;
    const auto &list = userDatasource();
    // The list is checked again at the click, and the end row in section 1 has already been turned
    // away.
    if (indexPath.row < 0 || size_t(indexPath.row) >= list.size()) return;
    if (auto column = columnViewController())
        column->pushUserViewControllerWithUser(list[size_t(indexPath.row)], account_);
}

void PMUserListViewController::userCellDidPressFollowButton(PMFollowUserCell &cell,
                                                            PMUserListFollowButton &) {
    // Takes its own reference, so the user stays alive even if the cell is given another one
    // meanwhile.
    auto user = cell.user();
    if (!user) return;
    if (user->following())
        unfollowUser(user);
    else
        followUser(user);
    // Shows the flag as it now stands. Without a window unfollowUser has already restored it by
    // this point, so the button shows the restored state.
    cell.setUser(user);
}

void PMUserListViewController::followUser(const std::shared_ptr<PliroUser> &user) {
    // Must be read before the flag is set, or a refused call would restore the new value instead
    // of the old one.
    const bool before = user->following();
    user->setFollowing(true);
    if (!account_) return;
    account_
        ->authenticatedRequest(PLIRO_CALLBACK(sharedList(), &PMUserListViewController::followActionResponse,
                                              std::make_shared<FollowCallInfo>(user, before)))
        ->followUserID(user->userID());
}

void PMUserListViewController::unfollowUser(const std::shared_ptr<PliroUser> &user) {
    const bool before = user->following();
    // The row shows the user as not followed while the sheet is open; unfollowAlertDidEnd either
    // sends the call or restores the flag.
    user->setFollowing(false);
    auto alert = toolkit::Alert::create(
        localized("Unfollow?"), localized("Unfollow"), localized("No"),
        localized("Are you sure you want to unfollow %1?")
            .arg(foundation::boundedLine(user->screenName(), foundation::kMaximumQuotedLength)));
    // Stays empty when the user's row is not visible, and the sheet then gets no anchor.
    std::optional<foundation::Rect> rect;
    if (auto cell = cellForUser(user)) {
        const auto r = cell->convertRectToView(cell->bounds(), nullptr);
        // A zero-height strip along one edge of the row: a row at y 140 and 70 high gives y 210,
        // height 0.
        rect = foundation::Rect(r.x(), r.y() + r.height(), r.width(), 0);
    }
    auto window = view()->window();
    std::weak_ptr<PMUserListViewController> weakSelf = sharedList();
    auto completion = [weakSelf, user, before](int code) {
        if (auto self = weakSelf.lock()) self->unfollowAlertDidEnd(code, user, before);
    };
    if (!window) {
        // With no window to hold a sheet the question counts as declined, and the flag is restored
        // through the usual path.
        completion(toolkit::Alert::AlternateReturn);
        return;
    }
    alert->beginSheetModalForWindow(window, rect, completion);
}

void PMUserListViewController::unfollowAlertDidEnd(int returnCode, const std::shared_ptr<PliroUser> &user,
                                                   bool before) {
    // Only a confirmed answer with an account sends the call. Every other outcome falls through to
    // the restore below.
    if (returnCode == toolkit::Alert::DefaultReturn && account_) {
        account_
            ->authenticatedRequest(PLIRO_CALLBACK(sharedList(),
                                                  &PMUserListViewController::followActionResponse,
                                                  std::make_shared<FollowCallInfo>(user, before)))
            ->unfollowUserID(user->userID());
        return;
    }
    user->setFollowing(before);
    updateCellForUser(user);
}

void PMUserListViewController::followActionResponse(const ObjectRef &result, const ObjectRef &info) {
    auto call = std::dynamic_pointer_cast<FollowCallInfo>(info);
    // A result that is not an error needs no work, as the flag already has its new value. For a
    // refused follow that began with following false, the flag goes from true back to false.
    if (!call || !std::dynamic_pointer_cast<PliroRequestError>(result)) return;
    call->user->setFollowing(call->before);
    updateCellForUser(call->user);
}

void PMUserListViewController::viewDidLoad() {
    PMSearchableTableViewController::viewDidLoad();
    std::weak_ptr<PMUserListViewController> weak = sharedList();
    menuFollow_.token = foundation::NotificationCenter::defaultCenter().addObserver(
        PMUserOptionsMenuControllerDidChangeFollowingNotification, nullptr,
        [weak](const foundation::Notification &n) {
            auto self = weak.lock();
            // The notification's object is the changed user; one carrying anything else is
            // ignored.
            if (auto user = std::dynamic_pointer_cast<PliroUser>(n.object); self && user)
                self->menuDidChangeFollowing(user);
        });
}

void PMUserListViewController::menuDidChangeFollowing(const std::shared_ptr<PliroUser> &changed) {
    for (const auto &user : users()) {
        // Matches by ID because the menu may hold another object for the same user. The loop runs
        // on past a match, so duplicates are updated too, and the filtered list shares these
        // objects.
        if (!user || user->userID() != changed->userID()) continue;
        user->setFollowing(changed->following());
        updateCellForUser(user);
    }
}

std::shared_ptr<PMUserCell>
PMUserListViewController::cellForUser(const std::shared_ptr<PliroUser> &user) const {
    if (!user || !tableView()) return nullptr;
    // Only visible cells are searched. A row out of sight picks up the current flag when
    // cellForRow next fills it.
    for (const auto &c : tableView()->visibleCells())
        if (auto cell = std::dynamic_pointer_cast<PMUserCell>(c))
            if (cell->user() && cell->user()->isEqual(user.get())) return cell;
    return nullptr;
}

void PMUserListViewController::updateCellForUser(const std::shared_ptr<PliroUser> &user) {
    auto cell = cellForUser(user);
    if (!cell) return;
    // Passing the cell its own user skips the avatar load in the base class and refreshes just the
    // follow button.
    cell->setUser(cell->user());
}

void PMUserListViewController::filterItemsWithQuery(const QString &query) {
    filteredUsers_.clear();
    for (const auto &user : users()) {
        if (!user) continue;
        // A match in the name or the bio is enough, ignoring case. An empty query is contained in
        // every string, so it keeps all users.
        if (user->screenName().contains(query, Qt::CaseInsensitive) ||
            user->description().contains(query, Qt::CaseInsensitive))
            filteredUsers_.push_back(user);
    }
}

std::shared_ptr<toolkit::ViewController> PMUserListViewController::copy() const {
    return std::make_shared<PMUserListViewController>(*this);
}

void PMUserListViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMSearchableTableViewController::encodeWithCoder(coder);
    // Only the ID is stored. Without a signed-in user no key is written, and initWithCoder then
    // gives null.
    if (account_ && account_->user()) coder.encodeUInt64(account_->user()->userID(), kAccountIDKey);
}

ObjectRef PMUserListViewController::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = PMSearchableTableViewController::initWithCoder(coder, self);
    if (!self || !coder.containsKey(kAccountIDKey)) return nullptr;
    // The account is looked up afresh by its ID among those known now, not rebuilt from the
    // archive.
    account_ = Pliro::sharedPliro()->accountWithUserID(coder.decodeUInt64(kAccountIDKey));
    return account_ ? self : nullptr;
}
