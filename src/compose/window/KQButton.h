#pragma once

// A button that, without an action, pops its menu up at itself on a press.

#include "Button.h"

#include <QMenu>

#include <functional>
#include <memory>
#include <utility>

class KQButton : public toolkit::Button {
public:
    explicit KQButton(const foundation::Rect &frame = foundation::Rect()) : toolkit::Button(frame) {}

    // The menu, made by the factory the first time it is needed.
    std::shared_ptr<QMenu> menu() const {
        if (!menu_ && menuFactory_) menu_ = std::exchange(menuFactory_, nullptr)();
        return menu_;
    }
    void setMenu(std::shared_ptr<QMenu> menu) {
        menu_ = std::move(menu);
        menuFactory_ = nullptr;
    }
    void setMenuFactory(std::function<std::shared_ptr<QMenu>()> factory) {
        menu_.reset();
        menuFactory_ = std::move(factory);
    }
    // Whether a press sends an action (else the menu pops up).
    bool hasAction() const { return hasAction_; }
    void setHasAction(bool a) { hasAction_ = a; }

    // The help text of the button, shown as its tool tip.
    const QString &toolTipText() const { return toolTip(); }
    void setToolTipText(const QString &t) { setToolTip(t); }

    void mouseDown(const toolkit::Event &e) override;

private:
    mutable std::shared_ptr<QMenu> menu_;
    mutable std::function<std::shared_ptr<QMenu>()> menuFactory_;
    bool hasAction_ = true;
};
