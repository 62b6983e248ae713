#pragma once

// A pill-shaped dark label shown beside a rectangle of a view: it finds a side of
// the rectangle where it fits inside its target view, animates in, stays for
// `duration` seconds and animates out, then removes itself. Never reused.
// Main thread only.

#include "Font.h"
#include "View.h"

#include <QString>

#include <memory>

class PUIToastView : public toolkit::View {
public:
    // Sides of the rectangle (y grows upwards).
    enum Edge : int32_t { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };
    enum AnimationType : int64_t { None = 0, Fade = 1, Slide = 2, Pop = 3, SpringSlide = 4 };
    static constexpr double kSpacing = 5;

    PUIToastView();

    // Makes a toast with the defaults and shows it; it lives on in its target view until it removes itself.
    static std::shared_ptr<PUIToastView> showToast(const QString &text, const foundation::Rect &rect,
                                                   const std::shared_ptr<toolkit::View> &view);
    void show();

    const QString &content() const { return content_; }
    void setContent(const QString &c);
    int32_t preferredEdge() const { return preferredEdge_; }
    void setPreferredEdge(int32_t e) { preferredEdge_ = e; }
    std::shared_ptr<toolkit::View> positioningView() const { return positioningView_.lock(); }
    void setPositioningView(const std::shared_ptr<toolkit::View> &v) { positioningView_ = v; }
    foundation::Rect positioningRect() const { return positioningRect_; }
    void setPositioningRect(const foundation::Rect &r) { positioningRect_ = r; }
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    int64_t animationType() const { return animationType_; }
    void setAnimationType(int64_t t) { animationType_ = t; }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { animationDuration_ = d; }

    static toolkit::Font font();
    static foundation::Size maxSize();
    static foundation::EdgeInsets textEdgeInsets();

    void setFrame(const foundation::Rect &frame) override;
    foundation::Size sizeThatFits(foundation::Size size) const override;
    void drawRect(const foundation::Rect &dirty) override;

    // The view the toast is added to.
    std::shared_ptr<toolkit::View> targetView() const;
    // The frame chosen for a toast of `size` beside `rect` (target coordinates) within `bounds`.
    static foundation::Rect chooseFrame(const foundation::Rect &rect, foundation::Size size,
                                        const foundation::Rect &bounds, int32_t preferredEdge);
    // Where the toast stands once its slide is over (its frame plus the layer's translation).
    foundation::Rect shownFrame() const;
    void hide();

private:
    QString content_;
    int32_t preferredEdge_ = MaxXEdge;
    std::weak_ptr<toolkit::View> positioningView_;
    foundation::Rect positioningRect_;
    double duration_ = 2.0;
    int64_t animationType_ = SpringSlide;
    double animationDuration_ = 0.2;
};
