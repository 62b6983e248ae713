#pragma once

// A button that, without an action, pops its menu up at itself on a press.

#include "Button.h"

#include <QMenu>

#include <memory>

class KQButton : public toolkit::Button {
public:
    explicit KQButton(const foundation::Rect &frame = foundation::Rect()) : toolkit::Button(frame) {}

    std::shared_ptr<QMenu> menu() const { return menu_; }
    void setMenu(std::shared_ptr<QMenu> menu) { menu_ = std::move(menu); }
    // Whether a press sends an action (else the menu pops up).
    bool hasAction() const { return hasAction_; }
    void setHasAction(bool a) { hasAction_ = a; }

    // The help text of the button (shown by the host when it shows tool tips).
    const QString &toolTipText() const { return toolTip_; }
    void setToolTipText(const QString &t) { toolTip_ = t; }

    void mouseDown(const toolkit::Event &e) override;

private:
    QString toolTip_;
    std::shared_ptr<QMenu> menu_;
    bool hasAction_ = true;
};
