/*
 * Keeps an ordered list of statuses and fills it page by page. A load raises its flag, a
 * subclass's _loadNewer() or _loadOlder() sends the request, and the answer passes through
 * filterResponse() when filtering applies, then through the matching response method into
 * statusesResponse(). That either announces an error or hands the page to addStatuses(), which
 * drops duplicates, extends the list and tells observers. Statuses hidden by a filter are kept in
 * invalidStatuses_ and still count towards the newest and oldest IDs. The unread count comes from
 * the position of the last viewed status.
 */
#include "PliroConcreteStatusesStream.h"

#include "ClassRegistry.h"
#include "Dispatch.h"
#include "LocalAutocompleteDB.h"
#include "NotificationCenter.h"
#include "PliroBaseStatus.h"
#include "PliroDummyGapStatus.h"
#include "PliroRequestError.h"
#include "PliroUser.h"

#include <QVariant>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using foundation::Notification;
using foundation::NotificationCenter;
using foundation::ObjectArray;
using foundation::ObjectRef;

static const foundation::ClassRegistration<PliroConcreteStatusesStream>
    kRegistration("PliroConcreteStatusesStream");

const QString PliroStreamStatusChangedNotification = QStringLiteral("PliroStreamStatusChangedNotification");
const QString PliroStatusStreamDidReceiveNewStatusesNotificationKey =
    QStringLiteral("PliroStatusStreamDidReceiveNewStatusesNotificationKey");
const QString PliroStatusStreamDidReceiveRequestErrorNotificationKey =
    QStringLiteral("PliroStatusStreamDidReceiveRequestErrorNotificationKey");
const QString PliroStatusStreamDidRemoveStatusNotificationKey =
    QStringLiteral("PliroStatusStreamDidRemoveStatusNotificationKey");
const QString PliroStatusStreamNotificationAddingTypeKey =
    QStringLiteral("PliroStatusStreamNotificationAddingTypeKey");
const QString PliroStatusStreamNotificationStatusesArrayKey =
    QStringLiteral("PliroStatusStreamNotificationStatusesArrayKey");
const QString PliroStatusStreamNotificationRequestErrorKey =
    QStringLiteral("PliroStatusStreamNotificationRequestErrorKey");
const QString PliroStatusStreamNotificationBaseStatusKey =
    QStringLiteral("PliroStatusStreamNotificationBaseStatusKey");
const QString PliroStatusStreamNotificationStatusIndexKey =
    QStringLiteral("PliroStatusStreamNotificationStatusIndexKey");
const QString PliroStatusDeleteNotification = QStringLiteral("PliroStatusDeleteNotification");
const QString PliroObjectWithIdentifierWillDeallocNotification =
    QStringLiteral("PliroObjectWithIdentifierWillDeallocNotification");
const QString PliroObjectUserInfoUniqueIdentifierKey =
    QStringLiteral("PliroObjectUserInfoUniqueIdentifierKey");

PliroConcreteStatusesStream::PliroConcreteStatusesStream() {
    // Registrations are grouped under this object and removed with it.
    auto &center = NotificationCenter::defaultCenter();
    // Any sender is accepted, so a deletion announced elsewhere reaches this list too. The
    // handlers capture a raw `this` and rely on the destructor to unregister them.
    center.addObserverForOwner(this, PliroStatusDeleteNotification, nullptr,
                               [this](const Notification &n) { deleteStatusNotification(n); });
    center.addObserverForOwner(this, PliroObjectWithIdentifierWillDeallocNotification, nullptr,
                               [this](const Notification &n) { pliroObjectWillDeallocNotification(n); });
}

