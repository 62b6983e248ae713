#include "PliroAccount.h"

#include "PliroAPI.h"
#include "PliroSuperpowerAPI.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

PliroAccount::~PliroAccount() = default;

QString PliroAccount::apiRoot() const {
    return apiRoot_.isEmpty() ? foundation::ServiceSettings::current()->apiRoot().toString() : apiRoot_;
}

std::shared_ptr<PliroAPI> PliroAccount::authenticatedRequest(PliroCallbackRef callback) {
    return PliroAPI::authenticatedRequestWithAPIRoot(
        apiRoot(), std::static_pointer_cast<PliroAccount>(shared_from_this()), std::move(callback));
}

std::shared_ptr<PliroAPI> PliroAccount::authenticatedRequestWithCompletion(PliroCallback::Block completion) {
    return authenticatedRequest(PliroCallbackForBlock(std::move(completion), nullptr));
}

std::shared_ptr<PliroSuperpowerAPI> PliroAccount::authenticatedSuperpowerRequest(PliroCallbackRef callback) {
    return PliroSuperpowerAPI::authenticatedRequestWithAPIRoot(
        apiRoot(), std::static_pointer_cast<PliroAccount>(shared_from_this()), std::move(callback));
}

std::shared_ptr<PliroSuperpowerAPI>
PliroAccount::authenticatedSuperpowerRequestWithCompletion(PliroCallback::Block completion) {
    return authenticatedSuperpowerRequest(PliroCallbackForBlock(std::move(completion), nullptr));
}

void PliroAccount::refreshTimelineForType(int64_t) {}

// Filters ------------------------------------------------------------------------

#include "Clock.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PliroStatusAccountMentionFilter.h"
#include "PliroStatusAdvertisementFilter.h"
#include "PliroStatusKeywordFilter.h"
#include "PliroStatusSourceFilter.h"
#include "PliroStatusUserHighlighter.h"

const QString PliroAccountFilterSetDidChangeNotification =
    QStringLiteral("PliroAccountFilterSetDidChangeNotification");

namespace {

// The one step every add goes through. The filter is complete before it joins
// the list, so a walk that later receives it never sees it change.
template <class F>
void addFilterToArray(const std::shared_ptr<F> &filter, std::vector<std::shared_ptr<F>> &list,
                      double effectiveTime) {
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    filter->setCreateTime(now);
    filter->setExpireTime(now + effectiveTime);
    list.push_back(filter);
}

template <class F> void appendAll(PliroStatusFilterList &out, const std::vector<std::shared_ptr<F>> &list) {
    out.insert(out.end(), list.begin(), list.end());
}

template <class F> bool removeEqual(std::vector<std::shared_ptr<F>> &list, const PliroStatusFilter &filter) {
    return std::erase_if(list, [&](const std::shared_ptr<F> &f) { return filter.isEqual(f.get()); }) > 0;
}

template <class F> bool removeExpired(std::vector<std::shared_ptr<F>> &list) {
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    return std::erase_if(list, [now](const std::shared_ptr<F> &f) {
               return f->duration() > 0 && now > f->expireTime();
           }) > 0;
}

template <class F>
std::shared_ptr<F> firstForUser(const std::vector<std::shared_ptr<F>> &list,
                                const std::shared_ptr<PliroUser> &user) {
    if (!user) return nullptr;
    for (const auto &f : list)
        if (f->userID() == user->userID()) return f;
    return nullptr;
}

template <class F>
void storeFilterArray(std::vector<std::shared_ptr<F>> &list, const foundation::ObjectRef &array) {
    list.clear();
    if (!array) return;
    const auto objects = std::dynamic_pointer_cast<foundation::ObjectArray>(array);
    if (!objects) {
        foundation::log(QStringLiteral("wrong!!"));
        return;
    }
    list = objects->as<F>();
}

} // namespace

