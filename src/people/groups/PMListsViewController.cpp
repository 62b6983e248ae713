/*
 * Shows the account's lists in section 0 and a status row in section 1, or a single denied row
 * when the service refused the lists. The lists and the loading state are read from the account;
 * the screen itself keeps only the last load error. updateLists() starts a load, and its outcome
 * comes back as a notification that listsDidUpdate() turns into table changes. Counts, heights and
 * cells are worked out on each call, so they must answer from the same state.
 */
#include "PMListsViewController.h"

#include "ClassRegistry.h"
#include "KQPullToRefreshTableView.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PMListCell.h"
#include "PMListViewController.h"
#include "PMScopeAccessDeniedCell.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewEndCell.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroList.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "TableView.h"

using foundation::ObjectRef;
using toolkit::IndexPath;

namespace {

const foundation::ClassRegistration<PMListsViewController> reg("PMListsViewController");

const QString kAccountIDKey = QStringLiteral("account_id");
const QString kListCellIdentifier = QStringLiteral("PMListCell");
const QString kDeniedCellIdentifier = QStringLiteral("PMScopeAccessDeniedCell");
const QString kEndCellIdentifier = QStringLiteral("PUITableViewEndCell");
constexpr qint64 kEndSection = 1;

} // namespace

// A copy takes over the account but neither the observer token nor the load error; it registers
// its own observer in viewDidLoad().
PMListsViewController::PMListsViewController(const PMListsViewController &other)
    : PMSearchableTableViewController(other), PUIAccountViewController(other), account_(other.account_) {}

PMListsViewController::~PMListsViewController() = default;

QString PMListsViewController::title() const {
    return foundation::localized("Lists");
}

const std::vector<std::shared_ptr<PliroList>> &PMListsViewController::lists() const {
    // A lasting empty vector, so that a reference can be returned without an account.
    static const std::vector<std::shared_ptr<PliroList>> none;
    return account_ ? account_->lists() : none;
}

bool PMListsViewController::showsDeniedRow() const {
    return account_ && account_->listsAccessDenied();
}

void PMListsViewController::viewDidLoad() {
    PMSearchableTableViewController::viewDidLoad();
    setTitle(title());
    setShowsToolbar(false);
    view()->setMovesWindowWhenDragged(true);
    if (auto table = tableView()) table->setMovesWindowWhenDragged(true);
    // Weak, so that the registered observer does not keep the screen alive.
    std::weak_ptr<PMListsViewController> weakSelf =
        std::static_pointer_cast<PMListsViewController>(shared_from_this());
    // Registered before updateLists() below, so that the answer finds an observer. No sender is
    // named, so listsDidUpdate() has to check whose lists changed.
    listsToken_ = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroAccountListsDidUpdateNotification, nullptr, [weakSelf](const foundation::Notification &n) {
            if (auto self = weakSelf.lock()) self->listsDidUpdate(n);
        });
    if (auto table = tableView()) table->reloadData();
    if (account_ && !account_->listsLoaded()) account_->updateLists();
}

void PMListsViewController::listsDidUpdate(const foundation::Notification &notification) {
    auto table = tableView();
    if (!table) return;
    table->finishedLoadingNewer();
    const auto error =
        foundation::fromVariantAs<PliroRequestError>(notification.userInfo.value(QStringLiteral("error")));
    // Only this account's outcome is kept; a success stores null and so clears an earlier error.
    if (account_ && notification.object.get() == static_cast<foundation::Object *>(account_.get()))
        loadError_ = error;
    // A failed load changed no list: only the end row shows its error.
    if (error) {
        PUITableViewAdditions::appendNewRows(*table);
        return;
    }
    table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, 0), 0);
}

// An error counts only while no lists have been loaded and no load is running. A failed refresh of
// loaded lists is thus not reported here, and a running retry hides the old error.
std::shared_ptr<PliroRequestError> PMListsViewController::loadingError() const {
    return account_ && !account_->listsLoaded() && !account_->isLoadingLists() ? loadError_ : nullptr;
}

qint64 PMListsViewController::numberOfSectionsInTableView(toolkit::TableView &) {
    return showsDeniedRow() ? 1 : 2;
}

