/*
 * Pages through an account's favourites by number and keeps the list in step with favourite
 * changes posted for that account. A newer load asks for page 1 and an older one for the page
 * after loadedPage_, which moves only in addStatuses. The notification handler edits the list
 * directly, so a single favourite change never counts as a page.
 */
#include "PliroFavoritesStream.h"

#include "ClassRegistry.h"
#include "NotificationCenter.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroStatus.h"

static const foundation::ClassRegistration<PliroFavoritesStream> kRegistration("PliroFavoritesStream");

const QString PliroStatusFavoriteStateDidChangeNotifiaction =
    QStringLiteral("PliroStatusFavoriteStateDidChangeNotifiaction");

PliroFavoritesStream::PliroFavoritesStream() {
    // The lambda holds a bare this, so the observer must be removed before the object goes, which
    // the destructor does.
    foundation::NotificationCenter::defaultCenter().addObserverForOwner(
        this, PliroStatusFavoriteStateDidChangeNotifiaction, nullptr,
        [this](const foundation::Notification &n) { favoriteStateDidChangeNotification(n); });
}

PliroFavoritesStream::~PliroFavoritesStream() {
    // Before this part goes, as in every stream that observes.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

QString PliroFavoritesStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("favorites.scrollPosition");
}

bool PliroFavoritesStream::_loadNewer() {
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->favoritesForPage(1, 50);
    return true;
}

bool PliroFavoritesStream::_loadOlder() {
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    api->favoritesForPage(int64_t(loadedPage_ + 1), 50);
    return true;
}

void PliroFavoritesStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    // Must run before the base call, while hasData() still describes the list without this page. A
    // first newer load takes the count from 0 to 1, so the next older load asks for page 2;
    // refreshing a filled list leaves it at 1.
    if (type == AddingOlder || (type == AddingNewer && !hasData())) ++loadedPage_;
    PliroAccountStream::addStatuses(statuses, type);
}

void PliroFavoritesStream::favoriteStateDidChangeNotification(const foundation::Notification &n) {
    auto status = foundation::fromVariantAs<PliroStatus>(n.userInfo.value(QStringLiteral("status")));
    auto acc = account();
    if (!n.object || !status || !acc || n.object.get() != acc.get()) return;
    auto &list = *statuses();
    // Looked up before any erasing, since it later tells a new favourite from one that only moves
    // to the top.
    const int64_t index = statuseIndex(status);
    if (status->favorited()) {
        std::erase_if(list, [&](const auto &s) { return s && (s == status || status->isEqual(s.get())); });
        list.insert(list.begin(), status);
        if (index == NotFound)
            noticeDidReceiveNewStatuses({status}, AddingNewer);
        else
            postStatusesChangedNotification();
    } else {
        if (index != NotFound) list.erase(list.begin() + index);
        noticeDidRemoveStatus(status, index);
    }
}

foundation::ObjectRef PliroFavoritesStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                          foundation::ObjectRef self) {
    if (!PliroAccountStream::initWithCoder(coder, std::move(self))) return nullptr;
    // The caller gets the account's own stream instead of the object being decoded.
    return account()->favoritesStream();
}
