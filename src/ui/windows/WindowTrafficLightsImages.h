#pragma once

// The title-bar pictures by name: the system-look set ("lion-<button>-<state>-<tint>.png"),
// the application's own grey set ("traffic-normal.png", "traffic-<button>.png") and the
// full-screen button ("fullscreen_normal.png", "fullscreen_active.png",
// "fullscreen_hover.png"). An installed picture of the name wins; otherwise the
// picture is drawn here once and kept in the toolkit's image cache under its name.

#include "Image.h"

#include <QString>

class WindowTrafficLightsImages {
public:
    // Null for a name that is none of the above and not installed.
    static toolkit::ImageRef imageNamed(const QString &name);
    // The drawn picture of a name, without looking at installed ones.
    static toolkit::ImageRef drawImageNamed(const QString &name);
};
