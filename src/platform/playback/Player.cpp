/*
 * Chooses the back end for new players, an installed factory or else MpvPlayer, and checks which
 * addresses a player may load.
 */
#include "Player.h"

#include "MpvPlayer.h"

#include <QUrl>

#include <mutex>

namespace playback {

namespace {
std::mutex gFactoryMutex;
Player::Factory &factorySlot() {
    static auto &f = *new Player::Factory();
    return f;
}
} // namespace

std::shared_ptr<Player> Player::create() {
    Factory f;
    {
        std::lock_guard lock(gFactoryMutex);
        f = factorySlot();
    }
    // Runs on a copy, outside the lock, so a factory may itself call setFactory() or create().
    if (f) return f();
    return MpvPlayer::create();
}

void Player::setFactory(Factory factory) {
    std::lock_guard lock(gFactoryMutex);
    factorySlot() = std::move(factory);
}

bool Player::isWebAddress(const QString &url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace playback
