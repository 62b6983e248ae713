/*
 * Takes each short link from pending to requesting to cached, and refuses a link that is already
 * in one of the three. The first accepted link schedules one run on the main queue, which sends
 * everything pending in slices; each answer fills the cache and posts a notification. A lookup
 * gives null until then, so a caller enqueues first and looks again when notified.
 */
#include "PliroShortURLManager.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroExpandedURL.h"
#include "PliroRequestError.h"
#include "ServiceSettings.h"

#include <QRandomGenerator>

const QString PliroShortURLManagerBatchRequestDidSuccessNotification =
    QStringLiteral("PliroShortURLManagerBatchRequestDidSuccessNotification");
const QString PliroShortURLManagerNotificationShortURLSetKey =
    QStringLiteral("PliroShortURLManagerNotificationShortURLSetKey");

namespace {
// "//", the short-link host and "/": read from the settings again only when they
// change (status text queues links for every status it builds).
QString shortLinkMarker() {
    // This mutex guards only the two statics below and is separate from the manager's own.
    static std::mutex mutex;
    static std::shared_ptr<const foundation::ServiceSettings> settings;
    static QString marker;
    auto current = foundation::ServiceSettings::current();
    std::lock_guard lock(mutex);
    // Settings count as changed when the object is a different one. Holding the old object keeps
    // its address from being reused, so comparing pointers is enough.
    if (current != settings) {
        settings = std::move(current);
        marker = QLatin1String("//") + settings->shortLinkHost() + QLatin1Char('/');
    }
    return marker;
}
} // namespace

// Entries are inserted at the default cost of 1, so the limit is a number of links.
PliroShortURLManager::PliroShortURLManager() : shortURLs_(kCacheLimit) {}

PliroShortURLManager::~PliroShortURLManager() = default;

const std::shared_ptr<PliroShortURLManager> &PliroShortURLManager::defaultManager() {
    // The pointer is allocated and never deleted, so the manager is not destroyed at program exit
    // while other threads may still call it.
    static const auto &manager =
        *new std::shared_ptr<PliroShortURLManager>(std::make_shared<PliroShortURLManager>());
    return manager;
}

void PliroShortURLManager::enqueueShortURL(const QString &shortURL) {
    enqueueShortURLs(std::span(&shortURL, 1));
}

void PliroShortURLManager::enqueueShortURLs(std::span<const QString> shortURLs) {
    if (shortURLs.empty()) return;
    // Read before taking mutex_, so the settings are not consulted while other threads wait for
    // the cache.
    const QString marker = shortLinkMarker();
    std::lock_guard lock(mutex_);
    bool queued = false;
    for (const QString &shortURL : shortURLs) {
        if (shortURL.isEmpty() || !shortURL.contains(marker)) continue;
        // Also drops repeats within one call: the first copy is already pending when the second is
        // checked. The ordered list therefore holds no duplicates and matches the set.
        if (shortURLs_.contains(shortURL) || requestingURLs_.contains(shortURL) ||
            pendingURLs_.contains(shortURL))
            continue;
        pendingURLs_.insert(shortURL);
        pendingOrder_.append(shortURL);
        queued = true;
    }
    // The flag stays set until the run starts, so many calls in a row cause one run.
    if (!queued || scheduledRequest_) return;
    scheduledRequest_ = true;
    // The scheduled run must not keep the manager alive. Getting this pointer requires the manager
    // to be owned by a shared_ptr.
    std::weak_ptr<PliroShortURLManager> weak = self();
    foundation::dispatch::mainAsync([weak] {
        if (auto manager = weak.lock()) manager->batchRequest();
    });
}

std::shared_ptr<PliroExpandedURL>
PliroShortURLManager::expandedURLWithShortURL(const QString &shortURL) const {
    if (shortURL.isNull()) return nullptr;
    std::lock_guard lock(mutex_);
    // The cache owns what this points to and may evict it once the lock is released, so the shared
    // pointer is copied out while the lock is held.
    const auto *entry = shortURLs_.object(shortURL);
    return entry ? *entry : nullptr;
}

// Empties the queue in one locked step and sends it in slices: 45 links become requests of 20, 20
// and 5.
void PliroShortURLManager::batchRequest() {
    QStringList links;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the empty check, so that links queued from now on can schedule a run of
        // their own.
        scheduledRequest_ = false;
        if (pendingURLs_.isEmpty()) return;
        links = std::move(pendingOrder_);
        // A moved-from list has no guaranteed content, so it is emptied explicitly before new
        // links are appended.
        pendingOrder_.clear();
        // Done under the same lock as the clearing below; otherwise a link could briefly be in
        // neither set and be queued again.
        requestingURLs_.unite(pendingURLs_);
        pendingURLs_.clear();
    }
    // The requests go out without the lock: links queued meanwhile wait for the
    // next run.
    for (qsizetype start = 0; start < links.size(); start += kLinksPerRequest)
        requestForURLSet(links.mid(start, kLinksPerRequest));
}

void PliroShortURLManager::requestForURLSet(const QStringList &shortURLs) {
    if (shortURLs.isEmpty()) return;
    const auto accounts = signedInAccounts();
    // An empty list would also make the remainder below a division by zero.
    if (accounts.empty()) return;
    const auto &account = accounts[QRandomGenerator::global()->generate() % accounts.size()];
    if (!account) return;
    std::weak_ptr<PliroShortURLManager> weak = self();
    // The callback holds its own copy of the links, because the answer arrives without naming what
    // was asked for.
    auto api = account->authenticatedRequestWithCompletion(
        [weak, shortURLs](const foundation::ObjectRef &result, const foundation::ObjectRef &) {
            if (auto manager = weak.lock()) manager->didExpand(shortURLs, result);
        });
    api->expandShortURLs(shortURLs);
}

std::vector<std::shared_ptr<PliroAccount>> PliroShortURLManager::signedInAccounts() const {
    return Pliro::sharedPliro()->accounts();
}

void PliroShortURLManager::didExpand(const QStringList &shortURLs, const foundation::ObjectRef &result) {
    {
        std::lock_guard lock(mutex_);
        // Happens for errors too, so a link whose request failed can be queued again.
        for (const QString &link : shortURLs)
            requestingURLs_.remove(link);
        // A failed request leaves the cache alone and posts nothing. A result that is neither an
        // error nor an array caches nothing but is still announced.
        if (std::dynamic_pointer_cast<PliroRequestError>(result)) return;
        if (auto array = std::dynamic_pointer_cast<foundation::ObjectArray>(result)) {
            for (const auto &expanded : array->as<PliroExpandedURL>()) {
                // An entry without either address tells nothing; the link may be
                // queued again later.
                if (expanded->shortURL().isEmpty() || expanded->originalURL().isEmpty()) continue;
                // The cache takes ownership of the new pointer and drops the least recently used
                // entries when full. The key is the short address from the answer, so a lookup
                // must use that exact spelling.
                shortURLs_.insert(expanded->shortURL(), new std::shared_ptr<PliroExpandedURL>(expanded));
            }
        }
    }
    // Lists the links that were asked for, not those that were expanded, so a receiver can still
    // get null for one of them. Posted after the lock is released, because an observer that looks
    // a link up during the post would otherwise block on the same mutex.
    const QSet<QString> set(shortURLs.begin(), shortURLs.end());
    foundation::NotificationCenter::defaultCenter().post(
        PliroShortURLManagerBatchRequestDidSuccessNotification, shared_from_this(),
        {{PliroShortURLManagerNotificationShortURLSetKey, QVariant::fromValue(set)}});
}