PliroConcreteStatusesStream::~PliroConcreteStatusesStream() {
    // A subclass's own part is already destroyed when this runs, so a subclass with handlers of
    // its own has to unregister in its own destructor, as PliroAccountStream does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// --- loading protocol -------------------------------------------------------------

void PliroConcreteStatusesStream::loadNewer() {
    if (loadingNewer_ || !canLoadNewer()) return;
    // Raised before the request goes out. If it were raised afterwards, an answer delivered during
    // the call would clear it too early and the stream would stay marked as loading.
    loadingNewer_ = true;
    // A kind that cannot send its request leaves the stream idle.
    if (!_loadNewer()) loadingNewer_ = false;
}

void PliroConcreteStatusesStream::loadOlder() {
    // An older load gives way to a newer one in progress, but loadNewer() does not wait for an
    // older one.
    if (loadingNewer_ || loadingOlder_ || atEnd_) return;
    // The comparison is strict: with a limit of 3000, a list of exactly 3000 still loads another
    // page, and a list of 3001 ends the stream.
    if (int64_t(list_->size()) > maxCount()) {
        atEnd_ = true;
        return;
    }
    loadingOlder_ = true;
    if (!_loadOlder()) loadingOlder_ = false;
}

void PliroConcreteStatusesStream::retryLoadOlder() {
    // Only the end mark is cleared. loadOlder() can set it again at once, for example when the
    // list is over its limit.
    atEnd_ = false;
    loadOlder();
}

PliroCallbackRef PliroConcreteStatusesStream::loadNewerResponseCallback() {
    return filteringCallbackWithCallback(
        PLIRO_CALLBACK(sharedSelf(), &PliroConcreteStatusesStream::loadNewerResponse, nullptr));
}

PliroCallbackRef PliroConcreteStatusesStream::loadOlderResponseCallback() {
    return filteringCallbackWithCallback(
        PLIRO_CALLBACK(sharedSelf(), &PliroConcreteStatusesStream::loadOlderResponse, nullptr));
}

PliroCallbackRef
PliroConcreteStatusesStream::fillInGapResponseCallback(const std::shared_ptr<PliroDummyGapStatus> &gap) {
    return filteringCallbackWithCallback(
        PLIRO_CALLBACK(sharedSelf(), &PliroConcreteStatusesStream::fillInGapResponse, gap));
}

PliroCallbackRef PliroConcreteStatusesStream::filteringCallbackWithCallback(PliroCallbackRef inner) {
    // With filtering on, the real callback travels as the info object of an outer one, and
    // filterResponse() invokes it once the page has been sorted.
    if (!appliesStatusFilter()) return inner;
    return PLIRO_CALLBACK(sharedSelf(), &PliroConcreteStatusesStream::filterResponse, inner);
}

void PliroConcreteStatusesStream::loadNewerResponse(const ObjectRef &result, const ObjectRef &) {
    // Cleared before the result is handled, so an observer told of the page or the error can start
    // the next load straight away.
    loadingNewer_ = false;
    statusesResponse(result, true, false);
}

void PliroConcreteStatusesStream::loadOlderResponse(const ObjectRef &result, const ObjectRef &) {
    loadingOlder_ = false;
    statusesResponse(result, false, false);
}

void PliroConcreteStatusesStream::fillInGapResponse(const ObjectRef &result, const ObjectRef &) {
    statusesResponse(result, true, true);
}

PliroStatusList PliroConcreteStatusesStream::statusesOfResult(const ObjectRef &result) {
    PliroStatusList out;
    // A result that is not an array gives an empty page. For an older load that also marks the
    // end, in addStatuses().
    if (auto array = std::dynamic_pointer_cast<ObjectArray>(result)) {
        out.reserve(array->size());
        for (const auto &o : array->items())
            if (auto s = std::dynamic_pointer_cast<PliroBaseStatus>(o)) out.push_back(std::move(s));
    }
    return out;
}

void PliroConcreteStatusesStream::statusesResponse(const ObjectRef &result, bool couldBeGap,
                                                   bool isFromFillingInGap) {
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        // Load errors are kept per direction until that direction succeeds; a gap error is only
        // announced. The success counter stays as it was, so a stream that pages by number asks
        // for the same page again.
        if (!isFromFillingInGap) (couldBeGap ? loadNewerError_ : loadOlderError_) = error;
        noticeDidReceiveRequestError(error);
        return;
    }
    // Anything that is not an error counts as a page; what is not a status is skipped.
    int64_t type;
    if (isFromFillingInGap) {
        type = AddingGap;
    } else if (couldBeGap) {
        loadNewerError_.reset();
        type = AddingNewer;
    } else {
        // Counts answered pages, not added statuses. Subclasses derive the next page number from
        // it, so it has to advance even when the page holds nothing but duplicates.
        ++loadOlderSuccessTimes_;
        loadOlderError_.reset();
        type = AddingOlder;
    }
    addStatuses(statusesOfResult(result), type);
}

