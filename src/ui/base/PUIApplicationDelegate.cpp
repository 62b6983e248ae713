#include "PUIApplicationDelegate.h"

namespace {
PUIApplicationDelegate *gCurrent = nullptr; // not owned: the shell's delegate outlives every screen
}

PUIApplicationDelegate *PUIApplicationDelegate::currentDelegate() {
    return gCurrent;
}

void PUIApplicationDelegate::setCurrentDelegate(PUIApplicationDelegate *delegate) {
    gCurrent = delegate;
}
