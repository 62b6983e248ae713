#pragma once

// Shows a menu at a point of a view and returns once the menu has closed.

#include "Geometry.h"

#include <QString>

#include <memory>

class QAction;
class QMenu;

namespace toolkit {

class View;

class ContextMenuPresenter {
public:
    // `point` in the view's bounds coordinates. Answers the chosen action (null
    // when the menu was dismissed or the view is not shown).
    static QAction *popUpMenu(const std::shared_ptr<QMenu> &menu, View &view, foundation::Point point);
    // Makes every line of the menu and of its submenus one bounded line
    // (foundation::boundedLine), elided to fit three quarters of the screen: a
    // line may quote a service text, and the menu is as wide as its widest line.
    // Menus are bounded so before they show.
    static void boundLines(QMenu &menu);
    // One line so bounded for `menu`: for a line set while the menu may be open.
    static QString boundedLine(const QMenu &menu, const QString &text);
    // The menu's position on screen for a point of a view (Qt's global coordinates).
    static bool globalPosition(View &view, foundation::Point point, int &x, int &y);
};

} // namespace toolkit
