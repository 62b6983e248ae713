/*
 * Keeps a table in step with one paged user list. The list is made on first use and then answers
 * for the rows, the end state and the errors. Loads start when the screen appears empty, on a
 * pull, or when the end row comes into view. Their results arrive as notifications, which are
 * matched against the held list and turned into row insertions or a reload. The observers are set
 * up once the base view has loaded. This class archives just the user, so a decoded screen makes
 * its list afresh.
 */
#include "PMUserStreamViewController.h"

#include "ClassRegistry.h"
#include "Dispatch.h"
#include "KeyedArchiver.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewEndCell.h"
#include "PUIToolbarAvavtarLabel.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PliroUser.h"
#include "PliroUserUserList.h"

using foundation::ObjectRef;
using toolkit::IndexPath;

namespace {
const foundation::ClassRegistration<PMUserStreamViewController> reg("PMUserStreamViewController");
const QString kUserKey = QStringLiteral("user");
} // namespace

// The observer tokens are left at their defaults, so the copy registers for itself in its own
// viewDidLoad. Both screens then react to the one shared list.
PMUserStreamViewController::PMUserStreamViewController(const PMUserStreamViewController &other)
    : PMUserListViewController(other), user_(other.user_), userList_(other.userList_) {}

PMUserStreamViewController::~PMUserStreamViewController() {
    unregisterNotifications();
}

std::shared_ptr<PliroUserList> PMUserStreamViewController::userList() {
    // A null result is not remembered, so the next call asks makeUserList() again. Once a list
    // exists it stays, and a later setUser() does not replace it.
    if (!userList_) userList_ = makeUserList();
    return userList_;
}

std::shared_ptr<PliroUserUserList> PMUserStreamViewController::userUserList() {
    // Null both when there is no list and when the list is of another kind.
    return std::dynamic_pointer_cast<PliroUserUserList>(userList());
}

void PMUserStreamViewController::viewDidLoad() {
    PMUserListViewController::viewDidLoad();
    registerForNotifications();
    if (toolbar() && user_ && !user_->profileImageUrl().isEmpty()) {
        auto label = std::make_shared<PUIToolbarAvavtarLabel>(foundation::Rect());
        label->setText(title());
        label->setUser(user_);
        if (auto item = toolbar()->toolbarItem()) item->setTitleView(label);
    }
}

void PMUserStreamViewController::viewDidAppear(bool animated) {
    PMUserListViewController::viewDidAppear(animated);
    // A list that already has users is not asked again on a later appearance, while an empty one
    // is asked each time.
    if (auto list = userList(); list && list->users().empty()) list->loadNewer();
}

const PliroUserList::Users &PMUserStreamViewController::users() const {
    if (userList_) return userList_->users();
    // The table may ask for rows before anything has made the list, hence the const_cast. The
    // returned reference outlives the local pointer because userList_ also holds the list.
    if (auto list = const_cast<PMUserStreamViewController *>(this)->userList()) return list->users();
    return PMUserListViewController::users();
}

bool PMUserStreamViewController::isEnded() const {
    // Without a list the answer is "ended", so the end row shows no spinner. Unlike users(), this
    // does not create the list.
    return userList_ ? userList_->isEnded() : true;
}

void PMUserStreamViewController::loadNewer() {
    if (auto list = userList()) list->loadNewer();
}

void PMUserStreamViewController::loadOlder() {
    if (auto list = userList()) list->loadOlder();
}

PliroRequestErrorRef PMUserStreamViewController::loadingError() const {
    if (!userList_) return nullptr;
    // An error on older pages comes first and shows below existing rows. An error on newer ones
    // shows only while the list is empty.
    if (auto e = userList_->loadOlderError()) return e;
    if (userList_->users().empty()) return userList_->loadNewerError();
    return nullptr;
}

double PMUserStreamViewController::heightForRow(toolkit::TableView &tableView, const IndexPath &indexPath) {
    if (indexPath.section == loadingSection()) return loadingError() ? kErrorRowHeight : kLoadingRowHeight;
    return PMUserListViewController::heightForRow(tableView, indexPath);
}

std::shared_ptr<toolkit::TableViewCell> PMUserStreamViewController::cellForRow(toolkit::TableView &tableView,
                                                                               const IndexPath &indexPath) {
    auto cell = PMUserListViewController::cellForRow(tableView, indexPath);
    if (indexPath.section == loadingSection())
        if (auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(cell)) {
            // All three values are set on every request, so a reused end cell keeps no state from
            // its former use.
            end->setIsEnded(isEnded());
            end->setLoading(!isEnded());
            end->setError(loadingError());
        }
    return cell;
}

