#pragma once

// The pictures of the tray icon ("statusbar_off", "_half", "_on") and of the
// status menu's rows ("menu-<row>-<blue|gray|white>"): an installed image of
// that name when there is one, else drawn here once. Unknown names answer null.

#include "Image.h"

#include <QIcon>

class PMStatusItemImages {
public:
    static toolkit::ImageRef named(const QString &name);
    static QIcon trayIcon(const QString &name);
};
