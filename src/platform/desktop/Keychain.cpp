/*
 * Keeps one keychain for the whole process, made on demand. The mutex guards only the pointer;
 * callers hold their own reference, so a keychain replaced by setShared() lives until they finish.
 */
#include "Keychain.h"

#include "SystemKeychain.h"

#include <mutex>

namespace desktop {

namespace {
std::mutex gMutex;

std::shared_ptr<Keychain> &sharedKeychain() {
    static auto &keychain = *new std::shared_ptr<Keychain>;
    return keychain;
}
} // namespace

Keychain::~Keychain() = default;

std::shared_ptr<Keychain> Keychain::shared() {
    std::lock_guard lock(gMutex);
    auto &keychain = sharedKeychain();
    if (!keychain) keychain = std::make_shared<SystemKeychain>();
    return keychain;
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain) {
    std::lock_guard lock(gMutex);
    sharedKeychain() = std::move(keychain);
}

} // namespace desktop
