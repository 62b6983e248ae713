#pragma once

// A clickable range of a status text: 1 link, 3 mention, 5 topic, over the
// characters of the finished attributed string (an attachment counts as one).
// Never changed once handed out, so copying answers the same object.

#include "ActiveRange.h"
#include "Object.h"

#include <memory>

class PUIActiveTextRange : public foundation::Object, public toolkit::ActiveRange {
public:
    enum Flavor : int32_t { Link = 1, Mention = 3, Topic = 5 };

    PUIActiveTextRange(foundation::Range range, int32_t flavor) : range_(range), flavor_(flavor) {}
    static std::shared_ptr<PUIActiveTextRange> rangeWithRange(foundation::Range range, int32_t flavor) {
        return std::make_shared<PUIActiveTextRange>(range, flavor);
    }

    QString className() const override { return QStringLiteral("PUIActiveTextRange"); }

    foundation::Range rangeValue() const override { return range_; }
    void setRangeValue(foundation::Range range) { range_ = range; }
    int rangeFlavor() const override { return flavor_; }
    void setRangeFlavor(int32_t flavor) { flavor_ = flavor; }
    QString displayString() const override { return QString(); }
    std::shared_ptr<PUIActiveTextRange> copy() {
        return std::static_pointer_cast<PUIActiveTextRange>(shared_from_this());
    }

private:
    foundation::Range range_;
    int32_t flavor_;
};

using PUIActiveTextRangeRef = std::shared_ptr<PUIActiveTextRange>;
