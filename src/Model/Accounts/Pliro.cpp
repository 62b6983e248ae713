/*
 * Keeps the set of signed-in accounts and runs its life: restoring, sign-in, removal, periodic
 * refresh, saving and shutdown. The shared instance is made on the main thread, which starts the
 * timers, restores the saved accounts and then begins to watch them for changes. A save archives
 * the whole set to the accounts file and to the user defaults; restoring takes the first place
 * that can be read. A sign-in is verified on a provisional account, which then joins the set or
 * renews the equal account already there. The account list has no lock, so it belongs to the main
 * thread.
 */
#include "Pliro.h"

#include "Dispatch.h"
#include "KeyedArchiver.h"
#include "LocalAutocompleteDB.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroAccountRemoval.h"
#include "PliroFileManager.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "PrivateFiles.h"
#include "ServiceSettings.h"
#include "Timer.h"
#include "UserDefaults.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using foundation::ObjectRef;

const QString PliroAccountSetDidChangeNotification = QStringLiteral("PliroAccountSetDidChangeNotification");
const QString PliroDidHeartbeatNotification = QStringLiteral("PliroDidHeartbeatNotification");
const QString kPliroAccessTokenVerifingAccountKey = QStringLiteral("kPliroAccessTokenVerifingAccountKey");
const QString kPliroAccessTokenVerifingCallbackKey = QStringLiteral("kPliroAccessTokenVerifingCallbackKey");
const QString Pliro::kAccountsDefaultsKey = QStringLiteral("accounts");

namespace {

constexpr int64_t kInvalidTokenCode = 21332;

// The mutex covers the pointer only, not the start of the instance: another thread can receive the
// instance while the main thread is still restoring accounts into it.
struct SharedRoot {
    std::mutex mutex;
    std::shared_ptr<Pliro> instance;
};

// Never destroyed, like the root object it holds: at exit the timers' scheduler
// may already be gone.
SharedRoot &sharedRoot() {
    static auto *root = new SharedRoot;
    return *root;
}

struct KeychainServiceName {
    std::mutex mutex;
    QString name;
};

KeychainServiceName &keychainServiceName() {
    static KeychainServiceName &stored = *new KeychainServiceName;
    return stored;
}

// How many elements the archive's root array names, decodable or not.
qsizetype archivedElementCount(const QByteArray &data) {
    // Data that is no CBOR map, or has no array under this key, counts as 0, because each
    // conversion in the chain yields an empty value instead of failing.
    return QCborValue::fromCbor(data).toMap().value(QStringLiteral("root")).toArray().size();
}

void post(const QString &name, const ObjectRef &object) {
    foundation::NotificationCenter::defaultCenter().post(name, object);
}

} // namespace

Pliro::~Pliro() {
    stopTimers();
}

// --- the shared instance ---------------------------------------------------------------

const std::shared_ptr<Pliro> &Pliro::sharedPliro() {
    SharedRoot &root = sharedRoot();
    if (!foundation::dispatch::isMainThread()) {
        {
            // The lock must end with this block: the main thread takes the same mutex to make the
            // instance, so waiting for it with the lock held would deadlock.
            std::lock_guard lock(root.mutex);
            if (root.instance) return root.instance;
        }
        // Timers and accounts live on the main thread, so the instance is made there.
        foundation::dispatch::mainSync([] { sharedPliro(); });
        return root.instance;
    }
    std::shared_ptr<Pliro> made;
    {
        std::lock_guard lock(root.mutex);
        // Also a call from inside the start below (a heartbeat observer): the
        // published instance, never a second one.
        if (root.instance) return root.instance;
        root.instance = made = std::make_shared<Pliro>();
    }
    // Runs after the lock is released, since the first heartbeat fires inside startTimers and an
    // observer of it may ask for the shared instance. Changes are observed last, so that what
    // accounts post while they are being restored does not schedule a save.
    made->startTimers();
    made->restoreAccounts();
    made->observeAccountChanges();
    return root.instance;
}

