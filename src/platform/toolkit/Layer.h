#pragma once

// The layer of a view (or a stand-alone sublayer): what the compositor draws.
// A view's layer follows the view's frame; a stand-alone sublayer has its own
// frame in its superlayer's coordinates and shows a picture with a gravity.
// Main thread only. Changes apply at once; inside a view animation, opacity and
// transform changes animate their presented value.

#include "Image.h"
#include "Object.h"
#include "Transform.h"

#include <QColor>
#include <QImage>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace toolkit {

class View;

enum class ContentsGravity { Resize, ResizeAspect, ResizeAspectFill, Center };

class Layer : public foundation::Object {
public:
    Layer() = default;

    ImageRef contents() const { return contents_; }
    void setContents(ImageRef image);
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double s);
    ContentsGravity contentsGravity() const { return gravity_; }
    void setContentsGravity(ContentsGravity g);

    double opacity() const { return opacity_; }
    void setOpacity(double o);
    const Transform &transform() const { return transform_; }
    void setTransform(const Transform &t);
    // Where the transform pivots, as a fraction of the bounds (0.5, 0.5 by default).
    foundation::Point anchorPoint() const { return anchor_; }
    void setAnchorPoint(foundation::Point p);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);
    // A line of `borderWidth` along the inside of the bounds (rounded by the corner
    // radius), drawn over the background and the contents; none at width 0.
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor &c);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    // A sharp shadow (radius 0): the bounds' shape in the shadow colour at the
    // shadow opacity, moved by the offset (y up) and drawn beneath the layer.
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor &c);
    foundation::Point shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(foundation::Point offset);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    bool hasShadow() const;
    bool hasBorderOrShadow() const;

    // Stand-alone sublayers only.
    foundation::Rect frame() const { return frame_; }
    void setFrame(const foundation::Rect &r);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c);

    const std::vector<std::shared_ptr<Layer>> &sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<Layer> &layer);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }

    // The view whose layer this is (null for a stand-alone layer).
    std::shared_ptr<View> delegate() const { return delegate_.lock(); }
    bool delegateExpired() const { return delegate_.expired(); }
    void setDelegate(std::weak_ptr<View> v) { delegate_ = std::move(v); }

    // Presented values: the animated value while a view animation runs, else the model value.
    double presentationOpacity() const { return presentedOpacity_.value_or(opacity_); }
    Transform presentationTransform() const { return presentedTransform_.value_or(transform_); }
    void setPresentedOpacity(std::optional<double> o);
    void setPresentedTransform(std::optional<Transform> t);
    // A crossfade from an earlier contents image: drawn at (1 - progress) under the new one.
    ImageRef crossfadeFrom() const { return crossfadeFrom_; }
    double crossfadeProgress() const { return crossfadeProgress_; }
    void setCrossfade(ImageRef from, double progress);

    // Renders this layer (with its view's subtree when it belongs to a view) into an image.
    QImage renderInImage(double scale = 1.0) const;

    // Asks the host that shows this layer to compose again.
    void setNeedsComposite() const;
    // The same for a change of where a view's layer is placed in its superview
    // (opacity, transform, anchor, z-position): a change of the superview's subtree.
    void setNeedsPlacementComposite() const;

    // The contents as the compositor last drew them when that took more than a
    // copy (stretched to their device size, or faded by the opacity): made once the
    // same drawing is seen on two frames in a row, and kept while it repeats.
    struct PreparedContents {
        ImageRef from;        // the contents it was made from
        QTransform placement; // device transform without its whole-pixel offset
        double opacity = 1;
        int hints = 0;
        QImage image; // empty until the drawing repeats
    };
    PreparedContents &preparedContents() const { return prepared_; }

    // A view's subtree flattened into one picture while it moves as a whole (see
    // the compositor), with what the compositor saw of it on the last frame.
    struct GroupContents {
        bool seen = false;    // composed on the last frame as a candidate
        uint64_t changes = 0; // the view's subtree change count then
        QTransform transform; // the device transform then
        QImage image;         // empty unless the subtree moved unchanged
        QPointF fraction;     // the fraction of a device pixel it was made at
        QRect box;            // where the image lies, less the whole part of the translation
        QRect opaque;         // the part of the image that is opaque for sure
    };
    GroupContents &groupContents() const { return group_; }

private:
    ImageRef contents_;
    double contentsScale_ = 1.0;
    ContentsGravity gravity_ = ContentsGravity::Resize;
    double opacity_ = 1.0;
    Transform transform_;
    foundation::Point anchor_{0.5, 0.5};
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    double zPosition_ = 0;
    QColor borderColor_ = Qt::black;
    double borderWidth_ = 0;
    QColor shadowColor_ = Qt::black;
    foundation::Point shadowOffset_{0, -3};
    double shadowOpacity_ = 0;
    foundation::Rect frame_;
    bool hidden_ = false;
    QColor background_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    std::weak_ptr<View> delegate_;
    std::optional<double> presentedOpacity_;
    std::optional<Transform> presentedTransform_;
    ImageRef crossfadeFrom_;
    double crossfadeProgress_ = 1.0;
    mutable PreparedContents prepared_;
    mutable GroupContents group_;
};

} // namespace toolkit
