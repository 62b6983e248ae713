#pragma once

// The root object: the process-wide set of signed-in accounts. Main thread only.
// So far it holds the account set and finds accounts by user ID; restoring,
// saving and signing in join it later.

#include "Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class PliroAccount;

class Pliro : public foundation::Object {
public:
    Pliro() = default;
    ~Pliro() override;

    QString className() const override { return QStringLiteral("Pliro"); }

    // The shared instance, made on first use.
    static const std::shared_ptr<Pliro> &sharedPliro();

    // The account set in display order; index 0 is the default account.
    const std::vector<std::shared_ptr<PliroAccount>> &accounts() const { return accounts_; }
    // The first account whose user's ID equals `userID`, or null.
    std::shared_ptr<PliroAccount> accountWithUserID(uint64_t userID) const;

    // Appends the account (anything null is ignored) and, when asked, posts
    // "PliroAccountSetDidChangeNotification" with the root as object. No duplicate test.
    void addAccountPostsNotification(const std::shared_ptr<PliroAccount> &account, bool postsNotification);

    // The keychain service name, set once at launch with the bundle identifier;
    // the bundle identifier setting while none (or an empty one) is set.
    static void setGlobalKeychainService(const QString &service);
    static QString globalKeychainService();

private:
    std::vector<std::shared_ptr<PliroAccount>> accounts_;
};