void Pliro::resetSharedForTests() {
    std::shared_ptr<Pliro> old;
    {
        std::lock_guard lock(sharedRoot().mutex);
        old = std::move(sharedRoot().instance);
        sharedRoot().instance.reset();
    }
    if (old) {
        // Done by hand because someone may still hold the old instance, and its destructor would
        // then not run yet.
        old->stopTimers();
        old->changeObservers_.clear();
    }
}

void Pliro::setGlobalKeychainService(const QString &service) {
    auto &stored = keychainServiceName();
    std::lock_guard lock(stored.mutex);
    stored.name = service;
}

QString Pliro::globalKeychainService() {
    auto &stored = keychainServiceName();
    {
        std::lock_guard lock(stored.mutex);
        // An empty name counts as not set. The lock is given up before the service settings are
        // asked for the bundle identifier.
        if (!stored.name.isEmpty()) return stored.name;
    }
    return foundation::ServiceSettings::current()->bundleIdentifier();
}

// --- the account set ----------------------------------------------------------------------

std::shared_ptr<PliroAccount> Pliro::defaultAccount() const {
    // Position alone decides: moving an account to index 0 makes it the default one.
    return accounts_.empty() ? nullptr : accounts_.front();
}

std::shared_ptr<PliroAccount> Pliro::accountAtIndex(size_t index) const {
    return index < accounts_.size() ? accounts_[index] : nullptr;
}

std::shared_ptr<PliroAccount> Pliro::accountWithUserID(uint64_t userID) const {
    for (const auto &account : accounts_) {
        // An account may have no user yet; it is passed over rather than matched.
        auto user = account->user();
        if (user && user->userID() == userID) return account;
    }
    return nullptr;
}

std::shared_ptr<PliroAccount> Pliro::accountWithUsername(const QString &username) const {
    for (const auto &account : accounts_)
        if (account->username() == username) return account;
    return nullptr;
}

bool Pliro::containsAccount(const std::shared_ptr<PliroAccount> &account) const {
    return std::any_of(accounts_.begin(), accounts_.end(),
                       [&](const auto &a) { return a->isEqualToAccount(account.get()); });
}

void Pliro::addAccount(const ObjectRef &account) {
    // Saving comes second, so the archive also holds what observers change in the set while they
    // handle the notification.
    addAccountPostsNotification(account, true);
    saveCurrentState();
}

// Shared by sign-in and restoring. It does not look for duplicates itself; the sign-in path
// searches for an equal account before it calls this. Objects that are not accounts are ignored,
// and saving is left to the caller.
void Pliro::addAccountPostsNotification(const ObjectRef &object, bool postsNotification) {
    auto account = std::dynamic_pointer_cast<PliroAccount>(object);
    if (!account) return;
    // The same object may have been removed before and still carry the mark that keeps a removed
    // account from sending, so it is cleared ahead of the refreshes.
    PliroAccountRemoval::setRemoved(*account, false);
    accounts_.push_back(account);
    account->refreshTimelines();
    account->refreshMentions();
    account->refreshComments();
    if (postsNotification) post(PliroAccountSetDidChangeNotification, shared_from_this());
    // Seeding is skipped when there is no database or when it already knows the account, so an
    // account restored at each start is not seeded again.
    const auto autocomplete = LocalAutocompleteDB::sharedAutocompleteDB();
    if (autocomplete && !autocomplete->accountSeeded(account)) autocomplete->seedAccount(account);
}

void Pliro::removeAccount(const std::shared_ptr<PliroAccount> &account) {
    if (!account) return;
    account->updateSuperpowerTokenToKeychain(QString());
    // Identity too: an account without user name and user ID equals nothing.
    std::vector<std::shared_ptr<PliroAccount>> removed;
    // The predicate also collects what it drops, because equal copies leave the set along with the
    // account itself and each of them needs the removal mark.
    std::erase_if(accounts_, [&](const auto &a) {
        if (a != account && !a->isEqual(account.get())) return false;
        removed.push_back(a);
        return true;
    });
    // Before anyone hears of it: whatever still holds the account sends nothing more.
    if (!removed.empty()) removed.push_back(account);
    // The account passed in is on the list too, as it may be an equal copy of the stored object.
    // When it is the stored object it is marked twice, which changes nothing. If nothing in the
    // set matched, the list is empty and nothing is marked.
    for (const auto &a : removed)
        PliroAccountRemoval::setRemoved(*a, true);
    account->stopDirectMessageStreaming();
    saveCurrentState();
    post(PliroAccountSetDidChangeNotification, shared_from_this());
}