void PliroConcreteStatusesStream::filterResponse(const ObjectRef &result, const ObjectRef &info) {
    auto inner = std::dynamic_pointer_cast<PliroCallback>(info);
    if (!inner) return;
    // Errors and other results that are not arrays skip the filters and reach the inner callback
    // directly.
    if (!std::dynamic_pointer_cast<ObjectArray>(result)) {
        inner->invoke(result);
        return;
    }
    // Filters and page are collected before the work moves to another thread, so the background
    // part reads neither the account nor the stream's list.
    PliroStatusFilterList filters = statusFilters();
    PliroStatusList page = statusesOfResult(result);
    auto self = sharedSelf();
    foundation::dispatch::globalAsync(
        foundation::dispatch::Priority::Default,
        [self = std::move(self), inner, filters = std::move(filters), page = std::move(page)]() mutable {
            PliroStatusList visible, hidden;
            visible.reserve(page.size());
            for (const auto &status : page) {
                // One matching filter is enough to hide a status, and null filters are passed
                // over. Both output lists keep the order of the page.
                const bool hide = std::any_of(filters.begin(), filters.end(),
                                              [&](const auto &f) { return f && f->validateStatus(status); });
                (hide ? hidden : visible).push_back(status);
            }
            // The stream is released on the main thread, where it lives.
            foundation::dispatch::mainAsync([self = std::move(self), inner = std::move(inner),
                                             visible = std::move(visible), hidden = std::move(hidden)] {
                // Hidden statuses are recorded before the visible ones are delivered, so a load
                // started by an observer already sees the updated newest and oldest IDs.
                self->addInvalidStatuses(hidden);
                auto array = std::make_shared<ObjectArray>();
                array->items().assign(visible.begin(), visible.end());
                inner->invoke(array);
            });
        });
}

// --- reading the list -----------------------------------------------------------------

int64_t PliroConcreteStatusesStream::statuseIndex(const std::shared_ptr<PliroBaseStatus> &status) const {
    // NotFound is returned for a null status as well as for an unlisted one. Equality is accepted
    // besides identity, so a different copy of the same status finds its row.
    if (!status) return NotFound;
    for (size_t i = 0; i < list_->size(); ++i)
        if ((*list_)[i] == status || status->isEqual((*list_)[i].get())) return int64_t(i);
    return NotFound;
}

int64_t PliroConcreteStatusesStream::statuseIndexByID(uint64_t statusID) {
    for (size_t i = 0; i < list_->size(); ++i)
        if ((*list_)[i] && (*list_)[i]->sid() == statusID) return int64_t(i);
    return NotFound;
}

std::shared_ptr<PliroBaseStatus> PliroConcreteStatusesStream::statusWithID(uint64_t statusID) const {
    for (const auto &s : *list_)
        if (s && s->sid() == statusID) return s;
    return nullptr;
}

std::shared_ptr<PliroBaseStatus>
PliroConcreteStatusesStream::newestStatusFromArray(const PliroStatusList &array) {
    if (array.empty()) return nullptr;
    if (array.size() < 2) return array[0];
    // Arrays run newest first, but a pinned status may sit above a later one, so the second entry
    // wins when it was created later. On a tie the first stays. Entries further down are not
    // examined.
    if (array[0] && array[1] && array[1]->createdAt() > array[0]->createdAt()) return array[1];
    return array[0];
}

