#pragma once

// Player screens on the virtual clock with a fake player, and mouse and key
// events delivered through a window's host view.

#include "Clock.h"
#include "Dispatch.h"
#include "Event.h"
#include "FakePlayer.h"
#include "HostView.h"
#include "Player.h"
#include "UITestSupport.h"
#include "Window.h"

#include <memory>
#include <vector>

namespace playertest {

inline void mouse(toolkit::Window &w, toolkit::EventType type, foundation::Point inWindow,
                  uint64_t mods = 0) {
    auto e = std::make_shared<toolkit::Event>(type);
    e->setLocationInWindow(inWindow);
    e->setClickCount(1);
    e->setModifierFlags(mods);
    w.hostView()->dispatchMouse(e);
}

inline void key(toolkit::Window &w, uint16_t code, uint64_t mods = 0, const QString &chars = {}) {
    auto e = std::make_shared<toolkit::Event>(toolkit::EventType::KeyDown);
    e->setKeyCode(code);
    e->setModifierFlags(mods);
    e->setCharactersIgnoringModifiers(chars);
    w.hostView()->dispatchKey(e);
}

// Every player made while it lives is a fake, kept here.
class FakePlayers {
public:
    FakePlayers() {
        playback::Player::setFactory([this] {
            auto p = std::make_shared<playback::FakePlayer>();
            made.push_back(p);
            return p;
        });
    }
    ~FakePlayers() { playback::Player::setFactory(nullptr); }
    std::vector<std::shared_ptr<playback::FakePlayer>> made;
};

} // namespace playertest