void Pliro::reorderAccountFromIndex(size_t fromIndex, size_t toIndex) {
    // The target index is the place in the finished list, counted after the erase: moving 0 to 2
    // in A, B, C gives B, C, A. An index equal to the size is therefore refused for both
    // arguments.
    if (fromIndex >= accounts_.size() || toIndex >= accounts_.size()) return;
    auto moved = accounts_[fromIndex];
    accounts_.erase(accounts_.begin() + qsizetype(fromIndex));
    accounts_.insert(accounts_.begin() + qsizetype(toIndex), std::move(moved));
    post(PliroAccountSetDidChangeNotification, nullptr);
}

// --- sign-in -------------------------------------------------------------------------------

void Pliro::signInWithAccessToken(const QString &token, double tokenExpire, uint64_t userID,
                                  PliroCallbackRef callback) {
    // This account is not in the set while it is being verified. It travels with the caller's
    // callback in the info map, so the reply finds both without state kept here, and two sign-ins
    // at the same time do not mix.
    auto account = std::make_shared<PliroAccount>()->initWithUserID(userID, token);
    account->setExpireTime(tokenExpire);
    const QVariantMap info = {{kPliroAccessTokenVerifingAccountKey, foundation::toVariant(account)},
                              {kPliroAccessTokenVerifingCallbackKey, foundation::toVariant(callback)}};
    auto self = std::static_pointer_cast<Pliro>(shared_from_this());
    account
        ->authenticatedRequest(PliroCallbackForTarget(self, &Pliro::accessTokenVerifingResponse,
                                                      QStringLiteral("accessTokenVerifingResponse"),
                                                      foundation::Box<QVariantMap>::make(info)))
        ->verifyCredentials();
}

void Pliro::accessTokenVerifingResponse(const ObjectRef &result, const ObjectRef &info) {
    const auto box = std::dynamic_pointer_cast<foundation::Box<QVariantMap>>(info);
    const QVariantMap map = box ? box->value() : QVariantMap();
    const auto account =
        foundation::fromVariantAs<PliroAccount>(map.value(kPliroAccessTokenVerifingAccountKey));
    const auto callback =
        foundation::fromVariantAs<PliroCallback>(map.value(kPliroAccessTokenVerifingCallbackKey));
    // Each path below ends in exactly one delivery; a sign-in without a callback simply reports
    // nothing.
    const auto deliver = [&](const ObjectRef &outcome) {
        if (callback) callback->invoke(outcome);
    };
    if (!account) return deliver(result);
    if (std::dynamic_pointer_cast<PliroRequestError>(result)) return deliver(result);
    const auto user = std::dynamic_pointer_cast<PliroUser>(result);
    if (!user) return deliver(account);

    // The user named at sign-in has to equal the one the server reports for the token. If ID 5 was
    // given and another user comes back, the caller gets an error and the set stays untouched. ID
    // 0 states no expectation, so the check is skipped.
    const auto provisional = account->user();
    if (provisional && provisional->userID() != 0 && !provisional->isEqual(user.get()))
        return deliver(PliroRequestError::errorWithResponseString(QStringLiteral(""), kInvalidTokenCode));

    // Has to come before the search: accounts are compared by their user, and one without user
    // name and user ID equals nothing.
    account->setUser(user);
    account->myUserDidUpdate(user);
    const auto existing = std::find_if(accounts_.begin(), accounts_.end(),
                                       [&](const auto &a) { return a->isEqual(account.get()); });
    // A new account goes through addAccount, which also saves. A known one keeps its object and
    // its position in the list and only takes over the new data, so that branch saves by itself.
    if (existing == accounts_.end()) {
        addAccount(account);
    } else {
        // A second sign-in of a known user renews that account's token.
        (*existing)->updateWithAccount(account);
        (*existing)->forceRefreshTimelines();
        saveCurrentState();
    }
    deliver(account);
}