qint64 PMListsViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    if (section == kEndSection) return showsDeniedRow() ? 0 : 1;
    if (section != 0) return 0;
    if (showsDeniedRow()) return 1;
    return qint64(lists().size());
}

double PMListsViewController::heightForRow(toolkit::TableView &, const IndexPath &indexPath) {
    // Height and cell both depend on loadingError(), so they must change together when the error
    // comes or goes.
    if (indexPath.section == kEndSection) return loadingError() ? kErrorEndRowHeight : kEndRowHeight;
    return showsDeniedRow() ? kDeniedRowHeight : kListRowHeight;
}

std::shared_ptr<toolkit::TableViewCell> PMListsViewController::cellForRow(toolkit::TableView &tableView,
                                                                          const IndexPath &indexPath) {
    if (indexPath.section == kEndSection) {
        auto end =
            std::dynamic_pointer_cast<PUITableViewEndCell>(tableView.dequeueReusableCell(kEndCellIdentifier));
        if (!end) end = std::make_shared<PUITableViewEndCell>(0, kEndCellIdentifier);
        const auto error = loadingError();
        // Lists not yet loaded count as loading even before a request runs. With an error the row
        // is neither loading nor ended; without an account it is ended.
        const bool loading = account_ && !error && (account_->isLoadingLists() || !account_->listsLoaded());
        end->setLoading(loading);
        end->setIsEnded(!loading && !error);
        end->setError(error);
        return end;
    }
    if (showsDeniedRow()) {
        auto cell = tableView.dequeueReusableCell(kDeniedCellIdentifier);
        if (!cell) cell = PMScopeAccessDeniedCell::create(kDeniedCellIdentifier);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<PMListCell>(tableView.dequeueReusableCell(kListCellIdentifier));
    if (!cell) {
        cell = std::make_shared<PMListCell>(0, kListCellIdentifier);
        // A drag on a row moves the window; the host then ends the press without a click.
        cell->setMovesWindowWhenDragged(true);
    }
    const auto &all = lists();
    // A row outside the lists gets a null list, which also clears what a reused cell showed
    // before.
    cell->setList(indexPath.row >= 0 && size_t(indexPath.row) < all.size() ? all[size_t(indexPath.row)]
                                                                           : nullptr);
    return cell;
}

void PMListsViewController::didClickRow(toolkit::TableView &, const IndexPath &indexPath,
                                        const toolkit::Event &event) {
    if (indexPath.section == kEndSection) {
        // A failed first load is asked again by a double click on its error.
        if (event.clickCount() == 2 && loadingError()) {
            // account_ needs no check here, as loadingError() is null without an account. The
            // reload follows the request so that the row can turn from error to loading.
            account_->updateLists();
            if (auto table = tableView()) table->reloadData();
        }
        return;
    }
    // The denied row also sits at section 0, row 0, and must not open a list of the same index.
    if (showsDeniedRow() || indexPath.section != 0 || !account_) return;
    const auto &all = lists();
    if (indexPath.row < 0 || size_t(indexPath.row) >= all.size()) return;
    auto column = columnViewController();
    if (!column) return;
    auto screen = std::make_shared<PMListViewController>();
    screen->setAccount(account_);
    screen->setList(all[size_t(indexPath.row)]);
    column->pushViewController(screen, true);
}

void PMListsViewController::pullToRefreshViewShouldRefresh(KQPullDownView &) {
    if (account_) account_->updateLists();
}

std::shared_ptr<toolkit::ViewController> PMListsViewController::copy() const {
    return std::make_shared<PMListsViewController>(*this);
}

void PMListsViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMSearchableTableViewController::encodeWithCoder(coder);
    // Only the user ID is stored, not the lists. Without an account or user no key is written, and
    // initWithCoder() then returns null.
    if (account_ && account_->user()) coder.encodeUInt64(account_->user()->userID(), kAccountIDKey);
}

ObjectRef PMListsViewController::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = PMSearchableTableViewController::initWithCoder(coder, self);
    if (!self || !coder.containsKey(kAccountIDKey)) return nullptr;
    account_ = Pliro::sharedPliro()->accountWithUserID(coder.decodeUInt64(kAccountIDKey));
    // An ID for which no account is found also gives null, so no screen is restored without its
    // account.
    return account_ ? self : nullptr;
}
