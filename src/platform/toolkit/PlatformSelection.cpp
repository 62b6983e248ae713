/*
 * Decides from two environment variables, where an empty DISPLAY counts as no display and a
 * platform already named is kept.
 */
#include "PlatformSelection.h"

#include <cstdlib>

namespace toolkit {

bool PlatformSelection::preferXcb() {
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    const char *display = std::getenv("DISPLAY");
    if ((chosen && *chosen) || !display || !*display) return false;
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    return true;
}

} // namespace toolkit
