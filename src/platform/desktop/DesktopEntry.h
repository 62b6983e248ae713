#pragma once

#include <QString>

namespace desktop {

// The program's desktop file id without ".desktop" ("pliro"): the name Qt was
// given with QGuiApplication::setDesktopFileName(), else the application name in
// lower case. Docks and notification servers find the program's icon and name by it.
QString desktopFileId();

} // namespace desktop
