/*
 * Looks up, removes and stores passwords under a pair of service and account, holding the mutex
 * for each call.
 */
#include "MemoryKeychain.h"

namespace desktop {

std::optional<QString> MemoryKeychain::findGenericPassword(const QString &service,
                                                           const QString &account) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.constFind(qMakePair(service, account));
    if (it == entries_.constEnd()) return std::nullopt;
    return *it;
}

bool MemoryKeychain::deleteGenericPassword(const QString &service, const QString &account) {
    std::lock_guard lock(mutex_);
    // False when there was no such entry.
    return entries_.remove(qMakePair(service, account)) > 0;
}

void MemoryKeychain::setPassword(const QString &service, const QString &account, const QString &password) {
    std::lock_guard lock(mutex_);
    // An entry with the same service and account is replaced.
    entries_.insert(qMakePair(service, account), password);
}

} // namespace desktop