void PMUserStreamViewController::willDisplayCell(toolkit::TableView &, toolkit::TableViewCell &,
                                                 const IndexPath &indexPath) {
    if (indexPath.section != loadingSection() || !userList_) return;
    // The end row coming into view asks for the next page. An empty list is skipped, because its
    // first page is asked for in viewDidAppear.
    if (!userList_->isEnded() && !userList_->users().empty()) userList_->loadOlder();
}

void PMUserStreamViewController::didClickRow(toolkit::TableView &tableView, const IndexPath &indexPath,
                                             const toolkit::Event &event) {
    // A double click ends here on whichever row it falls, and only other click counts reach the
    // base. The reload then draws the end row from the list's state after the retry.
    if (event.clickCount() == 2) {
        if (indexPath.section == loadingSection() && userList_ && userList_->isEnded()) {
            userList_->retryLoadOlder();
            tableView.reloadData();
        }
        return;
    }
    PMUserListViewController::didClickRow(tableView, indexPath, event);
}

void PMUserStreamViewController::registerForNotifications() {
    // The two tokens are set and reset together, so testing one is enough to make a second call do
    // nothing.
    if (addToken_.isActive()) return;
    // A strong capture would keep the screen alive through its own observers, and its destructor
    // would never run to remove them. shared_from_this() needs an owning shared pointer, so this
    // cannot be called from a constructor.
    std::weak_ptr<PMUserStreamViewController> weakSelf =
        std::static_pointer_cast<PMUserStreamViewController>(shared_from_this());
    auto &center = foundation::NotificationCenter::defaultCenter();
    addToken_ = center.addObserver(PliroUserUserListDidAddUsersNotification, nullptr,
                                   [weakSelf](const foundation::Notification &n) {
                                       if (auto self = weakSelf.lock())
                                           self->userListDidAddUserNotification(n);
                                   });
    errorToken_ = center.addObserver(PliroUserUserListDidReceiveRequestErrorNotification, nullptr,
                                     [weakSelf](const foundation::Notification &n) {
                                         if (auto self = weakSelf.lock())
                                             self->userListDidReciveRequestErrorNotification(n);
                                     });
}

void PMUserStreamViewController::unregisterNotifications() {
    addToken_.reset();
    errorToken_.reset();
}

void PMUserStreamViewController::userListDidAddUserNotification(const foundation::Notification &n) {
    // Registration names no list, since the list may not exist yet. Comparing the sender here
    // drops the notifications of other lists.
    if (!userList_ || n.object != userList_ || !tableView()) return;
    const bool prepend = n.userInfo.value(PliroUserUserListDidAddUserNotificationPrependKey).toBool();
    if (prepend) {
        auto added = foundation::fromVariantAs<foundation::ObjectArray>(
            n.userInfo.value(PliroUserUserListDidAddUserNotificationUsersKey));
        // A missing value or one of another type counts as zero users and is handled like an empty
        // page.
        const size_t count = added ? added->size() : 0;
        // With 20 new users, 20 rows are pushed at the top. In find mode the count is not used and
        // the whole table is reloaded.
        if (!findMode() && count > 0)
            PUITableViewAdditions::pushNewRowsWithCount(*tableView(), count);
        else if (findMode())
            tableView()->reloadData();
        else // an empty page: the end row turns from the spinner to the end mark
            PUITableViewAdditions::appendNewRows(*tableView());
        std::weak_ptr<PMUserStreamViewController> weakSelf =
            std::static_pointer_cast<PMUserStreamViewController>(shared_from_this());
        // The pull is closed 0.1 seconds later. The screen may be gone by then, so both it and its
        // table are checked again.
        foundation::dispatch::after(kIdleDelay, [weakSelf] {
            if (auto self = weakSelf.lock())
                if (self->tableView()) self->tableView()->finishedLoadingNewer();
        });
    } else {
        PUITableViewAdditions::appendNewRows(*tableView());
    }
}

void PMUserStreamViewController::userListDidReciveRequestErrorNotification(
    const foundation::Notification &n) {
    if (!userList_ || n.object != userList_ || !tableView()) return;
    PUITableViewAdditions::appendNewRows(*tableView());
}

void PMUserStreamViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMUserListViewController::encodeWithCoder(coder);
    coder.encodeObject(user_, kUserKey);
}

ObjectRef PMUserStreamViewController::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = PMUserListViewController::initWithCoder(coder, self);
    if (!self) return nullptr;
    user_ = coder.decodeObjectOf<PliroUser>(kUserKey);
    // A screen that decodes without its user is given up as a whole.
    return user_ ? self : nullptr;
}
