/*
 * Supplies the ready-made properties as pairs of closures that turn part of a layer's or window's
 * state into a list of numbers and back. The closures cast the target statically, so a property
 * must be used only with the target type it is meant for. Writers that change part of a transform
 * or frame read the current one first, which keeps the other parts.
 */
#include "AnimatableProperty.h"

#include <cmath>

#include "Layer.h"
#include "Window.h"

namespace toolkit {

AnimatableProperty AnimatableProperty::layerTranslationXY() {
    return AnimatableProperty(
        QStringLiteral("layer.translation"),
        [](foundation::Object &o) {
            const Transform &t = static_cast<Layer &>(o).transform();
            return Values{t.tx, t.ty};
        },
        [](foundation::Object &o, const Values &v) {
            auto &l = static_cast<Layer &>(o);
            Transform t = l.transform();
            // at() throws std::out_of_range when fewer than two values are given.
            t.tx = v.at(0);
            t.ty = v.at(1);
            l.setTransform(t);
        },
        0.01);
}

AnimatableProperty AnimatableProperty::layerScaleXY() {
    return AnimatableProperty(
        QStringLiteral("layer.scale"),
        [](foundation::Object &o) {
            const Transform &t = static_cast<Layer &>(o).transform();
            // These are the raw diagonal entries, equal to the scale factors only while the
            // transform has no rotation or skew.
            return Values{t.a, t.d};
        },
        [](foundation::Object &o, const Values &v) {
            auto &l = static_cast<Layer &>(o);
            Transform t = l.transform();
            t.a = v.at(0);
            t.d = v.at(1);
            l.setTransform(t);
        },
        0.001);
}

AnimatableProperty AnimatableProperty::layerOpacity() {
    return AnimatableProperty(
        QStringLiteral("layer.opacity"),
        [](foundation::Object &o) { return Values{static_cast<Layer &>(o).opacity()}; },
        [](foundation::Object &o, const Values &v) { static_cast<Layer &>(o).setOpacity(v.at(0)); }, 0.001);
}

AnimatableProperty AnimatableProperty::layerRotationZ() {
    return AnimatableProperty(
        QStringLiteral("transform.rotation.z"),
        [](foundation::Object &o) {
            const Transform t = static_cast<Layer &>(o).transform();
            // For a rotation by a quarter turn a = 0 and b = 1, and atan2(1, 0) gives about
            // 1.5708.
            return Values{std::atan2(t.b, t.a)};
        },
        [](foundation::Object &o, const Values &v) {
            // Replaces the whole transform, so a translation or scale animated on the same layer
            // is lost at each write.
            static_cast<Layer &>(o).setTransform(Transform::rotation(v.at(0)));
        },
        0.0001);
}

AnimatableProperty AnimatableProperty::windowOriginX() {
    return AnimatableProperty(
        QStringLiteral("window.origin.x"),
        [](foundation::Object &o) { return Values{static_cast<Window &>(o).frame().x()}; },
        [](foundation::Object &o, const Values &v) {
            auto &w = static_cast<Window &>(o);
            const foundation::Rect f = w.frame();
            // Only x comes from the animation; y is read anew at each write, so a vertical move
            // made meanwhile is kept.
            w.setFrameOrigin(foundation::Point(v.at(0), f.y()));
        },
        0.5);
}

AnimatableProperty AnimatableProperty::windowAlphaValue() {
    return AnimatableProperty(
        QStringLiteral("alphaValue"),
        [](foundation::Object &o) { return Values{static_cast<Window &>(o).alphaValue()}; },
        [](foundation::Object &o, const Values &v) {
            // An empty list leaves the window as it is.
            if (!v.empty()) static_cast<Window &>(o).setAlphaValue(v[0]);
        });
}

} // namespace toolkit