std::shared_ptr<PliroBaseStatus>
PliroConcreteStatusesStream::oldestStatusFromArray(const PliroStatusList &array) {
    // Relies on the array running newest first; the last entry is taken without comparing dates.
    return array.empty() ? nullptr : array.back();
}

std::shared_ptr<PliroBaseStatus> PliroConcreteStatusesStream::newestStatus() const {
    auto v = newestStatusFromArray(*list_);
    auto i = newestStatusFromArray(invalidStatuses_);
    // Hidden statuses take part so that they are not requested again. With 90 as the newest
    // visible ID and 95 as the newest hidden one, the next newer load starts from 95.
    if (v && i) return v->sid() > i->sid() ? v : i;
    return v ? v : i;
}

std::shared_ptr<PliroBaseStatus> PliroConcreteStatusesStream::oldestStatus() const {
    auto v = oldestStatusFromArray(*list_);
    auto i = oldestStatusFromArray(invalidStatuses_);
    // The lower ID wins here: 50 visible and 40 hidden give 40, so older loads continue below the
    // hidden status.
    if (v && i) return v->sid() < i->sid() ? v : i;
    return v ? v : i;
}

uint64_t PliroConcreteStatusesStream::newestStatusID() const {
    auto s = newestStatus();
    // 0 means that neither a visible nor a hidden status is held, and a newer load then sends 0 as
    // its since ID.
    return s ? s->sid() : 0;
}

uint64_t PliroConcreteStatusesStream::oldestStatusID() const {
    auto s = oldestStatus();
    return s ? s->sid() : 0;
}

// --- unread tracking --------------------------------------------------------------------

void PliroConcreteStatusesStream::updateViewedMostRecentID() {
    for (const auto &s : *list_) {
        if (s && s->wasSeen()) {
            // Only the topmost seen status is considered, and the stored ID only moves up. If 80
            // is stored and a seen pinned status with ID 30 comes first, 80 stays.
            if (s->sid() > viewedMostRecentID()) setViewedMostRecentID(s->sid());
            return;
        }
    }
}

std::shared_ptr<PliroBaseStatus> PliroConcreteStatusesStream::viewedMostRecentStatus() {
    updateViewedMostRecentID();
    const uint64_t id = viewedMostRecentID();
    // The result is also null when the remembered status is no longer listed, for example after
    // its deletion.
    return id == 0 ? nullptr : statusWithID(id);
}

int64_t PliroConcreteStatusesStream::unreadCount() {
    auto viewed = viewedMostRecentStatus();
    if (!viewed) return 0;
    // A viewed pinned status would give a negative count; none unread instead.
    return std::max<int64_t>(0, statuseIndex(viewed) - topStatusesCount_);
}

void PliroConcreteStatusesStream::markStatusWithIDAsRead(uint64_t statusID) {
    auto viewed = viewedMostRecentStatus();
    auto status = statusWithID(statusID);
    if (!viewed || !status) return;
    const int64_t viewedIndex = statuseIndex(viewed);
    // Only the status directly above the viewed one can be marked: with the viewed one at index 4,
    // that is index 3. Reading therefore moves up one row at a time, and a jump over unread rows
    // changes nothing.
    if (statuseIndex(status) + 1 != viewedIndex) return;
    status->setWasSeen(true);
    setViewedMostRecentID(statusID);
}

// --- adding and removing ------------------------------------------------------------------

