/*
 * Stores a layer's look and its place in the layer tree, and turns changes into requests to
 * compose again. Setters write their field and then call setNeedsComposite() or, for placement,
 * setNeedsPlacementComposite(). Both go to the layer's view if it has one, else up through the
 * superlayers. Opacity and transform also have a presented value beside the model value, which a
 * view animation drives through the callbacks recorded here.
 */
#include "Layer.h"

#include "Compositor.h"
#include "View.h"
#include "ViewAnimation.h"

#include <algorithm>

namespace toolkit {

void Layer::setNeedsComposite() const {
    if (auto v = delegate()) {
        v->setNeedsComposite();
        return;
    }
    // Climbs until a layer with a view is found; a tree without one ends the climb with no effect.
    if (auto s = superlayer()) s->setNeedsComposite();
}

void Layer::setNeedsPlacementComposite() const {
    if (auto v = delegate()) {
        v->setNeedsPlacementComposite();
        return;
    }
    // With no view of its own, a moved layer is simply a change in what its superlayer shows, so
    // the full request is used.
    if (auto s = superlayer()) s->setNeedsComposite();
}

void Layer::setContents(ImageRef image) {
    contents_ = std::move(image);
    // The prepared picture was made from the old contents, so it is dropped with them.
    prepared_ = PreparedContents();
    setNeedsComposite();
}

void Layer::setContentsScale(double s) {
    if (s <= 0 || s == contentsScale_) return;
    contentsScale_ = s;
    // A view has to draw its contents again for the new scale; a layer without a view keeps its
    // picture and is only composed again.
    if (auto v = delegate()) v->setNeedsDisplay();
    setNeedsComposite();
}

void Layer::setContentsGravity(ContentsGravity g) {
    gravity_ = g;
    setNeedsComposite();
}

void Layer::setOpacity(double o) {
    o = std::clamp(o, 0.0, 1.0);
    if (o == opacity_) return;
    if (ViewAnimation::isActive()) {
        // Recorded before opacity_ changes, with the presented value as the start, so a new
        // animation continues from what is on screen even when an earlier one is still running.
        ViewAnimation::record(weak_from_this().lock(), QStringLiteral("opacity"), {presentationOpacity()},
                              {o}, [](foundation::Object &obj, const AnimatableProperty::Values &v) {
                                  // An empty value list clears the presented value, and the layer
                                  // shows its model opacity again.
                                  static_cast<Layer &>(obj).setPresentedOpacity(
                                      v.empty() ? std::nullopt : std::optional<double>(v[0]));
                              });
    }
    // The model value takes the final opacity at once, also during an animation; only the
    // presented value lags behind.
    opacity_ = o;
    setNeedsPlacementComposite();
}

void Layer::setTransform(const Transform &t) {
    if (t == transform_) return;
    if (ViewAnimation::isActive()) {
        const Transform p = presentationTransform();
        ViewAnimation::record(
            weak_from_this().lock(), QStringLiteral("transform"), {p.a, p.b, p.c, p.d, p.tx, p.ty},
            {t.a, t.b, t.c, t.d, t.tx, t.ty},
            [](foundation::Object &obj, const AnimatableProperty::Values &v) {
                // The six numbers must keep the order a, b, c, d, tx, ty used in both lists above;
                // a list of another size clears the presented transform.
                static_cast<Layer &>(obj).setPresentedTransform(
                    v.size() == 6 ? std::optional<Transform>(Transform(v[0], v[1], v[2], v[3], v[4], v[5]))
                                  : std::nullopt);
            });
    }
    transform_ = t;
    setNeedsPlacementComposite();
}

void Layer::setAnchorPoint(foundation::Point p) {
    anchor_ = p;
    setNeedsPlacementComposite();
}

void Layer::setCornerRadius(double r) {
    cornerRadius_ = std::max(0.0, r);
    setNeedsComposite();
}

void Layer::setBorderColor(const QColor &c) {
    borderColor_ = c;
    setNeedsComposite();
}

void Layer::setBorderWidth(double w) {
    borderWidth_ = std::max(0.0, w);
    setNeedsComposite();
}

void Layer::setShadowColor(const QColor &c) {
    shadowColor_ = c;
    setNeedsComposite();
}

void Layer::setShadowOffset(foundation::Point offset) {
    shadowOffset_ = offset;
    setNeedsComposite();
}

void Layer::setShadowOpacity(double o) {
    shadowOpacity_ = std::clamp(o, 0.0, 1.0);
    setNeedsComposite();
}

bool Layer::hasShadow() const {
    return shadowOpacity_ > 0 && shadowColor_.isValid() && shadowColor_.alpha() > 0;
}

bool Layer::hasBorderOrShadow() const {
    return hasShadow() || (borderWidth_ > 0 && borderColor_.isValid() && borderColor_.alpha() > 0);
}

void Layer::setMasksToBounds(bool m) {
    masksToBounds_ = m;
    setNeedsComposite();
}

void Layer::setZPosition(double z) {
    zPosition_ = z;
    setNeedsPlacementComposite();
}

void Layer::setFrame(const foundation::Rect &r) {
    frame_ = r;
    setNeedsComposite();
}

void Layer::setHidden(bool h) {
    hidden_ = h;
    setNeedsComposite();
}

void Layer::setBackgroundColor(const QColor &c) {
    background_ = c;
    setNeedsComposite();
}

void Layer::addSublayer(const std::shared_ptr<Layer> &layer) {
    if (!layer || layer.get() == this) return;
    // A layer has one superlayer at most, so it leaves the old one first. Adding it again to the
    // same superlayer moves it to the end of the list.
    layer->removeFromSuperlayer();
    layer->superlayer_ = std::static_pointer_cast<Layer>(shared_from_this());
    sublayers_.push_back(layer);
    setNeedsComposite();
}

void Layer::removeFromSuperlayer() {
    auto s = superlayer();
    if (!s) return;
    auto &list = s->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto &l) { return l.get() == this; }),
               list.end());
    superlayer_.reset();
    // superlayer_ is already cleared, so the request goes through the local pointer to the layer
    // that lost its sublayer.
    s->setNeedsComposite();
}

void Layer::setPresentedOpacity(std::optional<double> o) {
    presentedOpacity_ = o;
    setNeedsPlacementComposite();
}

void Layer::setPresentedTransform(std::optional<Transform> t) {
    presentedTransform_ = t;
    setNeedsPlacementComposite();
}

void Layer::setCrossfade(ImageRef from, double progress) {
    crossfadeFrom_ = std::move(from);
    crossfadeProgress_ = progress;
    setNeedsComposite();
}

QImage Layer::renderInImage(double scale) const {
    // A view renders its whole subtree; only a layer without a view goes straight to the
    // compositor.
    if (auto v = delegate()) return v->renderToImage(scale);
    return Compositor::renderLayer(*this, scale);
}

} // namespace toolkit
