#pragma once

// Shows a menu at a point of a view and returns once the menu has closed.

#include "Geometry.h"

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
    // The menu's position on screen for a point of a view (Qt's global coordinates).
    static bool globalPosition(View &view, foundation::Point point, int &x, int &y);
};

} // namespace toolkit
