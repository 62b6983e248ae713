#pragma once

// A property the animation engine can drive: read and write closures over the
// target object, and the change below which a spring counts as settled.

#include "Object.h"

#include <QString>

#include <functional>
#include <vector>

namespace toolkit {

class AnimatableProperty {
public:
    using Values = std::vector<double>;
    using Reader = std::function<Values(foundation::Object &target)>;
    using Writer = std::function<void(foundation::Object &target, const Values &values)>;

    AnimatableProperty() = default;
    AnimatableProperty(QString name, Reader read, Writer write, double threshold = 0.01)
        : name_(std::move(name)), read_(std::move(read)), write_(std::move(write)), threshold_(threshold) {}

    // Layer properties (target: a Layer). Translation and scale are the tx/ty and
    // a/d parts of the layer's transform, the same transform view animations animate.
    static AnimatableProperty layerTranslationXY();
    static AnimatableProperty layerScaleXY();
    static AnimatableProperty layerOpacity();
    // The rotation about the layer's z axis, in radians (the transform becomes a pure rotation).
    static AnimatableProperty layerRotationZ();
    // A window's x origin in screen coordinates (target: a Window).
    static AnimatableProperty windowOriginX();
    // A window's opacity, 0 to 1 (target: a Window).
    static AnimatableProperty windowAlphaValue();

    const QString &name() const { return name_; }
    Values read(foundation::Object &t) const { return read_ ? read_(t) : Values(); }
    void write(foundation::Object &t, const Values &v) const {
        if (write_) write_(t, v);
    }
    double threshold() const { return threshold_; }
    bool isValid() const { return bool(read_) && bool(write_); }

private:
    QString name_;
    Reader read_;
    Writer write_;
    double threshold_ = 0.01;
};

} // namespace toolkit