// --- persistence ------------------------------------------------------------------------------

QString Pliro::applicationSupportAccountDataPath() {
    return PliroFileManager::subApplicationSupportDirectory(QStringLiteral("accounts")) +
           QStringLiteral("/accounts.dat");
}

// Second choice when restoring; saveAccountData does not write here.
QString Pliro::cachesAccountDataPath() {
    return PliroFileManager::cachesApplicationDirectory() + QStringLiteral("/accounts.dat");
}

namespace {

// Existence is kept apart from the bytes. A place that exists with empty data held something that
// could not be read and is set aside, while one that does not exist is normal, as on a first
// start.
struct Place {
    QString name;
    QString path; // empty for the user-defaults copy
    bool exists = false;
    QByteArray data;
};

Place readFile(const QString &path, const QString &name) {
    Place place{name, path, PliroFileManager::fileExist(path), {}};
    if (!place.exists) return place;
    QFile file(path);
    // A failed open leaves the data empty with the place marked as existing, which restoreAccounts
    // treats as unreadable.
    if (file.open(QIODevice::ReadOnly))
        place.data = file.readAll();
    else
        foundation::log(QStringLiteral("The %1 could not be opened: %2").arg(name, file.errorString()));
    return place;
}

// The order is the order of preference for both accountData and restoreAccounts. The places are
// read up front on each call, even when the first one would do.
std::vector<Place> accountPlaces() {
    auto &defaults = foundation::UserDefaults::standard();
    return {readFile(Pliro::applicationSupportAccountDataPath(), QStringLiteral("accounts file")),
            readFile(Pliro::cachesAccountDataPath(), QStringLiteral("older accounts file")),
            Place{QStringLiteral("accounts copy in the user defaults"), QString(),
                  defaults.contains(Pliro::kAccountsDefaultsKey),
                  defaults.dataForKey(Pliro::kAccountsDefaultsKey)}};
}

// Keeps a place's bytes where no save reaches them. An unreadable file is
// moved (so it no longer stands in the way); the file a set was restored from
// with losses is copied, so that it still holds the set until the next save.
// The user-defaults copy, which the next save replaces, is written to a file of
// its own beside the accounts file.
QString keepAside(const Place &place, bool move) {
    QString aside;
    if (!place.path.isEmpty()) {
        aside = foundation::PrivateFiles::setAside(place.path, move);
    } else if (!place.data.isEmpty()) {
        aside = foundation::PrivateFiles::asidePath(
            PliroFileManager::subApplicationSupportDirectory(QStringLiteral("accounts")) +
            QStringLiteral("/accounts-from-defaults.dat"));
        // An empty path tells the caller that nothing was kept, so a failed write must not return
        // the name it was meant for.
        if (!foundation::PrivateFiles::writeAtomically(aside, place.data)) aside.clear();
    } else {
        foundation::log(
            QStringLiteral("The %1 holds nothing to keep; the next save replaces it.").arg(place.name));
        return QString();
    }
    foundation::log(!aside.isEmpty() ? QStringLiteral("The %1 is kept as %2.").arg(place.name, aside)
                                     : QStringLiteral("The %1 could not be kept aside.").arg(place.name));
    return aside;
}

} // namespace

// Takes the first place with any bytes and does not check that they decode; restoreAccounts is the
// one that does.
QByteArray Pliro::accountData() const {
    for (const Place &place : accountPlaces())
        if (!place.data.isEmpty()) return place.data;
    return QByteArray();
}

