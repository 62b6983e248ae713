/*
 * Picks the picture by the first match: pressed, then hovered, then following (states 1 and 3),
 * else plain.
 */
#include "PMUserListFollowButton.h"

QString PMUserListFollowButton::backgroundImageName() const {
    if (isTracking()) return QStringLiteral("button-bar-button-active");
    if (hovering()) return QStringLiteral("toolbar-button-hover");
    if (followState() == 1 || followState() == 3) return QStringLiteral("button-bar-button-active");
    return QStringLiteral("button-bar-button");
}
