/*
 * Divides a width into equal whole-point columns with fixed separators between them, and builds
 * the window limits from the same sums, so that limits and frames agree.
 */
#include "PMColumnLayout.h"

#include <algorithm>
#include <cmath>

using foundation::Rect;
using foundation::Size;

double PMColumnLayout::columnWidth(double areaWidth, size_t count) {
    const double n = double(std::max<size_t>(count, 1));
    return std::floor((areaWidth - kColumnsX - kSeparatorWidth * (n - 1)) / n);
}

Rect PMColumnLayout::columnFrame(const Rect &area, size_t index, size_t count) {
    count = std::max<size_t>(count, 1);
    const double w = columnWidth(area.width(), count);
    const double offset = kColumnsX + double(index) * (w + kSeparatorWidth);
    // Rounding down leaves a remainder that the last column takes: 1001 points and three columns
    // give 308 each, and the last starts at 692 and is 309 wide.
    const double width = index + 1 >= count ? area.width() - offset : w;
    return Rect(area.minX() + offset, area.minY(), width, area.height());
}

Rect PMColumnLayout::separatorFrame(const Rect &area, size_t index, size_t count) {
    const double w = columnWidth(area.width(), count);
    const double x = kColumnsX + double(index) * (w + kSeparatorWidth) - kSeparatorWidth;
    return Rect(area.minX() + x, area.minY(), kSeparatorWidth, area.height());
}

Rect PMColumnLayout::sideBarFrame(const Rect &area) {
    return Rect(area.minX(), area.minY(), kSideBarWidth, area.height());
}

Size PMColumnLayout::minimumWindowSize(size_t count) {
    const double n = double(count);
    // The count is used as given here, so callers pass at least 1: one column gives 310 points,
    // two give 556.
    return Size(kMinimumColumnWidth * n + kColumnsX + kSeparatorWidth * (n - 1), kMinimumHeight);
}

Size PMColumnLayout::maximumWindowSize(size_t count) {
    const double n = double(count);
    return Size(kMaximumColumnWidth * n + kColumnsX + kSeparatorWidth * (n - 1), kMaximumHeight);
}

Rect PMColumnLayout::fullScreenFrame(const Rect &screen, Size minimum, Size maximum) {
    if (maximum.width < screen.width()) {
        // With one column the maximum is 610 points, so on a screen 1920 wide at x 0 the frame
        // starts at 655.
        const double x = std::round(screen.minX() + (screen.width() - maximum.width) / 2);
        return Rect(x, screen.minY(), maximum.width, screen.height());
    }
    if (minimum.width > screen.width()) return Rect(0, 0, minimum.width, screen.height());
    return screen;
}
