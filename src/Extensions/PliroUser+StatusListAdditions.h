#pragma once

// The avatar URL of a user for the scale it is drawn at: the large picture on
// HiDPI, the small one otherwise.

#include <QUrl>

class PliroUser;

namespace toolkit {
class View;
}

class PliroUserStatusListAdditions {
public:
    // The scale is the current drawing context's; outside a drawing the view's
    // layer's, or without a view the primary screen's.
    static QUrl avatarURL(const PliroUser &user, const toolkit::View *view = nullptr);
    static double currentDrawingScale(const toolkit::View *view);
};