namespace {

// The same person as rows show them; a user carrying its latest status keeps it.
bool sameShownAuthor(const PliroUser &a, const PliroUser &b) {
    return !a.status() && !b.status() && a.showsSameAs(b);
}

// The list is never trimmed, so every status would keep its own copy of its
// author. Statuses whose author shows the same point at one copy, the newest one
// (its counts are the latest); an author that shows differently keeps its own.
void shareAuthors(const PliroStatusList &listed, const PliroStatusList &added, bool addedAreNewer) {
    std::unordered_map<uint64_t, std::shared_ptr<PliroUser>> newest;
    auto tops = [](const PliroStatusList &list, const auto &f) {
        for (const auto &s : list)
            if (s) f(*s);
    };
    auto quoted = [](const PliroStatusList &list, const auto &f) {
        for (const auto &s : list)
            if (auto q = s ? s->quotedBaseStatus() : nullptr) f(*q);
    };
    auto note = [&newest](PliroBaseStatus &item) {
        // emplace() keeps the first copy met for a user ID, so the order of the four passes below
        // decides which copy counts as the newest.
        if (auto user = item.user(); user && !user->status()) newest.emplace(user->userID(), user);
    };
    // Newest first: the newer statuses, then the older ones, then the quoted ones.
    const PliroStatusList &first = addedAreNewer ? added : listed;
    const PliroStatusList &second = addedAreNewer ? listed : added;
    tops(first, note);
    tops(second, note);
    quoted(first, note);
    quoted(second, note);
    auto share = [&newest](PliroBaseStatus &item) {
        const auto user = item.user();
        if (!user) return;
        const auto it = newest.find(user->userID());
        // An older copy that shows the same is replaced by the chosen one and freed once nothing
        // else holds it. If the two show differently, for instance after a rename, the status
        // keeps its own.
        if (it != newest.end() && it->second != user && sameShownAuthor(*it->second, *user))
            item.setUser(it->second);
    };
    // The page is not in the list yet, so both have to be visited.
    for (const PliroStatusList *list : {&listed, &added}) {
        tops(*list, share);
        quoted(*list, share);
    }
}

} // namespace

void PliroConcreteStatusesStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    // The first page into an empty stream is handled as an older one whichever load fetched it. It
    // can therefore set the end mark, and subclasses that alert on AddingNewer stay quiet.
    if (!hasData()) type = AddingOlder;

    // Equality is by ID, so one set of the listed IDs drops the duplicates in a
    // single pass over the list and one over the page, keeping page order; a
    // page's own repeats go the same way as those of earlier pages.
    std::unordered_set<uint64_t> listed;
    listed.reserve(list_->size() + statuses.size());
    for (const auto &s : *list_)
        if (s) listed.insert(s->sid());
    PliroStatusList added;
    added.reserve(statuses.size());
    // insert() reports false for an ID already present. A list of 9 and 8 with a page of 10, 9, 10
    // adds a single 10.
    for (const auto &s : statuses)
        if (s && listed.insert(s->sid()).second) added.push_back(s);
    // Runs before the insertion, while old and new statuses are still separate and can be ranked
    // by age.
    if (!added.empty()) shareAuthors(*list_, added, type != AddingOlder);

    if (type == AddingNewer) {
        list_->insert(list_->begin(), added.begin(), added.end());
    } else if (type == AddingOlder) {
        // A page that brings nothing new ends the paging, even if it was full of duplicates; a
        // page with at least one new status clears the mark.
        atEnd_ = added.empty();
        list_->insert(list_->end(), added.begin(), added.end());
    }

    // Counts the unbroken run of pinned statuses at the head, which unreadCount() subtracts. It is
    // recounted for each page because an insertion can change the head.
    int64_t top = 0;
    while (top < int64_t(list_->size()) && (*list_)[top] && (*list_)[top]->isTopStatus())
        ++top;
    topStatusesCount_ = top;

    // List, end mark and pinned count are final by now, so observers can read them. Only the
    // statuses really added are passed on, and the call is made even when there are none.
    noticeDidReceiveNewStatuses(added, type);
    postStatusesChangedNotification();
    if (shouldIndexUsersInAutocomplete() && !added.empty())
        if (auto db = LocalAutocompleteDB::sharedAutocompleteDB()) db->assimilateFromStatuses(added);
}

void PliroConcreteStatusesStream::_deleteStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    const int64_t index = statuseIndex(status);
    if (index == NotFound) return;
    // Holds the list's own object past erase(), since the status passed in may be a different but
    // equal copy. The index sent to observers is the row it had before removal.
    auto removed = (*list_)[size_t(index)];
    list_->erase(list_->begin() + index);
    noticeDidRemoveStatus(removed, index);
}