// The places are tried in order; one that exists but cannot be read is set
// aside and the next one tried. Whatever is restored (or nothing) is saved
// normally from then on: a smaller set never replaces bytes that were not kept.
void Pliro::restoreAccounts() {
    // Points into the vector below, which is const and so cannot move its elements. The files
    // themselves are set aside only after the loop.
    std::vector<const Place *> unreadable;
    const std::vector<Place> places = accountPlaces();
    for (const Place &place : places) {
        if (place.data.isEmpty()) {
            if (place.exists) {
                foundation::log(QStringLiteral("The %1 is empty or of the wrong kind.").arg(place.name));
                unreadable.push_back(&place);
            }
            continue;
        }
        bool isArray = false;
        const std::vector<ObjectRef> objects =
            foundation::KeyedUnarchiver::unarchiveArray(place.data, &isArray);
        // The flag separates an unreadable archive from a valid one without accounts. An empty
        // array ends the search at the break below, so after the last account was removed an older
        // copy does not bring accounts back.
        if (!isArray) {
            foundation::log(QStringLiteral("The %1 could not be read.").arg(place.name));
            unreadable.push_back(&place);
            continue;
        }
        // If the archive names 3 elements and 2 were decoded, 1 is lost and the place is copied,
        // not moved. The subtraction is signed, so a count of 0 from an unexpected layout gives a
        // negative number and no false report.
        const qsizetype lost = archivedElementCount(place.data) - qsizetype(objects.size());
        if (lost > 0) {
            foundation::log(QStringLiteral("%1 saved account(s) in the %2 could not be restored.")
                                .arg(lost)
                                .arg(place.name));
            keepAside(place, false);
        }
        for (const ObjectRef &object : objects) {
            auto account = std::dynamic_pointer_cast<PliroAccount>(object);
            if (!account || account->oAuth2Token().isNull()) continue;
            // Added without a notification and without a save: the instance is still starting, and
            // the bytes just read remain where they are.
            addAccountPostsNotification(account, false);
            account->didRestoreFromDisk();
        }
        break;
    }
    QString firstKept;
    for (const Place *place : unreadable) {
        const QString kept = keepAside(*place, true);
        // The list follows the order of preference, so this is the best of the places that could
        // be kept; one that could not gives an empty path and is passed over.
        if (firstKept.isEmpty()) firstKept = kept;
    }
    // Nothing came back although something was saved: the person is told where it went.
    keptAccountsFolder_ =
        accounts_.empty() && !firstKept.isEmpty() ? QFileInfo(firstKept).absolutePath() : QString();
}

void Pliro::saveCurrentState() {
    // This save writes everything a delayed one would have written, so the waiting timer is
    // dropped.
    if (pendingSave_) {
        pendingSave_->invalidate();
        pendingSave_.reset();
    }
    std::vector<ObjectRef> roots(accounts_.begin(), accounts_.end());
    saveAccountData(foundation::KeyedArchiver::archivedDataWithArray(roots));
}

// A failed file write is logged and does not stop the second copy, which restoreAccounts turns to
// when neither file can be read.
void Pliro::saveAccountData(const QByteArray &data) {
    QString error;
    if (!foundation::PrivateFiles::writeAtomically(applicationSupportAccountDataPath(), data, &error))
        foundation::log(QStringLiteral("The accounts file could not be written: %1").arg(error));
    auto &defaults = foundation::UserDefaults::standard();
    defaults.setData(data, kAccountsDefaultsKey);
    defaults.synchronize();
}

void Pliro::setNeedsSave() {
    // Changes within the delay share one save. The running timer is not pushed back, so a steady
    // stream of changes cannot postpone the save for ever.
    if (pendingSave_) return;
    std::weak_ptr<Pliro> weak = std::static_pointer_cast<Pliro>(shared_from_this());
    pendingSave_ = foundation::Timer::scheduled(kChangeSaveDelay, false, [weak](foundation::Timer &) {
        auto root = weak.lock();
        if (!root) return;
        // Cleared first, so that saveCurrentState does not invalidate the timer whose callback is
        // running.
        root->pendingSave_.reset();
        root->saveCurrentState();
    });
}

void Pliro::observeAccountChanges() {
    std::weak_ptr<Pliro> weak = std::static_pointer_cast<Pliro>(shared_from_this());
    auto &center = foundation::NotificationCenter::defaultCenter();
    for (const QString &name :
         {PliroAccountFilterSetDidChangeNotification, PliroAccountSavedSearchesDidChangeNotification,
          PliroAccountSettingsDidChangeNotification, PliroAccountListsDidUpdateNotification}) {
        changeObservers_.push_back(
            center.addObserver(name, nullptr, [weak](const foundation::Notification &n) {
                auto root = weak.lock();
                // The account list is read and the timer scheduled on the main thread only, so a
                // post from another thread is passed over.
                if (!root || !foundation::dispatch::isMainThread()) return;
                // Only an account of the set: one being verified, or another's copy, is not saved.
                const auto &accounts = root->accounts_;
                if (std::any_of(accounts.begin(), accounts.end(),
                                [&](const auto &a) { return a == n.object; }))
                    root->setNeedsSave();
            }));
    }
}

