#pragma once

// The borderless pop-up that holds the drawn status menu under the tray icon.
// It closes when it stops being key (a click elsewhere) and on Escape.

#include "Window.h"

class PMStatusItemMenuView;

class PMStatusItemMenuWindow : public toolkit::Window {
public:
    static std::shared_ptr<PMStatusItemMenuWindow> create(const std::shared_ptr<PMStatusItemMenuView> &view);
    QString className() const override { return QStringLiteral("PMStatusItemMenuWindow"); }
    // Places the window's top-left corner at a point of Qt's global space (y down), kept on its screen.
    void placeAt(QPoint globalTopLeft);
    void resignKeyWindow() override { orderOut(); }

private:
    foundation::Size size_; // the menu's, which the host's first size does not know yet
};
