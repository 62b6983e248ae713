#pragma once

// The root object: the process-wide ordered set of signed-in accounts. It
// restores the set when it is made, saves it, signs accounts in with an access
// token, and drives the 30-second heartbeat (the unread poll) and the 60-second
// pruning of caches and expired filters. Main thread only.

#include "NotificationCenter.h"
#include "Object.h"
#include "PliroCallback.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PliroAccount;

namespace foundation {
class Timer;
}

extern const QString PliroAccountSetDidChangeNotification; // object: the root; null after a reorder
extern const QString PliroDidHeartbeatNotification;        // object: null
// The info of a sign-in's verification callback.
extern const QString kPliroAccessTokenVerifingAccountKey;
extern const QString kPliroAccessTokenVerifingCallbackKey;

class Pliro : public foundation::Object {
public:
    Pliro() = default;
    ~Pliro() override; // stops the timers

    QString className() const override { return QStringLiteral("Pliro"); }

    // The shared instance: made on first use, then its timers start and the saved
    // accounts are restored. It is published before the timers fire, so a
    // heartbeat observer may ask for it again. From any thread; the work runs on
    // the main thread.
    static const std::shared_ptr<Pliro> &sharedPliro();
    // Tests: stops the shared instance's timers and forgets it without saving; the
    // next sharedPliro() makes and restores a new one.
    static void resetSharedForTests();

    // The keychain service name, set once at launch with the bundle identifier;
    // the bundle identifier setting while none (or an empty one) is set.
    static void setGlobalKeychainService(const QString &service);
    static QString globalKeychainService();

    // --- the account set ------------------------------------------------------------
    // In display order; index 0 is the default account.
    const std::vector<std::shared_ptr<PliroAccount>> &accounts() const { return accounts_; }
    std::shared_ptr<PliroAccount> defaultAccount() const;
    std::shared_ptr<PliroAccount> accountAtIndex(size_t index) const;
    // The first account whose user's ID equals `userID`, or null.
    std::shared_ptr<PliroAccount> accountWithUserID(uint64_t userID) const;
    std::shared_ptr<PliroAccount> accountWithUsername(const QString &username) const;
    bool containsAccount(const std::shared_ptr<PliroAccount> &account) const;

    // addAccountPostsNotification with true, then saves.
    void addAccount(const foundation::ObjectRef &account);
    // Appends the account (anything else is ignored), starts its unread poll and
    // its mention and comment loads and, when asked, posts
    // PliroAccountSetDidChangeNotification; seeds the autocomplete database once
    // per account. No duplicate test, no save.
    void addAccountPostsNotification(const foundation::ObjectRef &account, bool postsNotification);
    // Clears the account's privileged keychain place, drops it from the set (an
    // account equal to nothing is found by identity), saves and announces it.
    void removeAccount(const std::shared_ptr<PliroAccount> &account);
    // Moves one account; out-of-range indexes do nothing. Announces it, does not save.
    void reorderAccountFromIndex(size_t fromIndex, size_t toIndex);

    // --- sign-in with an access token -------------------------------------------------
    // Verifies the token with the service before the account joins the set; a
    // known user's account takes over the new token instead. The callback fires
    // once with the account or a PliroRequestError (21332 when the token belongs
    // to another user than `userID`).
    void signInWithAccessToken(const QString &token, double tokenExpire, uint64_t userID,
                               PliroCallbackRef callback);
    void accessTokenVerifingResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // --- persistence ------------------------------------------------------------------
    // Run once by sharedPliro(). A place that exists but cannot be read is set
    // aside ("<file>.corrupt-<UTC time>"; the user-defaults copy as
    // "accounts/accounts-from-defaults.dat.corrupt-<UTC time>") and the next
    // place is tried; a place that lost accounts in reading is copied aside.
    void restoreAccounts();
    // The folder the damaged copies were kept in when saved accounts existed but
    // none could be read at the restore; empty otherwise.
    QString keptAccountsFolder() const { return keptAccountsFolder_; }
    // The bytes at the first place that has some: the accounts file, the older
    // caches file, the user-defaults copy.
    QByteArray accountData() const;
    // Archives the set and writes it to the accounts file and the user defaults.
    // A save waiting from setNeedsSave is then no longer needed.
    void saveCurrentState();
    // A change of what the accounts file keeps (filters, notification options,
    // advertisement filtering, saved searches, lists) is saved
    // kChangeSaveDelay seconds later, with the changes made meanwhile: a crash
    // loses no more than those seconds. The accounts' announcements of such
    // changes call it.
    void setNeedsSave();
    bool needsSave() const { return pendingSave_ != nullptr; }
    static constexpr double kChangeSaveDelay = 2.0;
    void saveAccountData(const QByteArray &data);
    static QString applicationSupportAccountDataPath();
    static QString cachesAccountDataPath();
    static const QString kAccountsDefaultsKey; // "accounts"

    // --- timers -----------------------------------------------------------------------
    // Polls the accounts whose token is not expired, then posts PliroDidHeartbeatNotification.
    void heartbeat();
    // Prunes every account's user cache, user-timeline streams and expired filters.
    void pruneCaches();
    // Stops the timers, lets every account save its own archives, saves the set.
    void shutdown();
    static constexpr double kHeartbeatInterval = 30.0;
    static constexpr double kCachePruningInterval = 60.0;

    // --- aggregates -------------------------------------------------------------------
    bool hasFreshAnythingApplicableToStatusItem() const;
    bool hasFreshAnythingApplicableToDockBadge() const;
    bool hasAnythingUnread() const;
    int64_t unreadCountForDockBadge() const;
    void refresh() {}
    bool hasFreshMessages() const { return false; }

private:
    // The timer half of creation: both timers scheduled, then fired once at once.
    void startTimers();
    void stopTimers();
    // The accounts' announcements of changes that the accounts file keeps.
    void observeAccountChanges();

    std::vector<std::shared_ptr<PliroAccount>> accounts_;
    QString keptAccountsFolder_;
    std::shared_ptr<foundation::Timer> heartbeatTimer_;
    std::shared_ptr<foundation::Timer> cachePruningTimer_;
    std::shared_ptr<foundation::Timer> pendingSave_;
    std::vector<foundation::ObserverToken> changeObservers_;
};