// --- timers ----------------------------------------------------------------------------------------

void Pliro::startTimers() {
    // The timer callbacks hold the instance weakly; a strong reference would keep it alive through
    // its own timers, and the destructor that stops them would never run.
    std::weak_ptr<Pliro> weak = std::static_pointer_cast<Pliro>(shared_from_this());
    heartbeatTimer_ = foundation::Timer::scheduled(kHeartbeatInterval, true, [weak](foundation::Timer &) {
        if (auto root = weak.lock()) root->heartbeat();
    });
    // Fired at once so that the first heartbeat does not wait a whole interval. The pruning timer
    // below is treated the same way.
    heartbeatTimer_->fire();
    cachePruningTimer_ =
        foundation::Timer::scheduled(kCachePruningInterval, true, [weak](foundation::Timer &) {
            if (auto root = weak.lock()) root->pruneCaches();
        });
    cachePruningTimer_->fire();
}

// Cancels a waiting save without carrying it out, so a caller that needs the state on disk must
// save afterwards, as shutdown does. Repeated calls do nothing, which lets the destructor follow a
// shutdown.
void Pliro::stopTimers() {
    if (heartbeatTimer_) heartbeatTimer_->invalidate();
    if (cachePruningTimer_) cachePruningTimer_->invalidate();
    if (pendingSave_) pendingSave_->invalidate();
    heartbeatTimer_.reset();
    cachePruningTimer_.reset();
    pendingSave_.reset();
}

void Pliro::heartbeat() {
    // Works on a copy, because a refresh may lead to code that adds or removes accounts, which
    // would invalidate the iteration. The copy also keeps each account alive until the loop is
    // done. Accounts with an expired token are not refreshed, but the heartbeat is still posted.
    const auto accounts = accounts_;
    for (const auto &account : accounts)
        if (!account->tokenExpired()) account->refreshTimelines();
    post(PliroDidHeartbeatNotification, nullptr);
}

void Pliro::pruneCaches() {
    // Copied for the same reason as in the heartbeat.
    const auto accounts = accounts_;
    for (const auto &account : accounts) {
        account->pruneUserCache();
        account->pruneStatusCache();
        account->pruneFilters();
    }
    // The allocator keeps freed pages for reuse; a day of pages, replies and
    // pruned caches leaves many of them in the middle of the heap. Hand them back
    // once a minute, between heartbeats.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void Pliro::shutdown() {
    // Timers stop first, so no heartbeat or delayed save starts during the final one. Each account
    // is then told of the save before the archive is made, so what it updates in response is
    // included.
    stopTimers();
    for (const auto &account : accounts_)
        account->willSaveToDisk();
    saveCurrentState();
}

// --- aggregates ------------------------------------------------------------------------------------

bool Pliro::hasFreshAnythingApplicableToStatusItem() const {
    // One account is enough for true, and an empty set gives false; the two checks below work the
    // same way.
    return std::any_of(accounts_.begin(), accounts_.end(),
                       [](const auto &a) { return a->hasFreshAnythingApplicableToStatusItem(); });
}

bool Pliro::hasFreshAnythingApplicableToDockBadge() const {
    return std::any_of(accounts_.begin(), accounts_.end(),
                       [](const auto &a) { return a->hasFreshAnythingApplicableToDockBadge(); });
}

bool Pliro::hasAnythingUnread() const {
    return std::any_of(accounts_.begin(), accounts_.end(),
                       [](const auto &a) { return a->hasAnythingUnread(); });
}

int64_t Pliro::unreadCountForDockBadge() const {
    // Accounts with 3 and 4 unread give 7; an empty set gives 0.
    int64_t sum = 0;
    for (const auto &account : accounts_)
        sum += account->unreadCountForDockBadge();
    return sum;
}
