/*
 * Picks one of a user's two avatar URLs by the scale in effect where the picture is drawn.
 */
#include "PliroUser+StatusListAdditions.h"

#include "DrawingContext.h"
#include "Layer.h"
#include "PliroUser.h"
#include "View.h"

#include <QGuiApplication>
#include <QScreen>

double PliroUserStatusListAdditions::currentDrawingScale(const toolkit::View *view) {
    if (toolkit::DrawingContext::current()) return toolkit::DrawingContext::currentScale();
    if (view) return view->layer().contentsScale();
    if (auto *screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    // Reached only without a drawing, a view and a primary screen; the small picture is then
    // chosen.
    return 1;
}

QUrl PliroUserStatusListAdditions::avatarURL(const PliroUser &user, const toolkit::View *view) {
    const QString &url = currentDrawingScale(view) > 1 ? user.profileLargeImageUrl() : user.profileImageUrl();
    return QUrl(url);
}
