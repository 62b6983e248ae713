#include "Pliro.h"

#include "NotificationCenter.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

Pliro::~Pliro() = default;

const std::shared_ptr<Pliro> &Pliro::sharedPliro() {
    static const std::shared_ptr<Pliro> shared = std::make_shared<Pliro>();
    return shared;
}

std::shared_ptr<PliroAccount> Pliro::accountWithUserID(uint64_t userID) const {
    for (const auto &account : accounts_) {
        auto user = account->user();
        if (user && user->userID() == userID) return account;
    }
    return nullptr;
}

void Pliro::addAccountPostsNotification(const std::shared_ptr<PliroAccount> &account,
                                        bool postsNotification) {
    if (!account) return;
    accounts_.push_back(account);
    if (postsNotification)
        foundation::NotificationCenter::defaultCenter().post(
            QStringLiteral("PliroAccountSetDidChangeNotification"), shared_from_this());
}

namespace {
QString &storedKeychainService() {
    static QString service;
    return service;
}
} // namespace

void Pliro::setGlobalKeychainService(const QString &service) {
    storedKeychainService() = service;
}

QString Pliro::globalKeychainService() {
    const QString &stored = storedKeychainService();
    return stored.isEmpty() ? foundation::ServiceSettings::current()->bundleIdentifier() : stored;
}
