#pragma once

// Answering a popup menu from inside its own event loop. A menu runs its loop
// (QMenu::exec) and blocks its caller, so a test watches for it from a timer that
// fires in any loop. The watch keeps looking until a menu shows: a menu opened
// through a queued step shows after the loop it was asked in has turned, and a
// one-shot look could miss it and leave the menu blocking the test for good.

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace popupmenus {

// Runs `whileOpen` once on the next popup menu that shows, then closes the menu if it
// is still open. The watch ends when that has run, when its deadline passes (a failure
// when a menu must open) or when the watch itself goes, for a key that may open none.
class NextMenu {
public:
    enum class Expect { MustOpen, MayNotOpen };

    explicit NextMenu(std::function<void(QMenu &)> whileOpen, Expect expect = Expect::MustOpen,
                      int deadlineMs = 20000)
        : state_(std::make_shared<State>()) {
        state_->whileOpen = std::move(whileOpen);
        state_->guard = QDeadlineTimer(deadlineMs);
        state_->timer.setInterval(2);
        std::weak_ptr<State> weak = state_;
        QObject::connect(&state_->timer, &QTimer::timeout, [weak, expect] {
            auto state = weak.lock();
            if (!state) return;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) {
                if (state->guard.hasExpired()) {
                    state->timer.stop();
                    if (expect == Expect::MustOpen) ADD_FAILURE() << "no menu opened";
                    // Whatever popup did open must not block the test.
                    if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
                }
                return;
            }
            state->timer.stop();
            state->opened = true;
            state->whileOpen(*menu);
            if (menu->isVisible()) menu->close();
        });
        state_->timer.start();
    }
    NextMenu(const NextMenu &) = delete;
    NextMenu &operator=(const NextMenu &) = delete;
    ~NextMenu() { state_->timer.stop(); }

    bool opened() const { return state_->opened; }

private:
    struct State {
        QTimer timer;
        QDeadlineTimer guard;
        std::function<void(QMenu &)> whileOpen;
        bool opened = false;
    };
    std::shared_ptr<State> state_;
};

} // namespace popupmenus
