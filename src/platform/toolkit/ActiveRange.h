#pragma once

// A clickable range of a rendered text (a link, a mention, a topic), in the
// UTF-16 indices of the attributed string.

#include "Geometry.h"

#include <QString>

namespace toolkit {

class ActiveRange {
public:
    virtual ~ActiveRange() = default;
    virtual foundation::Range rangeValue() const = 0;
    virtual int rangeFlavor() const = 0;
    virtual QString displayString() const { return QString(); }
};

} // namespace toolkit