void PliroConcreteStatusesStream::addInvalidStatuses(const PliroStatusList &batch) {
    if (batch.empty()) return;
    auto &h = invalidStatuses_;
    auto batchNewest = newestStatusFromArray(batch);
    auto hiddenNewest = newestStatusFromArray(h);
    const uint64_t hLastID = h.empty() || !h.back() ? 0 : h.back()->sid();
    const uint64_t hNewestID = hiddenNewest ? hiddenNewest->sid() : 0;
    const uint64_t batchNewestID = batchNewest ? batchNewest->sid() : 0;
    const uint64_t batchLastID = batch.back() ? batch.back()->sid() : 0;
    // A batch goes in front only when it lies wholly above the hidden list; otherwise it goes to
    // the end. With 50 and 40 hidden, a batch of 70 and 60 goes in front, because 70 > 40 and 60
    // >= 50, while 30 and 20 go to the end. newestStatus() and oldestStatus() read the two ends,
    // so this placement matters.
    if (batchNewestID > hLastID && batchLastID >= hNewestID)
        h.insert(h.begin(), batch.begin(), batch.end());
    else
        h.insert(h.end(), batch.begin(), batch.end());
}

// --- notifications ------------------------------------------------------------------------

void PliroConcreteStatusesStream::noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type) {
    // Observers receive a separate array, so later changes to the stream's list do not alter what
    // they were given.
    auto array = std::make_shared<ObjectArray>();
    array->items().assign(statuses.begin(), statuses.end());
    // shared_from_this() requires the stream to be owned by a shared_ptr, so it cannot announce
    // anything from its constructor or as a plain local object.
    NotificationCenter::defaultCenter().post(
        PliroStatusStreamDidReceiveNewStatusesNotificationKey, shared_from_this(),
        {{PliroStatusStreamNotificationAddingTypeKey, QVariant::fromValue<qint64>(type)},
         {PliroStatusStreamNotificationStatusesArrayKey, foundation::toVariant(array)}});
}

void PliroConcreteStatusesStream::noticeDidReceiveRequestError(
    const std::shared_ptr<PliroRequestError> &error) {
    NotificationCenter::defaultCenter().post(
        PliroStatusStreamDidReceiveRequestErrorNotificationKey, shared_from_this(),
        {{PliroStatusStreamNotificationRequestErrorKey, foundation::toVariant(error)}});
}

void PliroConcreteStatusesStream::noticeDidRemoveStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                        int64_t index) {
    NotificationCenter::defaultCenter().post(
        PliroStatusStreamDidRemoveStatusNotificationKey, shared_from_this(),
        {{PliroStatusStreamNotificationBaseStatusKey, foundation::toVariant(status)},
         {PliroStatusStreamNotificationStatusIndexKey, QVariant::fromValue<qint64>(index)}});
}

void PliroConcreteStatusesStream::postStatusesChangedNotification() {
    NotificationCenter::defaultCenter().post(PliroStreamStatusChangedNotification, shared_from_this());
}

void PliroConcreteStatusesStream::deleteStatusNotification(const Notification &n) {
    // The removal goes by equality, so a stream drops its own copy of the status even if another
    // copy was posted. Objects of other types are ignored.
    if (auto status = std::dynamic_pointer_cast<PliroBaseStatus>(n.object)) _deleteStatus(status);
}

void PliroConcreteStatusesStream::pliroObjectWillDeallocNotification(const Notification &n) {
    const QVariant value = n.userInfo.value(PliroObjectUserInfoUniqueIdentifierKey);
    // A missing or null identifier is ignored. Otherwise the listed statuses drop the layout cache
    // kept under it, since the object it belongs to is going away.
    if (!value.isValid() || value.isNull()) return;
    const QString identifier = value.toString();
    if (identifier.isNull()) return;
    for (const auto &s : *list_)
        if (s) s->removeLayoutCacheWithIdentifier(identifier);
}
