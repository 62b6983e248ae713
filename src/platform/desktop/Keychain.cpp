#include "Keychain.h"

#include "SystemKeychain.h"

#include <mutex>

namespace desktop {

namespace {
std::mutex gMutex;
std::shared_ptr<Keychain> gShared;
} // namespace

Keychain::~Keychain() = default;

std::shared_ptr<Keychain> Keychain::shared() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::make_shared<SystemKeychain>();
    return gShared;
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain) {
    std::lock_guard lock(gMutex);
    gShared = std::move(keychain);
}

} // namespace desktop