PliroStatusFilterList PliroAccount::allFilters() {
    PliroStatusFilterList all;
    all.reserve(keywordFilters_.size() + userFilters_.size() + userHighlighters_.size() +
                clientFilters_.size() + 2);
    appendAll(all, keywordFilters_);
    appendAll(all, userFilters_);
    appendAll(all, userHighlighters_);
    appendAll(all, clientFilters_);

    // The marker is reused while the account's user is the same; a walk may still
    // hold the old one, so a changed user gets a new marker rather than an edit.
    const uint64_t userID = user_ ? user_->userID() : 0;
    const QString screenName = user_ ? user_->screenName() : QString();
    if (!mentionHighlighter_ || mentionHighlighter_->userID() != userID ||
        mentionHighlighter_->screenName() != screenName)
        mentionHighlighter_ = std::make_shared<PliroStatusAccountMentionFilter>(
            std::static_pointer_cast<PliroAccount>(shared_from_this()), userID, screenName);
    all.push_back(mentionHighlighter_);

    if (filterAdvertisements_) {
        if (!advertisementFilter_) advertisementFilter_ = std::make_shared<PliroStatusAdvertisementFilter>();
        all.push_back(advertisementFilter_);
    }
    return all;
}

void PliroAccount::addFilterWithKeyword(const QString &keyword, double effectiveTime) {
    if (keyword.isEmpty()) return;
    auto filter = std::make_shared<PliroStatusKeywordFilter>();
    filter->setKeyword(keyword);
    addFilterToArray(filter, keywordFilters_, effectiveTime);
    filterSetDidChange();
}

void PliroAccount::addFilterWithUser(const std::shared_ptr<PliroUser> &user, double effectiveTime) {
    if (!user || user->screenName().isNull() || user->userID() == 0) return;
    auto filter = std::make_shared<PliroStatusUserFilter>();
    filter->setScreenname(user->screenName());
    filter->setUserID(user->userID());
    addFilterToArray(filter, userFilters_, effectiveTime);
    filterSetDidChange();
}

void PliroAccount::addHighlighterWithUser(const std::shared_ptr<PliroUser> &user, double effectiveTime) {
    if (!user || user->screenName().isNull() || user->userID() == 0) return;
    auto filter = std::make_shared<PliroStatusUserHighlighter>();
    filter->setScreenname(user->screenName());
    filter->setUserID(user->userID());
    addFilterToArray(filter, userHighlighters_, effectiveTime);
    filterSetDidChange();
}

void PliroAccount::addFilterWithClientName(const QString &clientName, double effectiveTime) {
    if (clientName.isNull()) return;
    auto filter = std::make_shared<PliroStatusSourceFilter>();
    filter->setSource(clientName);
    addFilterToArray(filter, clientFilters_, effectiveTime);
    filterSetDidChange();
}

std::shared_ptr<PliroStatusUserFilter>
PliroAccount::filterForUser(const std::shared_ptr<PliroUser> &user) const {
    return firstForUser(userFilters_, user);
}

std::shared_ptr<PliroStatusUserHighlighter>
PliroAccount::highlighterForUser(const std::shared_ptr<PliroUser> &user) const {
    return firstForUser(userHighlighters_, user);
}

void PliroAccount::removeFilter(std::shared_ptr<PliroStatusFilter> filter) {
    // Held by value: the caller may pass an element of the very list it empties.
    if (!filter) return;
    removeEqual(keywordFilters_, *filter);
    removeEqual(clientFilters_, *filter);
    removeEqual(userHighlighters_, *filter);
    removeEqual(userFilters_, *filter);
    filterSetDidChange();
}

void PliroAccount::pruneFilters() {
    bool removed = false;
    removed |= removeExpired(keywordFilters_);
    removed |= removeExpired(userFilters_);
    removed |= removeExpired(userHighlighters_);
    removed |= removeExpired(clientFilters_);
    if (removed) filterSetDidChange();
}

void PliroAccount::filterSetDidChange() {
    foundation::NotificationCenter::defaultCenter().post(PliroAccountFilterSetDidChangeNotification,
                                                         shared_from_this());
}

void PliroAccount::setFilterArray(const foundation::ObjectRef &array, const QString &keyPath) {
    if (keyPath == QLatin1String("keywordFilters"))
        storeFilterArray(keywordFilters_, array);
    else if (keyPath == QLatin1String("userFilters"))
        storeFilterArray(userFilters_, array);
    else if (keyPath == QLatin1String("userHighlighters"))
        storeFilterArray(userHighlighters_, array);
    else if (keyPath == QLatin1String("clientFilters"))
        storeFilterArray(clientFilters_, array);
}
// --- end of Filters
